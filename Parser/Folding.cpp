#include "Folding.h"

#include <algorithm>
#include <string>

namespace torvane {

namespace {

bool IsWordChar(char C) {
  return (C >= 'a' && C <= 'z') || (C >= 'A' && C <= 'Z') || (C >= '0' && C <= '9') || C == '_';
}

std::string_view WordAt(std::string_view Line, size_t& I) {
  while (I < Line.size() && (Line[I] == ' ' || Line[I] == '\t')) ++I;
  size_t Start = I;
  while (I < Line.size() && IsWordChar(Line[I])) ++I;
  return Line.substr(Start, I - Start);
}

// What a line opens or closes, by its first words.
enum TLineKind { lkOther, lkComment, lkOpen, lkClose };

bool IsModifier(std::string_view Word) {
  return Word == "private" || Word == "public" || Word == "static" || Word == "stub" || Word == "constant";
}

// The block a vJass line opens ("library", "struct", "method", ...) or closes.
bool VJassBlock(std::string_view Word, std::string_view& Block, TLineKind& Kind) {
  static constexpr std::string_view Blocks[] = {"library", "scope",  "struct",    "interface",
                                                "module",  "method", "textmacro"};
  const bool Close = Word.substr(0, 3) == "end";
  std::string_view Name = Close ? Word.substr(3) : Word;
  if (Name == "library_once") Name = "library";
  if (Name == "textmacro_once") Name = "textmacro";
  for (std::string_view B : Blocks) {
    if (Name != B) continue;
    Block = B;
    Kind = Close ? lkClose : lkOpen;
    return true;
  }
  return false;
}

TLineKind Classify(std::string_view Line, std::string_view& Block, bool VJass) {
  size_t I = 0;
  std::string_view First = WordAt(Line, I);
  if (First.empty()) {
    while (I < Line.size() && (Line[I] == ' ' || Line[I] == '\t')) ++I;
    if (VJass && Line.compare(I, 3, "//!") == 0) {
      // "//! textmacro NAME" ... "//! endtextmacro"
      size_t After = I + 3;
      TLineKind Kind = lkOther;
      VJassBlock(WordAt(Line, After), Block, Kind);
      return Block == "textmacro" ? Kind : lkOther;
    }
    bool Comment = Line.compare(I, 2, "//") == 0 && Line.compare(I, 3, "//!") != 0;
    return Comment ? lkComment : lkOther;
  }
  if (VJass) {
    // Modifiers: "private static method", "static if", "public function".
    while (IsModifier(First) || First == "debug") {
      std::string_view Next = WordAt(Line, I);
      if (Next.empty()) break;
      if (First == "constant" && Next != "function" && Next != "method") return lkOther;
      First = Next;
    }
    TLineKind Kind = lkOther;
    if (First != "textmacro" && First != "endtextmacro" && VJassBlock(First, Block, Kind)) return Kind;
  } else if (First == "debug" || First == "constant") {
    std::string_view Second = WordAt(Line, I);
    if (First == "constant" && Second != "function") return lkOther;
    First = Second;
  }
  if (First == "function" || First == "globals" || First == "if" || First == "loop") {
    Block = First;
    return lkOpen;
  }
  if (First == "endfunction" || First == "endglobals" || First == "endif" || First == "endloop") {
    Block = First.substr(3);
    return lkClose;
  }
  return lkOther;
}

}  // namespace

std::vector<TFold> Folds(std::string_view Text, bool VJass) {
  std::vector<TFold> Result;
  struct TOpen {
    std::string_view Block;
    uint32_t Start;
    size_t Slot;  // where its fold goes in Result, which keeps the order of first lines
  };
  std::vector<TOpen> Open;
  uint32_t CommentStart = 0, CommentLast = 0;
  bool InComment = false;
  auto EndComments = [&] {
    if (InComment && CommentLast > CommentStart) Result.push_back({CommentStart, CommentLast, true});
    InComment = false;
  };
  for (size_t Start = 0; Start < Text.size();) {
    size_t End = Start;
    while (End < Text.size() && Text[End] != '\n' && Text[End] != '\r') ++End;
    std::string_view Block;
    const TLineKind Kind = Classify(Text.substr(Start, End - Start), Block, VJass);
    if (Kind == lkComment) {
      if (!InComment) CommentStart = uint32_t(Start);
      InComment = true;
      CommentLast = uint32_t(Start);
    } else {
      EndComments();
    }
    if (Kind == lkOpen) {
      Open.push_back({Block, uint32_t(Start), Result.size()});
      Result.push_back({uint32_t(Start), uint32_t(Start), false});
    } else if (Kind == lkClose) {
      auto Match = std::find_if(Open.rbegin(), Open.rend(), [&](const TOpen& O) { return O.Block == Block; });
      if (Match != Open.rend()) {
        Result[Match->Slot].Stop = uint32_t(Start);
        Open.erase(std::prev(Match.base()), Open.end());
      }
    }
    if (End < Text.size() && Text[End] == '\r' && End + 1 < Text.size() && Text[End + 1] == '\n') ++End;
    Start = End + 1;
  }
  EndComments();
  // Blocks never closed, or closed on their own line, fold nothing.
  Result.erase(std::remove_if(Result.begin(), Result.end(), [](const TFold& F) { return F.Stop <= F.Start; }),
               Result.end());
  std::stable_sort(Result.begin(), Result.end(), [](const TFold& A, const TFold& B) { return A.Start < B.Start; });
  return Result;
}

}  // namespace torvane
