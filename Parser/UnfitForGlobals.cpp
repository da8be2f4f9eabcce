#include "UnfitForGlobals.h"

#include <algorithm>
#include <iterator>
#include <string_view>

namespace torvane {

namespace {

// In the order of their names. What each does when a global's initial value
// calls it, as the natives' annotated documentation and the community's
// list of the game's crashes describe it.
constexpr std::string_view Unfit[] = {
    "CreateLeaderboard",  // crashes the game
    "CreateMultiboard",   // crashes the game
    "CreateQuest",        // crashes the game
    "CreateRegion",       // crashes the game when a saved game is made
    "GetObjectName",      // the object data is not loaded yet: an empty name
    "OrderId",            // the orders are not loaded yet: 0
    "OrderId2String",     // likewise: null
    "UnitId2String",      // the unit data is not loaded yet: null
};

constexpr bool Sorted() {
  for (size_t I = 1; I < std::size(Unfit); ++I)
    if (!(Unfit[I - 1] < Unfit[I])) return false;
  return true;
}
static_assert(Sorted(), "Unfit is searched by halves");

}  // namespace

bool UnfitForGlobals(const char* Name) {
  return Name && std::binary_search(std::begin(Unfit), std::end(Unfit), std::string_view(Name));
}

}  // namespace torvane
