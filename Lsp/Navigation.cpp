// textDocument/definition, references and documentHighlight.
#include "Requests.h"

namespace torvane::lsp {

namespace {

bool IsWordChar(char C) {
  return (C >= 'a' && C <= 'z') || (C >= 'A' && C <= 'Z') || (C >= '0' && C <= '9') || C == '_';
}

// Whether the name at Start is the target of "set", itself or as the last
// name of "set this.x", "set v.position.x".
bool Assigned(std::string_view Text, uint32_t Start) {
  size_t I = Start;
  while (I > 0 && (IsWordChar(Text[I - 1]) || Text[I - 1] == '.')) --I;
  while (I > 0 && (Text[I - 1] == ' ' || Text[I - 1] == '\t')) --I;
  return I >= 3 && Text.compare(I - 3, 3, "set") == 0 && (I == 3 || !IsWordChar(Text[I - 4]));
}

enum THighlightKind { hkText = 1, hkRead = 2, hkWrite = 3 };

}  // namespace

json Definition(const TView& View, const json& Params) {
  std::optional<TIndexedName> Name = View.NameAt(Params);
  if (!Name || Name->Target == NoDeclaration) return nullptr;
  const TIndexedDeclaration& D = View.Index().Declaration(Name->Target);
  std::optional<json> Where = View.Location(D.Text, D.NameSpan);
  return Where ? *Where : json(nullptr);
}

json References(const TView& View, const json& Params) {
  std::optional<TIndexedName> Name = View.NameAt(Params);
  if (!Name || Name->Target == NoDeclaration) return nullptr;
  bool WithDeclaration = false;
  if (Params.contains("context") && Params["context"].is_object())
    WithDeclaration = Params["context"].value("includeDeclaration", false);
  json Found = json::array();
  for (const TTextSpan& Reference : View.Index().References(Name->Target, WithDeclaration))
    if (std::optional<json> Where = View.Location(Reference.Text, Reference.Span))
      Found.push_back(std::move(*Where));
  return Found;
}

json DocumentHighlight(const TView& View, const json& Params) {
  std::optional<TIndexedName> Name = View.NameAt(Params);
  if (!Name || Name->Target == NoDeclaration) return nullptr;
  const std::string_view Text = View.Bytes(View.OwnText());
  const uint32_t Declared = View.Index().Declaration(Name->Target).NameSpan.Start;
  json Found = json::array();
  for (const TTextSpan& Reference : View.Index().References(Name->Target, true)) {
    if (Reference.Text != View.OwnText()) continue;
    std::optional<json> Where = View.Range(Reference.Text, Reference.Span);
    if (!Where) continue;
    int Kind = hkRead;
    if (View.Index().Declaration(Name->Target).Text == View.OwnText() &&
        Reference.Span.Start == Declared)
      Kind = hkText;
    else if (Assigned(Text, Reference.Span.Start))
      Kind = hkWrite;
    Found.push_back({{"range", std::move(*Where)}, {"kind", Kind}});
  }
  return Found;
}

}  // namespace torvane::lsp
