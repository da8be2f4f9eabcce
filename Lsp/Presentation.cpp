// textDocument/foldingRange and semanticTokens/full.
#include <algorithm>

#include "Folding.h"
#include "JsonText.h"
#include "Requests.h"

namespace torvane::lsp {

namespace {

// The legend: token types in the order of TDeclarationKind's mapping below.
enum TTokenKind { tkFunction, tkNative, tkParameter, tkLocal, tkGlobal, tkConstant, tkType };
constexpr unsigned tmDeclaration = 1, tmReadonly = 2, tmDefaultLibrary = 4;

TTokenKind TokenKind(TDeclarationKind Kind) {
  switch (Kind) {
    case dkType: return tkType;
    case dkNative: return tkNative;
    case dkFunction: return tkFunction;
    case dkGlobal: return tkGlobal;
    case dkConstant: return tkConstant;
    case dkParameter: return tkParameter;
    case dkLocal: return tkLocal;
    default: break;
  }
  return tkGlobal;
}

struct TToken {
  TSpan Span;
  TTokenKind Kind;
  unsigned Modifiers;
};

}  // namespace

json FoldingRanges(const TView& View) {
  json Result = json::array();
  for (const TFold& Fold : Folds(View.Document().Text.Bytes())) {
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
  return {{"tokenTypes", {"function", "native", "parameter", "local", "global", "constant", "type"}},
          {"tokenModifiers", {"declaration", "readonly", "defaultLibrary"}}};
}

std::string SemanticTokens(const TView& View) {
  const TIndex& Index = View.Index();
  const TIndexedText& Own = Index.Text(View.OwnText());
  std::vector<TToken> Tokens;
  Tokens.reserve(Own.Uses.size() + (Own.EndDeclaration - Own.FirstDeclaration));
  auto Modifiers = [&](const TIndexedDeclaration& D) {
    return (D.Kind == dkConstant ? tmReadonly : 0u) | (D.Text != View.OwnText() ? tmDefaultLibrary : 0u);
  };
  for (uint32_t Id = Own.FirstDeclaration; Id < Own.EndDeclaration; ++Id) {
    const TIndexedDeclaration& D = Index.Declaration(Id);
    Tokens.push_back({D.NameSpan, TokenKind(D.Kind), tmDeclaration | Modifiers(D)});
  }
  const size_t Declared = Tokens.size();
  for (const TIndexedUse& Use : Own.Uses) {
    const uint32_t Id = Index.Resolve(Use);
    if (Id != NoDeclaration) {
      const TIndexedDeclaration& D = Index.Declaration(Id);
      Tokens.push_back({Use.Span, TokenKind(D.Kind), Modifiers(D)});
    } else if (Use.Key) {
      Tokens.push_back({Use.Span, tkType, tmDefaultLibrary});  // a built-in type
    }
  }
  std::inplace_merge(Tokens.begin(), Tokens.begin() + Declared, Tokens.end(),
                     [](const TToken& A, const TToken& B) { return A.Span.Start < B.Span.Start; });

  std::string Out = "{\"data\":[";
  uint64_t Line = 0, Character = 0;
  bool First = true;
  for (const TToken& Token : Tokens) {
    std::optional<TSpan> Span = View.CurrentSpan(Token.Span);
    if (!Span) continue;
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
    AppendNumber(Out, uint64_t(Token.Kind));
    Out += ',';
    AppendNumber(Out, Token.Modifiers);
    Line = Start.Line;
    Character = Start.Character;
  }
  Out += "]}";
  return Out;
}

}  // namespace torvane::lsp
