// A function body checked again after an edit inside it gives, with what
// the earlier check found outside it, what a check of the whole edited text
// gives: the same diagnostics and the same index.
#include <random>
#include <sstream>

#include "Index.h"
#include "StandardScope.h"
#include "TestUtil.h"

namespace torvane::test {
namespace {

struct TError {
  uint32_t Offset;
  std::string Line;  // kind and message
  bool operator==(const TError&) const = default;
};

std::ostream& operator<<(std::ostream& Out, const TError& E) { return Out << E.Offset << " " << E.Line; }

std::vector<TError> Errors(const TDocumentInfo* Root) {
  std::vector<TError> Found;
  for (const TErrorInfo* E = Root->Errors; E; E = E->Next)
    Found.push_back({uint32_t(E->Start - Root->Input),
                     std::string(ErrorTypeNames[E->ErrorType]) + " " + std::to_string(E->Length) + " " +
                         E->ToString()});
  return Found;
}

// The index as plain lines, without the checker's record addresses: each
// use names the declaration it resolved to by its place.
std::vector<std::string> Dump(const TIndex& Index) {
  std::vector<std::string> Lines;
  auto Place = [&](uint32_t Id) {
    if (Id == NoDeclaration) return std::string("-");
    const TIndexedDeclaration& D = Index.Declaration(Id);
    return std::to_string(D.Text) + ":" + std::to_string(D.NameSpan.Start);
  };
  for (uint32_t Id = Index.FirstDeclaration(); Id < Index.EndDeclaration(); ++Id) {
    const TIndexedDeclaration& D = Index.Declaration(Id);
    std::ostringstream Line;
    Line << D.Name << " " << int(D.Kind) << " " << D.NameSpan.Start << "-" << D.NameSpan.Stop << " "
         << D.Whole.Start << "-" << D.Whole.Stop << " " << D.Body.Start << "-" << D.Body.Stop << " "
         << Place(D.Function) << " " << D.Parameters << " " << D.Type << " " << D.Value << " "
         << D.Array << D.Constant << D.Rejected;
    Lines.push_back(Line.str());
  }
  for (const TIndexedUse& Use : Index.Text(Index.FirstText()).Uses)
    Lines.push_back(std::to_string(Use.Span.Start) + "-" + std::to_string(Use.Span.Stop) + " -> " +
                    (Use.Key ? Place(Index.Resolve(Use)) : "nothing"));
  return Lines;
}

// A text checked after the standard texts with its declarations kept, and
// its diagnostics and index, brought up to date by checking bodies again.
struct TKept {
  TStandardScope& Scope;
  const TIndex& Base;
  std::string Text;
  std::unique_ptr<TIndex> Index;
  std::vector<TError> Found;

  TKept(TStandardScope& S, const TIndex& B, std::string T) : Scope(S), Base(B) { CheckWhole(std::move(T)); }

  void CheckWhole(std::string T) {
    Text = std::move(T);
    Index = std::make_unique<TIndex>(&Base);
    CurrentIndex = Index.get();
    TDocumentInfo* Root = Scope.Keep(Text.c_str());
    CurrentIndex = nullptr;
    Found = Errors(Root);
    Root->Free();
  }

