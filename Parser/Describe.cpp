#include "Describe.h"

#include <algorithm>

namespace torvane {

namespace {

bool IsBlank(char C) { return C == ' ' || C == '\t'; }
bool IsLineEnd(char C) { return C == '\n' || C == '\r'; }

std::string_view Trim(std::string_view Text) {
  while (!Text.empty() && (IsBlank(Text.front()) || IsLineEnd(Text.front()))) Text.remove_prefix(1);
  while (!Text.empty() && (IsBlank(Text.back()) || IsLineEnd(Text.back()))) Text.remove_suffix(1);
  return Text;
}

std::string TypeOrUnknown(const std::string& Type) { return Type.empty() ? "?" : Type; }

// The start of the line that holds Offset.
size_t LineStart(std::string_view Text, size_t Offset) {
  while (Offset > 0 && !IsLineEnd(Text[Offset - 1])) --Offset;
  return Offset;
}

// The start of the line before the one that starts at Start (Start > 0).
size_t PreviousLineStart(std::string_view Text, size_t Start) {
  size_t End = Start - 1;  // the line break ending the previous line
  if (Text[End] == '\n' && End > 0 && Text[End - 1] == '\r') --End;
  return LineStart(Text, End);
}

bool IsWordChar(char C) {
  return (C >= 'a' && C <= 'z') || (C >= 'A' && C <= 'Z') || (C >= '0' && C <= '9') || C == '_';
}

// The words of a line, up to a comment.
std::vector<std::string_view> Words(std::string_view Line) {
  std::vector<std::string_view> Result;
  for (size_t I = 0; I < Line.size();) {
    if (Line.compare(I, 2, "//") == 0) break;
    if (!IsWordChar(Line[I])) {
      ++I;
      continue;
    }
    size_t Start = I;
    while (I < Line.size() && IsWordChar(Line[I])) ++I;
    Result.push_back(Line.substr(Start, I - Start));
  }
  return Result;
}

// The name a declaration line declares: "[constant] native|function NAME",
// "type NAME", or "[constant] TYPE [array] NAME".
std::string DeclaredName(std::string_view Line) {
  std::vector<std::string_view> W = Words(Line);
  size_t I = 0;
  if (I < W.size() && W[I] == "constant") ++I;
  if (I < W.size() && (W[I] == "native" || W[I] == "function" || W[I] == "type"))
    return I + 1 < W.size() ? std::string(W[I + 1]) : "";
  if (I + 1 < W.size() && W[I + 1] == "array") ++I;
  return I + 1 < W.size() ? std::string(W[I + 1]) : "";
}

// The lines of a block's body as Markdown: the leading "*" of each line
// goes, and "@param NAME TEXT" becomes a list item.
std::string BlockMarkdown(std::string_view Body) {
  std::string Out;
  bool InList = false;
  size_t I = 0;
  while (I <= Body.size()) {
    size_t End = Body.find('\n', I);
    if (End == std::string_view::npos) End = Body.size();
    std::string_view Line = Trim(Body.substr(I, End - I));
    I = End + 1;
    if (!Line.empty() && Line.front() == '*') Line = Trim(Line.substr(1));
    if (Line.rfind("@param", 0) == 0 && (Line.size() == 6 || IsBlank(Line[6]))) {
      std::string_view Rest = Trim(Line.substr(6));
      size_t NameEnd = 0;
      while (NameEnd < Rest.size() && !IsBlank(Rest[NameEnd])) ++NameEnd;
      if (!InList && !Out.empty()) Out += "\n";
      Out.append("- `").append(Rest.substr(0, NameEnd)).append("`");
      std::string_view Text = Trim(Rest.substr(NameEnd));
      if (!Text.empty()) Out.append(" ").append(Text);
      Out.append("\n");
      InList = true;
      continue;
    }
    if (InList && !Line.empty()) Out += "\n";
    InList = false;
    Out.append(Line).append("\n");
  }
  std::string_view Result = Trim(Out);
  return std::string(Result);
}

// A mark of ASCII ("=", "-", "*", "_", ...), which a row that divides a
// script is made of.
bool IsMark(char C) { return C > ' ' && C < 0x7F && !(IsWordChar(C) && C != '_'); }

// The comment lines right above the line of Offset, nearest first, without
// their slashes, and where the first of them starts.
struct TCommentRun {
  std::vector<std::string_view> Lines;
  uint32_t Start;
};

TCommentRun CommentRunAbove(std::string_view Text, uint32_t Offset) {
  TCommentRun Run{{}, Offset};
  if (Offset > Text.size()) return Run;
  size_t Start = LineStart(Text, Offset);
  for (size_t I = Start; I < Offset; ++I)
    if (!IsBlank(Text[I])) return Run;
  while (Start > 0) {
    Start = PreviousLineStart(Text, Start);
    size_t End = Start;
    while (End < Text.size() && !IsLineEnd(Text[End])) ++End;
    std::string_view Line = Trim(Text.substr(Start, End - Start));
    if (Line.rfind("//", 0) != 0 || Line.rfind("//!", 0) == 0) break;
    // "///" opens a comment as "//" does.
    while (!Line.empty() && Line.front() == '/') Line.remove_prefix(1);
    // A row of marks ("//=====") divides a script: what is above it is
    // about something else.
    if (!Trim(Line).empty() && std::all_of(Line.begin(), Line.end(), [](char C) { return IsBlank(C) || IsMark(C); }))
      break;
    if (!Line.empty() && IsBlank(Line.front())) Line.remove_prefix(1);
    Run.Lines.push_back(Line);
    Run.Start = uint32_t(Start);
  }
  return Run;
}

}  // namespace

std::string DeclarationText(const TIndex& Index, uint32_t Id) {
  const TIndexedDeclaration& D = Index.Declaration(Id);
  // A vJass declaration as its author wrote it.
  if (!D.Written.empty()) return D.Written;
  std::string Text;
  switch (D.Kind) {
    case dkType:
      return "type " + D.Name + " extends " + TypeOrUnknown(D.Type);
    case dkNative:
    case dkFunction: {
      if (D.Constant) Text = "constant ";
      Text += (D.Kind == dkNative ? "native " : "function ") + D.Name + " takes ";
      if (!D.Parameters) Text += "nothing";
      for (uint32_t I = 1; I <= D.Parameters; ++I) {
        const TIndexedDeclaration& P = Index.Declaration(Id + I);
        if (I > 1) Text += ", ";
        Text += TypeOrUnknown(P.Type) + " " + P.Name;
      }
      return Text + " returns " + TypeOrUnknown(D.Type);
    }
    case dkConstant:
      Text = "constant " + TypeOrUnknown(D.Type) + " " + D.Name;
      if (!D.Value.empty()) Text += " = " + D.Value;
      return Text;
    case dkParameter:
      return TypeOrUnknown(D.Type) + " " + D.Name;
    case dkLocal:
      return "local " + TypeOrUnknown(D.Type) + (D.Array ? " array " : " ") + D.Name;
    case dkGlobal:
      Text = TypeOrUnknown(D.Type) + (D.Array ? " array " : " ") + D.Name;
      if (!D.Value.empty()) Text += " = " + D.Value;
      return Text;
    default:
      break;
  }
  return D.Name;
}

std::string WhereDeclared(std::string_view FileName, uint64_t Line) {
  if (FileName.empty()) return "line " + std::to_string(Line);
  return std::string(FileName) + ":" + std::to_string(Line);
}

std::string CommentAbove(std::string_view Text, uint32_t Offset) {
  TCommentRun Run = CommentRunAbove(Text, Offset);
  // Empty lines at either end of the run are no part of what it says.
  while (!Run.Lines.empty() && Trim(Run.Lines.back()).empty()) Run.Lines.pop_back();
  while (!Run.Lines.empty() && Trim(Run.Lines.front()).empty()) Run.Lines.erase(Run.Lines.begin());
  std::string Result;
  for (auto It = Run.Lines.rbegin(); It != Run.Lines.rend(); ++It) {
    if (!Result.empty()) Result += "\n";
    Result += *It;
  }
  return Result;
}

std::string DocumentationAbove(std::string_view Text, uint32_t Offset) {
  if (Offset > Text.size()) return "";
  // The line's first word: a declaration's modifiers ("private static") lie before its name.
  size_t First = LineStart(Text, Offset);
  while (First < Offset && IsBlank(Text[First])) ++First;
  std::string Comment = CommentAbove(Text, uint32_t(First));
  const size_t Start = LineStart(Text, First);
  if (!Comment.empty() || Start == 0) return Comment;
  // A "/** ... */" block that ends on the line above.
  const size_t Above = PreviousLineStart(Text, Start);
  size_t End = Above;
  while (End < Text.size() && !IsLineEnd(Text[End])) ++End;
  std::string_view Line = Trim(Text.substr(Above, End - Above));
  if (Line.size() < 2 || Line.substr(Line.size() - 2) != "*/") return "";
  const size_t Close = Text.rfind("*/", End);
  const size_t Open = Text.rfind("/**", Close);
  if (Open == std::string_view::npos || Text.find("*/", Open + 2) != Close) return "";
  return BlockMarkdown(Text.substr(Open + 3, Close - Open - 3));
}

uint32_t CommentAboveStart(std::string_view Text, uint32_t Offset) {
  return CommentRunAbove(Text, Offset).Start;
}

std::vector<TDocumentationBlock> DocumentationBlocks(std::string_view Text) {
  std::vector<TDocumentationBlock> Blocks;
  for (size_t Open = Text.find("/**"); Open != std::string_view::npos;
       Open = Text.find("/**", Open + 3)) {
    size_t Close = Text.find("*/", Open + 3);
    if (Close == std::string_view::npos) break;
    size_t Line = Close + 2;
    while (Line < Text.size() && (IsBlank(Text[Line]) || IsLineEnd(Text[Line]))) ++Line;
    size_t End = Line;
    while (End < Text.size() && !IsLineEnd(Text[End])) ++End;
    std::string Name = DeclaredName(Text.substr(Line, End - Line));
    if (!Name.empty())
      Blocks.push_back({Name, BlockMarkdown(Text.substr(Open + 3, Close - Open - 3))});
    Open = Close;
  }
  return Blocks;
}

TTypeTree::TTypeTree(const TIndex& Index) {
  for (uint32_t Id = 0; Id < Index.EndDeclaration(); ++Id) {
    const TIndexedDeclaration& D = Index.Declaration(Id);
    if (D.Kind == dkType && !D.Rejected) FExtends.emplace(D.Name, D.Type);
  }
}

bool TTypeTree::Fits(const std::string& From, const std::string& To) const {
  if (From.empty() || To.empty() || From == To) return true;
  if (From == "integer" && To == "real") return true;
  std::string Type = From;
  // A chain that comes back to a type seen before ends after as many steps as there are types.
  for (size_t Steps = 0; Steps <= FExtends.size(); ++Steps) {
    auto Parent = FExtends.find(Type);
    if (Parent == FExtends.end()) return false;
    Type = Parent->second;
    if (Type == To) return true;
  }
  return false;
}

}  // namespace torvane
