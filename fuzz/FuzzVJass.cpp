// Fuzz target for the vJass program check and its index: the input is split
// at NUL bytes into up to three files of one program, a.j, b.j and c.j. a.j
// and c.j are given to the check; b.j is only imported ("//! import"), as c.j
// may be too. The program is checked after a small standard file, indexed,
// and asked what an editor asks at places taken from the input: completion,
// definition, references, hover, the outline and the folds. Every place an
// answer gives must lie inside the text of the file it names.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "Completion.h"
#include "Describe.h"
#include "Folding.h"
#include "FuzzInput.h"
#include "IndexedProgram.h"

using namespace torvane;
using fuzz::Fail;

namespace {

const char* const Standard =
    "type agent extends handle\n"
    "type unit extends agent\n"
    "type timer extends handle\n"
    "type code_list extends handle\n"
    "constant native GetTriggerUnit takes nothing returns unit\n"
    "native I2S takes integer i returns string\n"
    "native CreateTimer takes nothing returns timer\n"
    "native TimerStart takes timer whichTimer, real timeout, boolean periodic, code handlerFunc returns nothing\n"
    "globals\n"
    "  constant integer bj_MAX_PLAYERS = 12\n"
    "endglobals\n";

const char* const FileNames[] = {"a.j", "b.j", "c.j"};

struct TStandard {
  TStandardScope Scope;
  TIndex Index;
  TStandard() {
    Init();
    Scope.Init();
    CurrentIndex = &Index;
    Scope.AddStandard(Standard)->Free();
    CurrentIndex = nullptr;
  }
};

const TStandard& Standards() {
  static TStandard* S = new TStandard;  // lives as long as the process
  return *S;
}

// The last part of a path: imports are looked for next to the importing
// file and in the import folders, so "b.j" may come as "./b.j" or "x/b.j".
std::string_view BaseName(std::string_view Path) {
  const size_t Slash = Path.find_last_of("/\\");
  return Slash == std::string_view::npos ? Path : Path.substr(Slash + 1);
}

struct TProbe {
  const TIndexedProgram& Program;

  std::string_view BytesOf(uint32_t Text) const {
    if (Text < Program.Index.FirstText()) return Standard;
    if (Text >= Program.Index.EndText()) Fail("a place names no text: " + std::to_string(Text));
    return Program.BytesOf(Text);
  }
  void Inside(uint32_t Text, TSpan Span, const char* What) const {
    const std::string_view Bytes = BytesOf(Text);
    if (Span.Start > Span.Stop || Span.Stop > Bytes.size())
      Fail(std::string(What) + " [" + std::to_string(Span.Start) + ", " + std::to_string(Span.Stop) +
           ") lies outside its text of " + std::to_string(Bytes.size()) + " bytes");
  }
  void CheckDeclaration(uint32_t Id) const {
    const TIndex& Index = Program.Index;
    if (Id >= Index.EndDeclaration()) Fail("an answer names no declaration");
    const TIndexedDeclaration& D = Index.Declaration(Id);
    Inside(D.Text, D.NameSpan, "a declaration's name");
    Inside(D.Text, D.Whole, "a declaration");
    Inside(D.Text, D.Body, "a function's body");
    // The blocks around a declaration end: no chain of containers loops.
    uint32_t Steps = 0;
    for (uint32_t Up = D.Container; Up != NoDeclaration; Up = Index.Declaration(Up).Container)
      if (Up >= Index.EndDeclaration() || ++Steps > Index.EndDeclaration())
        Fail("the containers of '" + D.Name + "' loop or name no declaration");
  }
  // The index's own records: every problem, declaration and use.
  void CheckIndex() const {
    const TIndex& Index = Program.Index;
    if (Program.Bytes.size() != Index.EndText() - Index.FirstText())
      Fail("the program has another number of texts than its index");
    for (const TProgramProblem& P : Program.Problems) {
      if (P.Text < Index.FirstText()) continue;  // reported in the standard file
      Inside(P.Text, P.Span, "a problem");
      if (P.Message.empty()) Fail("a problem without a message");
    }
    for (uint32_t Id = Index.FirstDeclaration(); Id < Index.EndDeclaration(); ++Id) CheckDeclaration(Id);
    for (uint32_t T = Index.FirstText(); T < Index.EndText(); ++T)
      for (const TIndexedUse& Use : Index.Text(T).Uses) Inside(T, Use.Span, "a use");
  }
  // What an editor asks at Offset of Text.
  void Ask(uint32_t Text, uint32_t Offset) const {
    const TIndex& Index = Program.Index;
    const std::string_view Bytes = BytesOf(Text);
    for (const TCandidate& C : CompletionsAt(Index, Text, Bytes, Offset, Offset).Offered)
      if (C.Declaration != NoDeclaration) CheckDeclaration(C.Declaration);
    if (auto Name = Index.NameAt(Text, Offset)) Inside(Text, Name->Span, "a name");
    const uint32_t Target = Index.TargetAt(Text, Offset);
    if (Target == NoDeclaration) return;
    CheckDeclaration(Target);
    const TIndexedDeclaration& D = Index.Declaration(Target);
    (void)DeclarationText(Index, Target);
    (void)DocumentationAbove(BytesOf(D.Text), D.NameSpan.Start);
    for (const TTextSpan& Place : Index.References(Target, true)) Inside(Place.Text, Place.Span, "a reference");
  }
  void CheckSymbols(const std::vector<TSymbol>& Symbols) const {
    for (const TSymbol& S : Symbols) {
      CheckDeclaration(S.Declaration);
      (void)SemanticKindOf(Program.Index.Declaration(S.Declaration));
      CheckSymbols(S.Children);
    }
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  const TStandard& S = Standards();
  std::vector<std::string> Texts = fuzz::SplitAtNul(Data, Size, 3);
  Texts.resize(3);

  TImportOptions Imports;
  Imports.ReadFile = [&Texts](const std::string& Path, std::string& Text) {
    for (size_t I = 0; I < Texts.size(); ++I)
      if (BaseName(Path) == FileNames[I]) {
        Text = Texts[I];
        return true;
      }
    return false;
  };
  const std::vector<TProgramSource> Files = {{FileNames[0], Texts[0]}, {FileNames[2], Texts[2]}};
  const std::unique_ptr<TIndexedProgram> Program = CheckIndexedProgram(S.Scope, S.Index, Files, Imports);
  const TProbe Probe{*Program};
  Probe.CheckIndex();

  // Places from the input: after each of the first dots (where completion
  // is asked most), and a few spread by the input's first bytes.
  const TIndex& Index = Program->Index;
  for (uint32_t T = Index.FirstText(); T < Index.EndText(); ++T) {
    const std::string_view Bytes = Program->BytesOf(T);
    int Dots = 0;
    for (size_t I = 0; I < Bytes.size() && Dots < 8; ++I)
      if (Bytes[I] == '.') Probe.Ask(T, uint32_t(I + 1)), ++Dots;
    for (size_t K = 0; K + 1 < Size && K < 8; K += 2)
      Probe.Ask(T, uint32_t((Data[K] * 256u + Data[K + 1]) % (Bytes.size() + 1)));
    Probe.Ask(T, uint32_t(Bytes.size()));
    Probe.CheckSymbols(DocumentSymbols(Index, T));
    for (const TFold& Fold : Folds(Bytes, true))
      if (Fold.Start > Fold.Stop || Fold.Stop > Bytes.size()) Fail("a fold lies outside its text");
  }
  return 0;
}
