// textDocument/foldingRange and semanticTokens/full.
#include <algorithm>

#include "Folding.h"
#include "JsonText.h"
#include "Requests.h"

namespace torvane::lsp {

namespace {

// The legend: token types in the order of TokenKind's mapping below. The
// vJass kinds come after JASS's, whose numbers clients may have kept.
enum TTokenKind {
  tkFunction, tkNative, tkParameter, tkLocal, tkGlobal, tkConstant, tkType,
  tkStruct, tkMethod, tkMember, tkStaticMember, tkLibrary, tkModule, tkMacro,
  tkInterface, tkScope,
};
constexpr unsigned tmDeclaration = 1, tmReadonly = 2, tmDefaultLibrary = 4, tmStatic = 8;

TTokenKind TokenKind(const TIndexedDeclaration& D) {
  switch (D.Kind) {
    case dkType: return tkType;
    case dkNative: return tkNative;
    case dkFunction: return tkFunction;
    case dkGlobal: return tkGlobal;
    case dkConstant: return tkConstant;
    case dkParameter: return tkParameter;
    case dkLocal: return tkLocal;
    case dkStruct: return tkStruct;
    case dkInterface: case dkFunctionInterface: return tkInterface;
    case dkMethod: return tkMethod;
    case dkMember: return D.Has(dfStatic) ? tkStaticMember : tkMember;
    case dkLibrary: return tkLibrary;
    case dkScope: return tkScope;
    case dkModule: return tkModule;
    case dkMacro: return tkMacro;
    case dkFile: case dkKeyword: break;
  }
  return tkGlobal;
}

// A name the editor colours: a file named by "//! import" is a string there.
bool Coloured(const TIndexedDeclaration& D) { return D.Kind != dkFile; }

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
  return {{"tokenTypes", {"function", "native", "parameter", "local", "global", "constant", "type", "struct",
                          "method", "member", "staticMember", "library", "module", "macro", "interface",
                          "namespace"}},
          {"tokenModifiers", {"declaration", "readonly", "defaultLibrary", "static"}}};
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
    if (Coloured(D)) Tokens.push_back({D.NameSpan, TokenKind(D), tmDeclaration | Modifiers(D)});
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
      if (Coloured(D)) Tokens.push_back({Use.Span, TokenKind(D), Modifiers(D)});
    } else if (Use.Key) {
      Tokens.push_back({Use.Span, tkType, tmDefaultLibrary});  // a built-in type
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
    AppendNumber(Out, uint64_t(Token.Kind));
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
