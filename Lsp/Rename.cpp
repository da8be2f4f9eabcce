// textDocument/prepareRename and rename: a name declared in the document,
// renamed at its declaration and every use, unless the new name clashes
// with a name the index holds, or the renamed text would check otherwise.
#include <algorithm>
#include <array>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "Platform.h"
#include "Requests.h"

namespace torvane::lsp {

namespace {

constexpr std::array<std::string_view, 37> Reserved = {
    "globals", "endglobals", "function", "endfunction", "null",    "true",     "false",
    "takes",   "returns",    "nothing",  "constant",    "native",  "type",     "extends",
    "array",   "set",        "call",     "and",         "not",     "or",       "return",
    "local",   "if",         "endif",    "then",        "else",    "elseif",   "loop",
    "endloop", "exitwhen",   "debug",    "handle",      "integer", "real",     "boolean",
    "string",  "code"};

bool IsWordChar(char C) {
  return (C >= 'a' && C <= 'z') || (C >= 'A' && C <= 'Z') || (C >= '0' && C <= '9') || C == '_';
}

bool IsName(std::string_view Name) {
  if (Name.empty() || (Name[0] >= '0' && Name[0] <= '9')) return false;
  return std::all_of(Name.begin(), Name.end(), IsWordChar);
}

bool IsReserved(std::string_view Name) {
  return std::find(Reserved.begin(), Reserved.end(), Name) != Reserved.end();
}

[[noreturn]] void Refuse(const std::string& Why) { throw TRequestError(RequestFailed, Why); }

std::string Quoted(std::string_view Name) {
  std::string Text = "'";
  return Text.append(Latin1ToUtf8(Name)).append("'");
}

// The word at the request's position in the current text.
std::string WordAt(const TView& View, const json& Params) {
  std::optional<size_t> At = View.CurrentOffset(Params.at("position"));
  if (!At) return "";
  const std::string& Text = View.Document().Text.Bytes();
  size_t Start = *At, Stop = *At;
  while (Start > 0 && IsWordChar(Text[Start - 1])) --Start;
  while (Stop < Text.size() && IsWordChar(Text[Stop])) ++Stop;
  return Text.substr(Start, Stop - Start);
}

// The declaration to rename at the request's position and the span of the
// name there; a refusal otherwise. A document changed since its last check
// is renamed in the text of its next.
std::pair<uint32_t, TSpan> Target(const TView& View, const json& Params) {
  if (!Params.is_object()) throw std::invalid_argument("params is not an object");
  if (View.Stale()) throw TAfterNextCheck();
  std::optional<TIndexedName> Name = View.NameAt(Params);
  if (!Name) {
    std::string Word = WordAt(View, Params);
    if (IsReserved(Word)) Refuse(Quoted(Word) + " is a keyword or a built-in type, not a name to rename");
    Refuse("There is no name here to rename");
  }
  const std::string_view Spelled =
      View.Bytes(View.OwnText()).substr(Name->Span.Start, Name->Span.Stop - Name->Span.Start);
  if (Name->Target == NoDeclaration)
    Refuse(Name->Use && Name->Use->Key ? Quoted(Spelled) + " is a built-in type"
                                       : Quoted(Spelled) + " is not declared");
  const TIndexedDeclaration& D = View.Index().Declaration(Name->Target);
  if (D.Text < View.Index().FirstText())
    Refuse(Quoted(D.Name) + " is declared in the standard file " + View.Place(D.Text, D.NameSpan.Start) +
           " and cannot be renamed");
  // What the program's rename refuses whatever the new name, refused before one is asked for.
  if (D.Has(dfImplicit)) Refuse(Quoted(D.Name) + " is declared by the compiler and cannot be renamed");
  if (D.Kind == dkFile || D.Kind == dkKeyword) Refuse(Quoted(D.Name) + " cannot be renamed");
  return {Name->Target, Name->Span};
}

// The words of a refusal for Problem, met renaming declaration Id to NewName.
std::string Refusal(const TView& View, uint32_t Id, const std::string& NewName, const TRenameProblem& Problem) {
  const TIndex& Index = View.Index();
  const uint32_t Own = View.OwnText();
  const TIndexedDeclaration& Renamed = Index.Declaration(Id);
  const std::string Renaming = "Renaming " + Quoted(Renamed.Name) + " to " + Quoted(NewName);
  switch (Problem.Kind) {
    case rpDeclaredInFunction:
      return Quoted(NewName) + " is already declared in function " + Index.Declaration(Problem.Function).Name +
             " (" + View.Place(Own, Index.Declaration(Problem.Other).NameSpan.Start) + ")";
    case rpDeclared: {
      const TIndexedDeclaration& Other = Index.Declaration(Problem.Other);
      return Quoted(NewName) + " is already declared as a " + DeclarationKindNames[Other.Kind] + " (" +
             View.Place(Other.Text, Other.NameSpan.Start) + ")";
    }
    case rpWouldHide:
      return Quoted(NewName) + " is used in function " + Index.Declaration(Problem.Function).Name +
             ", where it would then name the renamed " + DeclarationKindNames[Renamed.Kind];
    case rpReported:
      return Renaming + " would break the script: at " + View.Place(Own, Problem.Offset) +
             " the check would report \"" + Latin1ToUtf8(Problem.Message) + "\"";
    case rpNoLongerReported:
      return Renaming + " would change the script's check: at " + View.Place(Own, Problem.Offset) +
             " it would no longer report \"" + Latin1ToUtf8(Problem.Message) + "\"";
    case rpRebound:
      break;
  }
  std::string_view Text = View.Bytes(Own);
  size_t Stop = Problem.Offset;
  while (Stop < Text.size() && IsWordChar(Text[Stop])) ++Stop;
  return Renaming + " would change what " + Quoted(Text.substr(Problem.Offset, Stop - Problem.Offset)) +
         " stands for at " + View.Place(Own, Problem.Offset);
}

}  // namespace

json PrepareRename(const TView& View, const json& Params) {
  auto [Id, Span] = Target(View, Params);
  std::optional<json> Range = View.Range(View.OwnText(), Span);
  if (!Range) return nullptr;
  return {{"range", std::move(*Range)}, {"placeholder", View.Index().Declaration(Id).Name}};
}

TRenameRequest RenameRequest(const TView& View, const json& Params) {
  auto [Id, Span] = Target(View, Params);
  const json& Wanted = Params.at("newName");
  if (!Wanted.is_string()) throw std::invalid_argument("newName is not a string");
  TRenameRequest Request;
  Request.Analysis = View.Document().Analysis;
  Request.Declaration = Id;
  Request.NewName = Wanted.get<std::string>();
  if (!IsName(Request.NewName))
    Refuse(Quoted(Request.NewName) + " is not a name: a name is a letter or \"_\", then letters, digits and \"_\"");
  if (IsReserved(Request.NewName)) Refuse(Quoted(Request.NewName) + " is a keyword or a built-in type");
  // A vJass program's clashes are found by its rename's check (CheckProgramRename).
  if (!Request.Unchanged() && !View.Program())
    if (std::optional<TRenameProblem> Clash = FindRenameClash(View.Index(), View.OwnText(), Id, Request.NewName))
      Refuse(Refusal(View, Id, Request.NewName, *Clash));
  return Request;
}

bool TRenameRequest::Unchanged() const { return NewName == Analysis->Index->Declaration(Declaration).Name; }

uint32_t TRenameRequest::NameOffset() const { return Analysis->Index->Declaration(Declaration).NameSpan.Start; }

TProgramRename CheckRenameInProgram(const TRenameRequest& Request, const std::string& Root,
                                    const std::vector<std::string>& ImportPaths) {
  const TAnalysis& Analysis = *Request.Analysis;
  const TProgramTexts& Program = *Analysis.Program;
  // Files named from the workspace folder, as the program's check names them.
  auto Named = [&](const std::string& Path) {
    const std::filesystem::path Relative = PathFromUtf8(Path).lexically_relative(PathFromUtf8(Root));
    return Root.empty() || Relative.empty() || *Relative.begin() == ".." ? Path : Utf8FromPath(Relative);
  };
  std::vector<TProgramSource> Files;
  for (const TProgramText& File : Program.Files)
    if (!File.Imported) Files.push_back({Named(File.Path), File.Text->Bytes()});
  TImportOptions Imports;
  for (const std::string& Folder : ImportPaths) Imports.ImportPaths.push_back(Named(Folder));
  // An imported file as the program's check read it; one it did not, from disk.
  Imports.ReadFile = [&](const std::string& Name, std::string& Text) {
    const std::filesystem::path Path = PathFromUtf8(Name);
    const std::string Absolute =
        NormalPath(Path.is_absolute() || Root.empty() ? Name : Utf8FromPath(PathFromUtf8(Root) / Path));
    for (const TProgramText& File : Program.Files)
      if (File.Imported && File.Path == Absolute) {
        Text = File.Text->Bytes();
        return true;
      }
    std::ifstream In(PathFromUtf8(Absolute), std::ios::binary);
    if (!In) return false;
    Text.assign(std::istreambuf_iterator<char>(In), std::istreambuf_iterator<char>());
    return true;
  };
  const uint32_t Text = Analysis.Index->Declaration(Request.Declaration).Text;
  return CheckProgramRename(Analysis.Standard->Scope, Analysis.Standard->Index, Files, Imports, Text,
                            Request.NameOffset(), Request.NewName);
}

json ProgramRenameAnswer(const TView& View, const TRenameRequest& Request, const TProgramRename& Check) {
  if (View.Document().Analysis != Request.Analysis || View.Stale())
    Refuse("The document changed while the rename was checked: rename again");
  if (!Check.Message.empty()) Refuse(Check.Message);
  const std::string& OldName = View.Index().Declaration(Request.Declaration).Name;
  json Changes = json::object();
  for (const auto& [Text, Spans] : Check.Places) {
    json& Edits = Changes[View.Uri(Text)];
    if (Edits.is_null()) Edits = json::array();
    for (const TSpan& Place : Spans) {
      // The rename's check numbers the files as the program's did: its
      // places hold the old name.
      std::optional<json> Range = View.Range(Text, Place);
      if (!Range || View.Bytes(Text).substr(Place.Start, Place.Stop - Place.Start) != OldName)
        Refuse("The program changed while the rename was checked: rename again");
      Edits.push_back({{"range", std::move(*Range)}, {"newText", Request.NewName}});
    }
  }
  return {{"changes", std::move(Changes)}};
}

json RenameAnswer(const TView& View, const TRenameRequest& Request, const TRenameCheck& Check) {
  if (View.Document().Analysis != Request.Analysis || View.Stale())
    Refuse("The document changed while the rename was checked: rename again");
  if (Check.Problem) Refuse(Refusal(View, Request.Declaration, Request.NewName, *Check.Problem));
  json Edits = json::array();
  for (const TSpan& Place : Check.Places)
    if (std::optional<json> Range = View.Range(View.OwnText(), Place))
      Edits.push_back({{"range", std::move(*Range)}, {"newText", Request.NewName}});
  return {{"changes", {{View.Document().Uri, std::move(Edits)}}}};
}

}  // namespace torvane::lsp
