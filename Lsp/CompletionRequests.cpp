// textDocument/completion, completionItem/resolve and signatureHelp.
#include "Completion.h"
#include "Describe.h"
#include "Requests.h"

namespace torvane::lsp {

namespace {

// At most this many items; a list cut short is marked incomplete, so that
// the client asks again as the word grows.
constexpr size_t MostItems = 500;

// The numbers are the Language Server Protocol's CompletionItemKind values, sent to the client as
// they are, so they cannot be renumbered.
enum TCompletionKind {
  ikMethod = 2, ikFunction = 3, ikField = 5, ikVariable = 6, ikClass = 7, ikInterface = 8, ikModule = 9,
  ikKeyword = 14, ikSnippet = 15, ikFile = 17, ikConstant = 21, ikStruct = 22,
};

// Several declaration kinds share one protocol kind, natives and functions for example; those not
// listed are shown as variables.
int ItemKind(TDeclarationKind Kind) {
  switch (Kind) {
    case dkType: return ikClass;
    case dkNative: case dkFunction: return ikFunction;
    case dkConstant: return ikConstant;
    case dkStruct: return ikStruct;
    case dkInterface: case dkFunctionInterface: return ikInterface;
    case dkMethod: return ikMethod;
    case dkMember: return ikField;
    case dkLibrary: case dkScope: case dkModule: return ikModule;
    case dkMacro: return ikSnippet;
    case dkFile: return ikFile;
    case dkKeyword: return ikKeyword;
    default: return ikVariable;
  }
}

// The context at the request's caret in the current text, and the names the index sees there.
struct TCaret {
  // A view into the open document's bytes, valid only as long as that text is neither changed nor
  // freed.
  std::string_view Text;
  TContext Context;
  std::vector<uint32_t> Visible;
};

// Maps the caret twice, because the text may have been edited since the last check: the context is
// read at its offset in the current text, the visible names at its offset in the checked one.
// Gives nullopt when either offset cannot be had, and throws when the params lack a position.
std::optional<TCaret> CaretAt(const TView& View, const json& Params) {
  if (!Params.is_object()) throw std::invalid_argument("params is not an object");
  const json& Position = Params.at("position");
  std::optional<size_t> Current = View.CurrentOffset(Position);
  std::optional<uint32_t> Checked = View.CheckedOffset(Position);
  if (!Current || !Checked) return std::nullopt;
  TCaret Caret;
  Caret.Text = View.Document().Text.Bytes();
  Caret.Context = ContextAt(Caret.Text, uint32_t(*Current));
  Caret.Visible = View.Index().VisibleAt(View.OwnText(), *Checked);
  return Caret;
}

}  // namespace

json Completion(const TView& View, const json& Params) {
  json Items = json::array();
  if (!Params.is_object()) throw std::invalid_argument("params is not an object");
  const json& Position = Params.at("position");
  std::optional<size_t> Current = View.CurrentOffset(Position);
  std::optional<uint32_t> Checked = View.CheckedOffset(Position);
  if (!Current || !Checked) return {{"isIncomplete", false}, {"items", Items}};
  const TIndex& Index = View.Index();
  TCompletions Offered =
      CompletionsAt(Index, View.OwnText(), View.Document().Text.Bytes(), uint32_t(*Current), *Checked);
  std::vector<TCandidate>& Found = Offered.Offered;
  // Taken before the resize, which would hide the cut: 730 candidates give 500 items and an
  // incomplete list, exactly 500 a complete one.
  const bool Cut = Found.size() > MostItems;
  if (Cut) Found.resize(MostItems);
  // The library's order, for clients that sort.
  auto SortText = [&] {
    // The number of items already added, padded to six digits so that sorting as text is sorting
    // by number: the first item gets "000000", the thirteenth "000012". The min keeps the unsigned
    // subtraction from wrapping.
    std::string Number = std::to_string(Items.size());
    return std::string(6 - std::min<size_t>(6, Number.size()), '0') + Number;
  };
  for (const TCandidate& C : Found) {
    if (C.Declaration == NoDeclaration) {
      Items.push_back({{"label", C.Keyword}, {"kind", ikKeyword}, {"sortText", SortText()}});
      continue;
    }
    const TIndexedDeclaration& D = Index.Declaration(C.Declaration);
    Items.push_back({{"label", D.Name},
                     {"kind", ItemKind(D.Kind)},
                     {"detail", View.Characters(D.Text, DeclarationText(Index, C.Declaration))},
                     {"sortText", SortText()},
                     {"data", {{"uri", View.Document().Uri}, {"text", D.Text}, {"offset", D.NameSpan.Start}}}});
  }
  return {{"isIncomplete", Cut}, {"items", std::move(Items)}};
}

// Fills in the documentation of one item when the client asks for it, so that Completion need not
// gather it for the whole list. An item that cannot be matched to a declaration, such as a
// keyword, which carries no data, goes back without documentation.
json ResolveCompletionItem(const TView& View, json Item, const TDocumentation& Documentation) {
  const json& Data = Item["data"];
  if (!Data.contains("text") || !Data["text"].is_number_unsigned() || !Data.contains("offset") ||
      !Data["offset"].is_number_unsigned())
    return Item;
  const uint64_t Text = Data["text"].get<uint64_t>();
  // Compared in 64 bits before it is narrowed: 4294967296 would otherwise become text 0.
  if (Text >= View.Index().EndText()) return Item;
  const uint32_t Id = View.Index().DeclarationAt(uint32_t(Text), uint32_t(Data["offset"].get<uint64_t>()));
  // The index may be newer than the item, with another declaration at that offset; the label has
  // to match its name.
  if (Id == NoDeclaration || View.Index().Declaration(Id).Name != Item.value("label", "")) return Item;
  std::string Markdown = Documentation.Of(View, Id);
  const TIndexedDeclaration& D = View.Index().Declaration(Id);
  Markdown += (Markdown.empty() ? "" : "\n\n") + ("`" + View.Place(D.Text, D.NameSpan.Start) + "`");
  Item["documentation"] = {{"kind", "markdown"}, {"value", Markdown}};
  return Item;
}

// Answers null, which the protocol takes as no signature, when the caret is in no call or the
// callee is not a known function, native or method.
json SignatureHelp(const TView& View, const json& Params, const TDocumentation& Documentation) {
  std::optional<TCaret> Caret = CaretAt(View, Params);
  if (!Caret || !Caret->Context.InCall) return nullptr;
  const TIndex& Index = View.Index();
  const TSpan Callee = Caret->Context.Callee;
  uint32_t Id = NoDeclaration;
  if (Index.Text(View.OwnText()).VJass) {
    // A method after ".", ".create(", ".execute(" and ".evaluate(" among them.
    std::optional<uint32_t> Checked = View.CheckedOffset(Params.at("position"));
    if (Checked) Id = CalleeAt(Index, View.OwnText(), Caret->Text, Caret->Context, *Checked);
  } else {
    Id = FindVisible(Index, Caret->Visible, Caret->Text.substr(Callee.Start, Callee.Stop - Callee.Start));
  }
  if (Id == NoDeclaration) return nullptr;
  const TDeclarationKind Kind = Index.Declaration(Id).Kind;
  if (Kind != dkFunction && Kind != dkNative && Kind != dkMethod) return nullptr;
  const TIndexedDeclaration& D = Index.Declaration(Id);
  const std::string Label = View.Characters(D.Text, DeclarationText(Index, Id));
  json Parameters = json::array();
  // The search starts at the parameter list, so that a parameter's text is not found in the
  // function's name. Without " takes " the position is npos, the first search fails and no
  // parameters are listed.
  size_t From = Label.find(" takes ");
  for (uint32_t P : Index.ParametersOf(Id)) {
    const std::string Text = View.Characters(D.Text, DeclarationText(Index, P));
    size_t At = Label.find(Text, From);
    if (At == std::string::npos) break;
    // Offsets in UTF-16 units, which a signature of types and names counts as bytes.
    Parameters.push_back({{"label", {At, At + Text.size()}}});
    // Each search goes on after the last match. In "function F takes integer abc, integer a" the
    // first parameter is at 17 to 28, and "integer a" is then found at 30 rather than again at 17
    // inside "integer abc".
    From = At + Text.size();
  }
  json Signature = {{"label", Label}, {"parameters", Parameters}};
  std::string Text = Documentation.Of(View, Id);
  if (!Text.empty()) Signature["documentation"] = {{"kind", "markdown"}, {"value", Text}};
  uint32_t Active = Caret->Context.Argument;
  json Result = {{"signatures", json::array({Signature})}, {"activeSignature", 0}};
  // Arguments beyond the last parameter keep the last one marked: argument index 3 of a function
  // with two parameters gives 1. Without parameters the field is left out, as there is no last one
  // to clamp to.
  if (D.Parameters) Result["activeParameter"] = std::min<uint32_t>(Active, D.Parameters - 1);
  return Result;
}

}  // namespace torvane::lsp
