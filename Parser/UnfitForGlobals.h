// The natives that must not be called in a globals block.
#pragma once

#include <cstdint>
#include <string_view>

#include "Tokens.h"

namespace torvane {

namespace unfit {

struct TNative {
  std::string_view Name;
  uint32_t Hash;
  constexpr TNative(std::string_view Name) : Name(Name), Hash(HashName(Name.data(), Name.data() + Name.size())) {}
};

// What each does when a global's initial value calls it, as the natives'
// annotated documentation and the community's list of the game's crashes
// describe it: the globals are set before the game has loaded what these
// natives need.
inline constexpr TNative Natives[] = {
    {"CreateLeaderboard"},  // crashes the game
    {"CreateMultiboard"},   // crashes the game
    {"CreateQuest"},        // crashes the game
    {"CreateRegion"},       // crashes the game when a saved game is made
    {"GetObjectName"},      // the object data is not loaded yet: an empty name
    {"OrderId"},            // the orders are not loaded yet: 0
    {"OrderId2String"},     // likewise: null
    {"UnitId2String"},      // the unit data is not loaded yet: null
};

// One bit per name, chosen by the top bits of its hash: most names miss it,
// and are told apart without a comparison.
constexpr uint64_t Bit(uint32_t Hash) { return uint64_t(1) << (Hash >> 26); }
inline constexpr uint64_t Bits = [] {
  uint64_t Result = 0;
  for (const TNative& Native : Natives) Result |= Bit(Native.Hash);
  return Result;
}();

bool Named(uint32_t NameHash, const char* Name);

}  // namespace unfit

// Whether a native whose HashName is NameHash may be one of them: most are
// told apart by this alone.
inline bool MayFailInGlobals(uint32_t NameHash) { return unfit::Bits & unfit::Bit(NameHash); }

// Whether the native Name, whose HashName is NameHash, crashes the game, or
// returns nothing useful, when a global's initial value calls it.
inline bool UnfitForGlobals(uint32_t NameHash, const char* Name) {
  return MayFailInGlobals(NameHash) && unfit::Named(NameHash, Name);
}

}  // namespace torvane
