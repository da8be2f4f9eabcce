// The words of vJass. The scanner knows none of them: they are identifiers,
// recognised by their text where the vJass grammar can have them.
#pragma once

#include <cstdint>
#include <cstring>
#include <iterator>

#include "Scanner.h"

namespace torvane {

enum TVJassWord : uint8_t {
  vwNone,
  vwLibrary,
  vwLibraryOnce,
  vwEndLibrary,
  vwScope,
  vwEndScope,
  vwRequires,
  vwNeeds,
  vwUses,
  vwOptional,
  vwInitializer,
  vwPrivate,
  vwPublic,
  vwStatic,
  vwKeyword,
  vwStruct,
  vwEndStruct,
  vwMethod,
  vwEndMethod,
  vwModule,
  vwEndModule,
  vwImplement,
  vwInterface,
  vwEndInterface,
  vwStub,
  vwReadonly,
  vwDelegate,
  vwOperator,
  vwThistype,
  vwThis,
  vwSuper,
  vwHook,
  vwKey,
  vwDefaults,
};

namespace vjasswords {

struct TSpelling {
  const char* Text;
  TVJassWord Word;
};

inline constexpr TSpelling Spellings[] = {
    {"library", vwLibrary},     {"library_once", vwLibraryOnce}, {"endlibrary", vwEndLibrary},
    {"scope", vwScope},         {"endscope", vwEndScope},        {"requires", vwRequires},
    {"needs", vwNeeds},         {"uses", vwUses},                {"optional", vwOptional},
    {"initializer", vwInitializer}, {"private", vwPrivate},      {"public", vwPublic},
    {"static", vwStatic},       {"keyword", vwKeyword},          {"struct", vwStruct},
    {"endstruct", vwEndStruct}, {"method", vwMethod},            {"endmethod", vwEndMethod},
    {"module", vwModule},       {"endmodule", vwEndModule},      {"implement", vwImplement},
    {"interface", vwInterface}, {"endinterface", vwEndInterface}, {"stub", vwStub},
    {"readonly", vwReadonly},   {"delegate", vwDelegate},        {"operator", vwOperator},
    {"thistype", vwThistype},   {"this", vwThis},                {"super", vwSuper},
    {"hook", vwHook},           {"key", vwKey},                  {"defaults", vwDefaults},
};

constexpr size_t Length(const char* Text) {
  size_t N = 0;
  while (Text[N]) ++N;
  return N;
}

// The words by their name hash, in open addressing.
struct TTable {
  static constexpr uint32_t Slots = 128;
  uint32_t Hash[Slots] = {};
  uint8_t Entry[Slots] = {};  // index into Spellings + 1; 0 is empty
  constexpr TTable() {
    for (size_t I = 0; I < std::size(Spellings); ++I) {
      const char* Text = Spellings[I].Text;
      const uint32_t H = HashName(Text, Text + Length(Text));
      uint32_t Slot = H & (Slots - 1);
      while (Entry[Slot]) Slot = (Slot + 1) & (Slots - 1);
      Hash[Slot] = H;
      Entry[Slot] = uint8_t(I + 1);
    }
  }
};
inline constexpr TTable Table;

}  // namespace vjasswords

// The vJass word Token spells, or vwNone.
inline TVJassWord VJassWordOf(const TTokenInfo& Token) {
  using namespace vjasswords;
  if (Token.Token != ttIdentifier) return vwNone;
  const size_t Size = size_t(Token.Stop - Token.Start);
  for (uint32_t Slot = Token.NameHash & (TTable::Slots - 1); Table.Entry[Slot];
       Slot = (Slot + 1) & (TTable::Slots - 1)) {
    if (Table.Hash[Slot] != Token.NameHash) continue;
    const TSpelling& S = Spellings[Table.Entry[Slot] - 1];
    if (Length(S.Text) == Size && std::memcmp(S.Text, Token.Start, Size) == 0) return S.Word;
  }
  return vwNone;
}

inline TVJassWord VJassWordOf() { return VJassWordOf(CurrentToken); }

// The words a statement never starts with: at the start of a line they end
// the text of the declaration before them (a body, a globals block).
// "implement" is not one: a module's text may go on with a method's body.
inline bool EndsDeclaration(TVJassWord Word) {
  switch (Word) {
    case vwLibrary: case vwLibraryOnce: case vwEndLibrary: case vwScope: case vwEndScope:
    case vwStruct: case vwEndStruct: case vwModule: case vwEndModule: case vwInterface:
    case vwEndInterface: case vwMethod: case vwEndMethod: case vwPrivate: case vwPublic:
    case vwKeyword: case vwHook: case vwStub: case vwDelegate:
      return true;
    default:
      return false;
  }
}

// The spelling of Word.
inline const char* VJassWordText(TVJassWord Word) {
  for (const vjasswords::TSpelling& S : vjasswords::Spellings)
    if (S.Word == Word) return S.Text;
  return "";
}

}  // namespace torvane