  // Replaces [From, To) by Inserted and checks the function's body again;
  // false when the body must be checked whole (then this is stale).
  bool Edit(uint32_t Function, size_t From, size_t To, const std::string& Inserted) {
    const TIndexedDeclaration F = Index->Declaration(Function);
    const int64_t Delta = int64_t(Inserted.size()) - int64_t(To - From);
    Text.replace(From, To - From, Inserted);
    uint32_t Line = 0;
    for (size_t I = 0; I < F.Body.Start; ++I)
      Line += Text[I] == '\n' || (Text[I] == '\r' && Text[I + 1] != '\n');
    TIndex Body(&Base);
    CurrentIndex = &Body;
    TDocumentInfo* Root = CheckFunctionBody(&Scope.Scope, reinterpret_cast<TFunction*>(F.Key), Text.c_str(),
                                            F.Body.Start, uint32_t(F.Body.Stop + Delta), Line);
    CurrentIndex = nullptr;
    if (!Root) return false;
    // The body's diagnostics take the place of those in (Start, Stop]; the
    // markers of child documents stay at the end.
    std::vector<TError> Spliced;
    auto Marker = [](const TError& E) { return E.Line.rfind("eiChildErrors", 0) == 0; };
    for (const TError& E : Found)
      if (E.Offset <= F.Body.Start && !Marker(E)) Spliced.push_back(E);
    for (const TError& E : Errors(Root)) Spliced.push_back(E);
    for (bool Markers : {false, true})
      for (TError E : Found)
        if (Marker(E) == Markers && (Markers || E.Offset > F.Body.Stop)) {
          if (E.Offset > F.Body.Stop) E.Offset = uint32_t(E.Offset + Delta);
          Spliced.push_back(E);
        }
    Found = std::move(Spliced);
    Root->Free();
    auto Next = std::make_unique<TIndex>(&Base);
    Next->SpliceBody(*Index, Function, Body, Delta);
    Index = std::move(Next);
    return true;
  }
};

// What a check of the whole text in a fresh scope gives.
struct TWhole {
  std::vector<TError> Found;
  std::vector<std::string> Index;
};

TWhole CheckWhole(const std::vector<std::string>& Standard, const std::string& Text) {
  TStandardScope Scope;
  Scope.Init();
  TIndex Base;
  CurrentIndex = &Base;
  for (const std::string& S : Standard) Scope.AddStandard(S.c_str())->Free();
  TIndex Own(&Base);
  CurrentIndex = &Own;
  TWhole Whole;
  Scope.CheckAfter(Text.c_str(), [&](TDocumentInfo* Root) { Whole.Found = Errors(Root); });
  CurrentIndex = nullptr;
  Whole.Index = Dump(Own);
  Scope.Free();
  return Whole;
}

// Edits at random places inside the bodies of Text's functions, each checked
// by its body alone and compared with a check of the whole text.
// Returns how many were checked by their body alone.
int EditAtRandom(const std::vector<std::string>& Standard, const std::string& Text, int Edits,
                 unsigned Seed) {
  Init();
  TStandardScope Scope;
  Scope.Init();
  TIndex Base;
  CurrentIndex = &Base;
  for (const std::string& S : Standard) Scope.AddStandard(S.c_str())->Free();
  CurrentIndex = nullptr;
  TKept Kept(Scope, Base, Text);
  std::mt19937 Random(Seed);
  const std::string Inserts[] = {" ", "x", "\n", "\n    call Missing(1)\n", "\n    local integer zz = 1.5\n",
                                 "set ", "(", "\"", "endfunction\n", "1", "//! child\n",
                                 "\n    local unit u\n    set u = null\n", "\n    return\n"};
  int Checked = 0;
  for (int Round = 0; Round < Edits; ++Round) {
    std::vector<uint32_t> Functions;
    for (uint32_t Id = Kept.Index->FirstDeclaration(); Id < Kept.Index->EndDeclaration(); ++Id) {
      const TIndexedDeclaration& D = Kept.Index->Declaration(Id);
      if (D.Kind == dkFunction && !D.Rejected && D.Body.Stop > D.Body.Start + 1) Functions.push_back(Id);
    }
    EXPECT_FALSE(Functions.empty());
    if (Functions.empty()) break;
    const uint32_t Function = Functions[Random() % Functions.size()];
    const TIndexedDeclaration& F = Kept.Index->Declaration(Function);
    const size_t From = F.Body.Start + 1 + Random() % (F.Body.Stop - F.Body.Start - 1);
    const size_t To = std::min<size_t>(F.Body.Stop, From + (Random() % 3 ? 0 : Random() % 12));
    const std::string Inserted = Random() % 4 ? Inserts[Random() % std::size(Inserts)] : "";
    const std::string Body = Kept.Text.substr(F.Body.Start, F.Body.Stop - F.Body.Start);
    SCOPED_TRACE("round " + std::to_string(Round) + ": [" + std::to_string(From) + ", " + std::to_string(To) +
                 ") becomes \"" + Inserted + "\"");
    std::string Edited = Kept.Text;
    Edited.replace(From, To - From, Inserted);
    const bool Directive = (Body + Inserted).find("//!") != std::string::npos;
    const bool LineBreak = Kept.Text[F.Body.Start] == '\n' || Kept.Text[F.Body.Start] == '\r';
    if (Directive || !LineBreak || !Kept.Edit(Function, From, To, Inserted)) {
      // Checked whole, as a front end would.
      Kept.CheckWhole(Edited);
      continue;
    }
    ++Checked;
    TWhole Whole = CheckWhole(Standard, Kept.Text);
    EXPECT_EQ(Kept.Found, Whole.Found);
    EXPECT_EQ(Dump(*Kept.Index), Whole.Index);
    if (::testing::Test::HasFailure()) break;
  }
  Scope.Free();
  return Checked;
}

TEST(Recheck, EditedBodiesOfASmallScript) {
  const std::vector<std::string> Standard = {
      "type widget extends handle\ntype unit extends widget\nnative KillUnit takes unit u returns nothing\n"
      "globals\n    integer count\nendglobals\n"};
  const std::string Text =
      "globals\n    unit last\nendglobals\n"
      "function A takes integer n returns integer\n    local integer i = n\n    loop\n        exitwhen i > 3\n"
      "        set i = i + 1\n    endloop\n    return i\nendfunction\n"
      "function B takes unit u, unit u returns nothing\n    local integer count = A(2)\n"
      "    call KillUnit(u)\n    call C()\nendfunction\n"
      "function C takes nothing returns nothing\n    set last = null\n    call B(last, last)\nendfunction\n"
      "constant function D takes nothing returns integer\n    return count\nendfunction\n";
  int Checked = 0;
  for (unsigned Seed = 1; Seed <= 10; ++Seed) Checked += EditAtRandom(Standard, Text, 30, Seed);
  EXPECT_GT(Checked, 100);
}

TEST(RecheckCorpus, EditedBodiesOfEveryMap) {
  const std::string Corpus = TORVANE_CORPUS;
  if (ReadFile(Corpus + "/std/common.j").empty()) GTEST_SKIP() << "no corpus at " << Corpus;
  const std::vector<std::string> Standard = {ReadFile(Corpus + "/std/common.j"),
                                             ReadFile(Corpus + "/std/Blizzard.j")};
  unsigned Seed = 0;
  for (const char* Map : {"5211dota", "defendwintercastle", "footmen-vs-grunts", "warcraftmaul",
                          "tribute-alliance"}) {
    SCOPED_TRACE(Map);
    EXPECT_GT(EditAtRandom(Standard, ReadFile(Corpus + "/maps/" + std::string(Map) + ".j"), 12, ++Seed), 4);
  }
}

}  // namespace
}  // namespace torvane::test
