#include "ScriptChoice.h"

#include "Lexer.h"

namespace torvane {

namespace {

bool DeclaresOn(TLineLexer& Lexer, bool& InGlobals) {
  TLexPiece Piece;
  while (Lexer.Next(Piece)) {
    if (Piece.Kind != lkToken) continue;
    switch (Piece.Token) {
      case ttType:
      case ttNative:
      case ttFunction:
        return true;
      case ttGlobals:
        InGlobals = true;
        break;
      case ttEndGlobals:
        InGlobals = false;
        break;
      case ttLine:
        break;
      default:
        if (InGlobals) return true;
    }
  }
  return false;
}

}  // namespace

bool DeclaresAnything(const std::string& Text) {
  const char* Start = Text.data();
  const char* End = Start + Text.size();
  TLexState State = lsCode;
  bool InGlobals = false;
  while (Start < End && State != lsUnchecked) {
    const char* Stop = Start;
    while (Stop < End && *Stop != '\n' && *Stop != '\r') ++Stop;
    if (Stop < End) Stop += (*Stop == '\r' && Stop + 1 < End && Stop[1] == '\n') ? 2 : 1;
    TLineLexer Lexer(Start, Stop, State);
    if (DeclaresOn(Lexer, InGlobals)) return true;
    State = Lexer.State();
    Start = Stop;
  }
  return false;
}

const std::string* ChooseScript(const std::string* Root, const std::string* Scripts) {
  if (!Root) return Scripts;
  if (Scripts && !DeclaresAnything(*Root) && DeclaresAnything(*Scripts)) return Scripts;
  return Root;
}

}  // namespace torvane
