// textDocument/hover: the declaration of the name under the caret, its
// documentation and place, and the diagnostics there.
#include "Describe.h"
#include "Requests.h"

namespace torvane::lsp {

json Hover(const TView& View, const json& Params, const TDocumentation& Documentation, bool Markdown) {
  if (!Params.is_object()) throw std::invalid_argument("params is not an object");
  bool Exact = false;
  std::optional<uint32_t> At = View.CheckedOffset(Params.at("position"), &Exact);
  if (!At || !Exact) return nullptr;

  // The notices and diagnostics over the caret, and the span of the first.
  std::vector<std::string> Messages;
  TSpan First;
  auto Add = [&](size_t Offset, size_t Length, const std::string& Message) {
    bool Over = Length ? *At >= Offset && *At < Offset + Length : *At == Offset;
    if (!Over) return;
    if (Messages.empty()) First = {uint32_t(Offset), uint32_t(Offset + Length)};
    Messages.push_back(Message);
  };
  for (const TNotice& Notice : View.Analysis().Notices) Add(Notice.Offset, Notice.Length, Notice.Message);
  for (const TFoundProblem& Problem : View.Analysis().Problems.Kept)
    Add(Problem.Offset, Problem.Length, View.Analysis().Text->Characters(Problem.Message));
  std::optional<TIndexedName> Name = View.NameAt(Params);
  const bool Named = Name && Name->Target != NoDeclaration;
  if (!Named && Messages.empty()) return nullptr;

  std::vector<std::string> Parts;
  if (Named) {
    const TIndexedDeclaration& D = View.Index().Declaration(Name->Target);
    // The declaration and the comment above it, as the check saw them, and
    // the line break before: a line typed after it may be a comment of it.
    const uint32_t First = CommentAboveStart(View.Bytes(D.Text), D.Whole.Start);
    const TSpan Described{First > 0 ? First - 1 : 0, D.Whole.Stop};
    if (View.Stale() && View.Changed(D.Text, Described)) throw TAfterNextCheck();
    std::string Declaration = View.Characters(D.Text, DeclarationText(View.Index(), Name->Target));
    Parts.push_back(Markdown ? "```jass\n" + Declaration + "\n```" : Declaration);
    std::string Text = Documentation.Of(View, Name->Target);
    if (!Text.empty()) Parts.push_back(Text);
    std::string Place = View.Place(D.Text, D.NameSpan.Start);
    Parts.push_back(Markdown ? "`" + Place + "`" : Place);
  }
  std::string Value;
  for (const std::string& Part : Parts) Value += (Value.empty() ? "" : "\n\n") + Part;
  if (!Messages.empty()) {
    if (!Value.empty()) Value += Markdown ? "\n\n---\n\n" : "\n\n";
    for (size_t I = 0; I < Messages.size(); ++I)
      Value += (I ? (Markdown ? "\n\n" : "\n") : "") + Messages[I];
  }
  json Result = {{"contents", {{"kind", Markdown ? "markdown" : "plaintext"}, {"value", Value}}}};
  std::optional<json> Range = View.Range(View.OwnText(), Named ? Name->Span : First);
  if (Range) Result["range"] = std::move(*Range);
  return Result;
}

}  // namespace torvane::lsp
