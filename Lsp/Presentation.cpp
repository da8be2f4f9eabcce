// textDocument/foldingRange and semanticTokens/full.
#include <algorithm>

#include "Folding.h"
#include "IndexedProgram.h"
#include "JsonText.h"
#include "Requests.h"

namespace torvane::lsp {

namespace {

// The legend. JASS's types keep their numbers; vJass's come after them.
constexpr const char* TokenTypes[] = {"function", "native", "parameter", "local", "global", "constant", "type",
                                      "struct", "method", "member", "staticMember", "library", "module", "macro"};
constexpr unsigned tmDeclaration = 1, tmReadonly = 2, tmDefaultLibrary = 4, tmStatic = 8;
constexpr unsigned NoTokenType = UINT32_MAX;

// The legend's type of a kind of name; NoTokenType for an imported file's
// name, which is a string there, and a keyword line's.
unsigned TokenType(TSemanticKind Kind) {
  switch (Kind) {
    case skFunctionName: return 0;
    case skNativeName: return 1;
    case skParameterName: return 2;
    case skLocalName: return 3;
    case skGlobalName: return 4;
    case skConstantName: return 5;
    case skTypeName: return 6;
    case skStructName: return 7;
    case skMethodName: return 8;
    case skMemberName: return 9;
    case skStaticMemberName: return 10;
    case skLibraryName: return 11;
    case skModuleName: return 12;
    case skMacroName: return 13;
    case skOtherName: break;
  }
  return NoTokenType;
}

struct TToken {
  TSpan Span;
  unsigned Type;
  unsigned Modifiers;
};

}  // namespace

json FoldingRanges(const TView& View) {
  json Result = json::array();
  const bool VJass = View.Index().Text(View.OwnText()).VJass;
  for (const TFold& Fold : Folds(View.Document().Text.Bytes(), VJass)) {
    const uint64_t First = View.CurrentPosition(Fold.Start).Line;
    uint64_t Last = View.CurrentPosition(Fold.Stop).Line;
    // A block's closing line ("endfunction") stays in sight.
    if (!Fold.Comment) --Last;
    if (Last <= First) continue;
    json Range = {{"startLine", First}, {"endLine", Last}};
    if (Fold.Comment) Range["kind"] = "comment";
    Result.push_back(std::move(Range));
  }
  return Result;
}

json SemanticTokensLegend() {
  return {{"tokenTypes", TokenTypes}, {"tokenModifiers", {"declaration", "readonly", "defaultLibrary", "static"}}};
}

std::string SemanticTokens(const TView& View) {
  const TIndex& Index = View.Index();
  const TIndexedText& Own = Index.Text(View.OwnText());
  std::vector<TToken> Tokens;
  Tokens.reserve(Own.Uses.size() + (Own.EndDeclaration - Own.FirstDeclaration));
  auto Modifiers = [&](const TIndexedDeclaration& D) {
    return (D.Kind == dkConstant || D.Has(dfReadonly) ? tmReadonly : 0u) |
           (D.Text < Index.FirstText() ? tmDefaultLibrary : 0u) | (D.Has(dfStatic) ? tmStatic : 0u);
  };
  auto Declare = [&](uint32_t Id) {
    const TIndexedDeclaration& D = Index.Declaration(Id);
    const unsigned Type = TokenType(SemanticKindOf(D));
    if (Type != NoTokenType) Tokens.push_back({D.NameSpan, Type, tmDeclaration | Modifiers(D)});
  };
  // A vJass text's declarations are in the order of their names elsewhere.
  if (Own.VJass)
    for (uint32_t Id : Own.ByPosition) Declare(Id);
  else
    for (uint32_t Id = Own.FirstDeclaration; Id < Own.EndDeclaration; ++Id) Declare(Id);
  const size_t Declared = Tokens.size();
  for (const TIndexedUse& Use : Own.Uses) {
    const uint32_t Id = Index.Resolve(Use);
    if (Id != NoDeclaration) {
      const TIndexedDeclaration& D = Index.Declaration(Id);
      const unsigned Type = TokenType(SemanticKindOf(D));
      if (Type != NoTokenType) Tokens.push_back({Use.Span, Type, Modifiers(D)});
    } else if (Use.Key) {
      Tokens.push_back({Use.Span, TokenType(skTypeName), tmDefaultLibrary});  // a built-in type
    }
  }
  std::inplace_merge(Tokens.begin(), Tokens.begin() + Declared, Tokens.end(),
                     [](const TToken& A, const TToken& B) { return A.Span.Start < B.Span.Start; });

  std::string Out = "{\"data\":[";
  uint64_t Line = 0, Character = 0;
  bool First = true;
  size_t Covered = 0;  // the end of the last token sent
  for (const TToken& Token : Tokens) {
    std::optional<TSpan> Span = View.CurrentSpan(Token.Span);
    // A macro's text is indexed once for each run of it: its names once.
    if (!Span || (!First && Span->Start < Covered)) continue;
    const TPosition Start = View.CurrentPosition(Span->Start);
    const TPosition End = View.CurrentPosition(Span->Stop);
    if (End.Line != Start.Line) continue;
    if (!First) Out += ',';
    First = false;
    AppendNumber(Out, Start.Line - Line);
    Out += ',';
    AppendNumber(Out, Start.Line == Line ? Start.Character - Character : Start.Character);
    Out += ',';
    AppendNumber(Out, End.Character - Start.Character);
    Out += ',';
    AppendNumber(Out, uint64_t(Token.Type));
    Out += ',';
    AppendNumber(Out, Token.Modifiers);
    Line = Start.Line;
    Character = Start.Character;
    Covered = Span->Stop;
  }
  Out += "]}";
  return Out;
}

}  // namespace torvane::lsp
