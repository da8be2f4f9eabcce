// textDocument/prepareRename and rename: a name declared in the document,
// renamed at its declaration and every use, unless the new name would
// clash with a name the checker would find there.
#include <algorithm>
#include <array>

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

bool IsGlobal(const TIndexedDeclaration& D) { return D.Kind != dkParameter && D.Kind != dkLocal; }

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
// name there; a refusal otherwise.
std::pair<uint32_t, TSpan> Target(const TView& View, const json& Params) {
  if (!Params.is_object()) throw std::invalid_argument("params is not an object");
  if (View.Stale()) Refuse("The document changed since its last check: rename once it is checked again");
  std::optional<TNameAt> Name = View.NameAt(Params);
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
  if (D.Text != View.OwnText())
    Refuse(Quoted(D.Name) + " is declared in the standard file " + View.Place(D.Text, D.NameSpan.Start) +
           " and cannot be renamed");
  return {Name->Target, Name->Span};
}

// Refuses NewName when it would make a use or the declaration of Id name
// something else, or be declared twice.
void CheckClashes(const TView& View, uint32_t Id, const std::string& NewName) {
  const TIndex& Index = View.Index();
  const TIndexedDeclaration& Renamed = Index.Declaration(Id);
  const uint32_t Own = View.OwnText();
  std::vector<TTextSpan> Places = Index.References(Id, true);
  std::vector<uint32_t> Functions;
  for (const TTextSpan& P : Places) Functions.push_back(Index.FunctionAt(Own, P.Span.Start));
  if (Renamed.Function != NoDeclaration) Functions.push_back(Renamed.Function);
  std::sort(Functions.begin(), Functions.end());
  Functions.erase(std::unique(Functions.begin(), Functions.end()), Functions.end());
  // A parameter or local of a function where the name is used or declared.
  for (uint32_t F : Functions) {
    if (F == NoDeclaration) continue;
    const TIndexedText& T = Index.Text(Own);
    for (uint32_t L = F + 1; L < T.EndDeclaration && Index.Declaration(L).Function == F; ++L) {
      const TIndexedDeclaration& Local = Index.Declaration(L);
      if (L != Id && !Local.Rejected && Local.Name == NewName)
        Refuse(Quoted(NewName) + " is already declared in function " + Index.Declaration(F).Name +
               " (" + View.Place(Own, Local.NameSpan.Start) + ")");
    }
  }
  for (uint32_t G = 0; G < Index.EndDeclaration(); ++G) {
    const TIndexedDeclaration& Other = Index.Declaration(G);
    if (G == Id || Other.Rejected || !IsGlobal(Other) || Other.Name != NewName) continue;
    // A local may hide a plain global variable, as the checker allows.
    const bool Hideable = (Other.Kind == dkGlobal || Other.Kind == dkConstant) && !Other.Array;
    if (IsGlobal(Renamed) || !Hideable)
      Refuse(Quoted(NewName) + " is already declared as a " + DeclarationKindNames[Other.Kind] + " (" +
             View.Place(Other.Text, Other.NameSpan.Start) + ")");
    // The renamed local would hide the global where the function uses it.
    const TIndexedDeclaration& Function = Index.Declaration(Renamed.Function);
    for (const TIndexedUse& Use : Index.Text(Own).Uses)
      if (Use.Span.Start > Function.Body.Start && Use.Span.Stop <= Function.Body.Stop &&
          Index.Resolve(Use) == G)
        Refuse(Quoted(NewName) + " is used in function " + Function.Name +
               ", where it would then name the renamed " + DeclarationKindNames[Renamed.Kind]);
  }
}

}  // namespace

json PrepareRename(const TView& View, const json& Params) {
  auto [Id, Span] = Target(View, Params);
  std::optional<json> Range = View.Range(View.OwnText(), Span);
  if (!Range) return nullptr;
  return {{"range", std::move(*Range)}, {"placeholder", View.Index().Declaration(Id).Name}};
}

json Rename(const TView& View, const json& Params) {
  auto [Id, Span] = Target(View, Params);
  const json& Wanted = Params.at("newName");
  if (!Wanted.is_string()) throw std::invalid_argument("newName is not a string");
  const std::string NewName = Wanted.get<std::string>();
  if (!IsName(NewName))
    Refuse(Quoted(NewName) + " is not a name: a name is a letter or \"_\", then letters, digits and \"_\"");
  if (IsReserved(NewName)) Refuse(Quoted(NewName) + " is a keyword or a built-in type");
  json Edits = json::array();
  if (NewName != View.Index().Declaration(Id).Name) {
    CheckClashes(View, Id, NewName);
    for (const TTextSpan& Place : View.Index().References(Id, true))
      if (std::optional<json> Range = View.Range(Place.Text, Place.Span))
        Edits.push_back({{"range", std::move(*Range)}, {"newText", NewName}});
  }
  return {{"changes", {{View.Document().Uri, std::move(Edits)}}}};
}

}  // namespace torvane::lsp
