// Checks that every record of a document tree points where it says: its
// bytes lie inside the text of the document whose list holds it, and its line
// and line start are those of its first byte in that text.
#pragma once

#include <cstdint>
#include <cstring>
#include <functional>
#include <string>

#include "Scanner.h"

namespace torvane::positions {

// Where Text ends and where each of its lines begins, as the scanner counts
// them (LF, CR and CR LF end one line each).
struct TLineOf {
  uint32_t Line;
  const char* LineStart;
};

inline TLineOf LineOf(const char* Text, const char* At) {
  TLineOf Result{0, Text};
  for (const char* P = Text; P < At; ++P) {
    if (*P != '\n' && *P != '\r') continue;
    if (*P == '\r' && P[1] == '\n') {
      if (P + 1 == At) break;  // between CR and LF: still on the line the CR ends
      ++P;
    }
    ++Result.Line;
    Result.LineStart = P + 1;
  }
  return Result;
}

inline bool Inside(const char* Begin, const char* End, const char* P) {
  std::less_equal<const char*> LessEqual;
  return LessEqual(Begin, P) && LessEqual(P, End);
}

// An empty string when every position in the tree is true, else a
// description of the first false one.
inline std::string CheckPositions(const TDocumentInfo* Document) {
  const char* Text = Document->Input;
  const char* End = Text + std::strlen(Text);
  std::string Where = "in " + Document->Name + ": ";
  for (const TErrorInfo* E = Document->Errors; E; E = E->Next) {
    std::string Kind = Where + ErrorTypeNames[E->ErrorType];
    if (E->Document != Document) return Kind + " is filed in another document than its own";
    if (!Inside(Text, End, E->Start) || E->Length > uint64_t(End - E->Start))
      return Kind + " lies outside its text";
    TLineOf Expected = LineOf(Text, E->Start);
    if (E->Line != Expected.Line || E->LineStart != Expected.LineStart)
      return Kind + " at offset " + std::to_string(E->Start - Text) + " has line " +
             std::to_string(E->Line) + " column " + std::to_string(E->Start - E->LineStart) +
             ", not " + std::to_string(Expected.Line) + " column " +
             std::to_string(E->Start - Expected.LineStart);
  }
  for (const TDocumentInfo* Child = Document->Children; Child; Child = Child->Next) {
    if (!Inside(Text, End, Child->Start) || !Inside(Child->Start, End, Child->Stop))
      return Where + "the directive of a child lies outside its text";
    TLineOf Expected = LineOf(Text, Child->Start);
    if (Child->Line != Expected.Line || Child->LineStart != Expected.LineStart)
      return Where + "the directive of a child has a false line";
    std::string Problem = CheckPositions(Child);
    if (!Problem.empty()) return Problem;
  }
  return {};
}

}  // namespace torvane::positions
