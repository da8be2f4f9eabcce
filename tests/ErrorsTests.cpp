// Error records, their lists, and the document tree that owns them.
#include <cstring>
#include <string>
#include <vector>

#include "TestUtil.h"

namespace torvane::test {
namespace {


// Reports one record of Kind on each of the next Count tokens.
std::vector<TErrorInfo*> ReportOnEach(int Count, TErrorType Kind = eiExitWhen) {
  std::vector<TErrorInfo*> Records;
  for (int I = 0; I < Count; ++I) {
    TErrorInfo* E = TErrorInfo::Create(Kind);
    EXPECT_TRUE(E->Report());
    Records.push_back(E);
    Next();
  }
  return Records;
}

TEST(ErrorKinds, Ordinals) {
  EXPECT_EQ(sizeof(TErrorType), 1u);
  EXPECT_EQ(eiInvalidChars, 0);
  EXPECT_EQ(eiChildErrors, 4);
  EXPECT_EQ(eiInvalidReal, 14);
  EXPECT_EQ(eiConvertType, 23);
  EXPECT_EQ(eiConstantAssignment, 31);
  EXPECT_EQ(eiNoFunctionParams, 39);
  EXPECT_EQ(eiNestingTooDeep, 40);
  EXPECT_EQ(ErrorTypeCount, 53);
  EXPECT_STREQ(ErrorTypeNames[eiInvalidChars], "eiInvalidChars");
  EXPECT_STREQ(ErrorTypeNames[eiConvertType], "eiConvertType");
  EXPECT_STREQ(ErrorTypeNames[eiNoFunctionParams], "eiNoFunctionParams");
  EXPECT_STREQ(ErrorTypeNames[eiNestingTooDeep], "eiNestingTooDeep");
  EXPECT_STREQ(ErrorTypeNames[eiLoneDot], "eiLoneDot");
}

TEST(ErrorRecord, CreateFromTokensAndRanges) {
  Scanning S("x\n  a + bc");
  Next();
  Next();
  ASSERT_EQ(CurrentToken.Start, S.At(4));
  TTokenInfo A = CurrentToken;
  TRangeInfo Range;
  Range.Create();
  Next();
  Next(Range);
  Range.Expand();

  TErrorInfo* E = TErrorInfo::Create(eiArithmetic, Range);
  EXPECT_EQ(E->ErrorType, eiArithmetic);
  EXPECT_EQ(E->Start, S.At(4));
  EXPECT_EQ(E->Length, 6u);
  EXPECT_EQ(E->Line, 1u);
  EXPECT_EQ(E->LineStart, S.At(2));
  EXPECT_EQ(E->Info, nullptr);
  E->Free();

  E = TErrorInfo::Create(eiLostLocal, A);
  EXPECT_EQ(E->Start, S.At(4));
  EXPECT_EQ(E->Length, 1u);
  EXPECT_EQ(E->Line, 1u);
  EXPECT_EQ(E->LineStart, S.At(2));
  E->Free();

  E = TErrorInfo::Create(eiLostLocal);
  EXPECT_EQ(E->Start, S.At(8));
  EXPECT_EQ(E->Length, 2u);
  EXPECT_EQ(E->Line, 1u);
  EXPECT_EQ(E->Info, nullptr);
  E->Free();
}

TEST(Report, OneRecordPerToken) {
  Scanning S("a b");
  TErrorInfo* First = TErrorInfo::Create(eiExitWhen);
  EXPECT_FALSE(CurrentToken.Error);
  EXPECT_TRUE(First->Report());
  EXPECT_TRUE(CurrentToken.Error);
  // The second one on the same token is freed (the sanitizer build checks it).
  TErrorInfo* Second = TErrorInfo::Create(eiLostLocal);
  Second->Info = StrNew(S.At(0), S.At(1));
  EXPECT_FALSE(Second->Report());
  EXPECT_EQ(ListOf(S.Root), (std::vector<TErrorInfo*>{First}));
  EXPECT_EQ(First->Next, nullptr);
  EXPECT_EQ(First->Prev, nullptr);

  Next();
  EXPECT_FALSE(CurrentToken.Error);
  std::vector<TErrorInfo*> More = ReportOnEach(2);
  EXPECT_EQ(ListOf(S.Root), (std::vector<TErrorInfo*>{First, More[0], More[1]}));
}

// The list is that of the document whose text holds the record's position,
// also when a directive has switched the current token to another text.
TEST(Report, GoesToTheDocumentThatHoldsItsPosition) {
  Scanning S("a\n//! d\n");
  TRangeInfo Range;
  Range.Create();
  Next();
  Next();
  TDocumentInfo* Child = CurrentToken.Document;
  ASSERT_EQ(Child->Owner, S.Root);
  TErrorInfo* E = TErrorInfo::Create(eiConvertType, Range);
  EXPECT_TRUE(E->Report());
  EXPECT_TRUE(CurrentToken.Error);  // still one diagnostic per current token
  EXPECT_EQ(Child->Errors, nullptr);
  EXPECT_EQ(ListOf(S.Root), (std::vector<TErrorInfo*>{E}));
  EXPECT_EQ(E->Start, S.At(0));
  // At a token of the child: the child's list.
  TTokenInfo InChild = CurrentToken;
  Next();
  Expected(ttIdentifier);
  ASSERT_NE(Child->Errors, nullptr);
  TErrorInfo* AtComma = Child->Errors;
  EXPECT_EQ(ToDiag(AtComma),
            (Diag{eiExpectedToken, 1, 6, 1, "Expected 'identifier', but found 'comma'"}));
  // And back: a token of the child kept while the scan returns to the root.
  S.SkipTo(S.Root);
  TErrorInfo* F = TErrorInfo::Create(eiLostLocal, InChild);
  EXPECT_TRUE(F->Report());
  EXPECT_EQ(ListOf(Child), (std::vector<TErrorInfo*>{AtComma, F}));
  EXPECT_EQ(ListOf(S.Root), (std::vector<TErrorInfo*>{E}));
}

TEST(Report, OnALineBreakMarksTheEndOfTheLine) {
  Scanning S("ab  \r\nc");
  Next();
  ASSERT_EQ(CurrentToken.Token, ttLine);
  TErrorInfo::Create(eiExitWhen)->Report();
  EXPECT_EQ(Diagnostics(S.Root),
            (std::vector<Diag>{{eiExitWhen, 1, 5, 0, "'exitwhen' without a loop"}}));
}

TEST(Pull, KeepsTheListLinked) {
  struct {
    std::vector<int> Pulled;     // indexes into the four records, in order
    std::vector<int> Remaining;
  } const Cases[] = {
      {{0}, {1, 2, 3}},
      {{3}, {0, 1, 2}},
      {{1}, {0, 2, 3}},
      {{2, 1}, {0, 3}},
      {{0, 3}, {1, 2}},
      {{0, 1, 2, 3}, {}},
      {{3, 2, 1, 0}, {}},
  };
  for (const auto& C : Cases) {
    Scanning S("a b c d e");
    std::vector<TErrorInfo*> Records = ReportOnEach(4);
    for (int I : C.Pulled) Records[I]->Pull();
    std::vector<TErrorInfo*> Expected;
    for (int I : C.Remaining) Expected.push_back(Records[I]);
    EXPECT_EQ(ListOf(S.Root), Expected);
    if (Expected.empty()) {
      EXPECT_EQ(S.Root->Errors, nullptr);
      EXPECT_EQ(S.Root->LastError, nullptr);
    } else {
      EXPECT_EQ(Expected.front()->Prev, nullptr);
      EXPECT_EQ(Expected.back()->Next, nullptr);
    }
    // Adding after pulling appends at the new tail.
    TErrorInfo* Added = TErrorInfo::Create(eiExitWhen);
    Added->Report();
    Expected.push_back(Added);
    EXPECT_EQ(ListOf(S.Root), Expected);
  }
}

TEST(Pull, FromItsOwnDocumentWhereverTheScanIs) {
  Scanning S("a b c\n//! d\n");
  std::vector<TErrorInfo*> Records = ReportOnEach(3);
  while (CurrentToken.Document == S.Root) Next();
  Records[2]->Pull();
  Records[0]->Pull();
  EXPECT_EQ(ListOf(S.Root), (std::vector<TErrorInfo*>{Records[1]}));
}

// Info is owned and InfoPointer borrowed: freeing a string literal or leaking
// the copy would show in the sanitizer build.
TEST(ErrorRecord, FreeReleasesOnlyTheOwnedText) {
  Scanning S("abc");
  TErrorInfo* E = TErrorInfo::Create(eiRedeclared);
  E->Info = CurrentToken.StrNew();
  E->InfoPointer = "variable";
  E->Free();
}

TEST(GenerateChildErrors, OneMarkerPerChildWithErrorsNewestFirst) {
  Scanning S("~\n//! a\n//! b\n  //! c\nx");
  std::vector<TDocumentInfo*> Children;
  bool ErrorBefore = false;
  while (CurrentToken.Token != ttEnd) {
    TDocumentInfo* D = CurrentToken.Document;
    if (D != S.Root && (Children.empty() || Children.back() != D)) {
      Children.push_back(D);
      if (Children.size() != 2) Unexpected();  // the middle child stays clean
    }
    Next();
  }
  ASSERT_EQ(Children.size(), 3u);
  Unexpected();
  ErrorBefore = CurrentToken.Error;
  std::vector<TErrorInfo*> Before = ListOf(S.Root);
  ASSERT_EQ(Before.size(), 2u);

  S.Root->GenerateChildErrors();
  EXPECT_EQ(CurrentToken.Error, ErrorBefore);
  std::vector<TErrorInfo*> After = ListOf(S.Root);
  ASSERT_EQ(After.size(), 4u);
  EXPECT_EQ(After[0], Before[0]);
  EXPECT_EQ(After[1], Before[1]);
  const TDocumentInfo* Expected[] = {Children[2], Children[0]};
  for (int I = 0; I < 2; ++I) {
    const TErrorInfo* Marker = After[2 + I];
    const TDocumentInfo* Child = Expected[I];
    EXPECT_EQ(Marker->ErrorType, eiChildErrors);
    EXPECT_EQ(Marker->Child, Child);
    EXPECT_EQ(Marker->Start, Child->Start);
    EXPECT_EQ(Marker->Length, uint32_t(Child->Stop - Child->Start));
    EXPECT_EQ(Marker->Line, Child->Line);
    EXPECT_EQ(Marker->LineStart, Child->LineStart);
    EXPECT_EQ(Marker->Info, nullptr);
  }
  EXPECT_EQ(Diagnostics(S.Root),
            (std::vector<Diag>{{eiInvalidChars, 1, 1, 1, "Invalid character '~'"},
                               {eiUnexpectedToken, 5, 2, 0, "Unexpected 'end'"},
                               {eiChildErrors, 4, 3, 5, "Some command has errors"},
                               {eiChildErrors, 2, 1, 5, "Some command has errors"}}));
  // The children's own lists are untouched.
  EXPECT_EQ(ListOf(Children[0]).size(), 1u);
  EXPECT_EQ(ListOf(Children[1]).size(), 0u);
  EXPECT_EQ(ListOf(Children[2]).size(), 1u);
}

// Children made by hand, since the fixed child text opens none: a child is
// marked in its owner's list only, and only if it had errors when its owner
// was visited.
TEST(GenerateChildErrors, WalksDownTheTree) {
  Scanning S("x");
  auto MakeChild = [](TDocumentInfo* Owner, const char* Name) {
    auto* Child = new TDocumentInfo;
    Child->Name = Name;
    Child->Owner = Owner;
    Child->Next = Owner->Children;
    Owner->Children = Child;
    return Child;
  };
  TDocumentInfo* A = MakeChild(S.Root, "A");
  TDocumentInfo* B = MakeChild(A, "B");
  TDocumentInfo* C = MakeChild(B, "C");
  TDocumentInfo* D = MakeChild(S.Root, "D");
  // One error in C, one in D, reported while the current token is in each.
  for (TDocumentInfo* Target : {C, D}) {
    CurrentToken.Document = Target;
    CurrentToken.Error = false;
    TErrorInfo::Create(eiExitWhen)->Report();
  }
  CurrentToken.Document = S.Root;

  S.Root->GenerateChildErrors();
  auto Names = [](const TDocumentInfo* Document) {
    std::vector<std::string> Result;
    for (const TErrorInfo* E = Document->Errors; E; E = E->Next) Result.push_back(E->ToString());
    return Result;
  };
  EXPECT_EQ(Names(S.Root), (std::vector<std::string>{"D has errors"}));
  EXPECT_EQ(Names(A), (std::vector<std::string>{}));
  EXPECT_EQ(Names(B), (std::vector<std::string>{"C has errors"}));
  EXPECT_EQ(ListOf(C).size(), 1u);
}

// Freeing the root frees every child with its text and records, never the
// root's own text (the sanitizer build reports leaks and bad frees).
TEST(DocumentTree, FreeReleasesEverything) {
  const size_t Size = 64;
  char* Text = new char[Size];
  std::strcpy(Text, "~\n//! a\n\"\\q\"\n//! b\n$");
  Init();
  TDocumentInfo* Root = Parse(Text);
  while (CurrentToken.Token != ttEnd) {
    if (CurrentToken.Document != Root) Expected(ttComma);  // identifiers keep their text in Info
    Next();
  }
  Root->GenerateChildErrors();
  EXPECT_EQ(ListOf(Root).size(), 5u);
  Root->Free();
  EXPECT_STREQ(Text, "~\n//! a\n\"\\q\"\n//! b\n$");
  delete[] Text;
}

// ---- Children handed over as they finish -----------------------------------

// What ChildFinished was given: each child's directive line and records as
// they were when it came, whether it came out of the tree, and how many
// children were still in the tree then.
struct THandedOver {
  uint32_t Line;
  std::vector<Diag> Records;
  bool Detached;
  int StillInTree;
};
void TakeChild(void* User, TDocumentInfo* Child) {
  auto& HandedOver = *static_cast<std::vector<THandedOver>*>(User);
  bool InTree = false;
  int StillInTree = 0;
  for (const TDocumentInfo* C = Child->Owner->Children; C; C = C->Next, ++StillInTree)
    InTree |= C == Child;
  HandedOver.push_back({Child->Line, Diagnostics(Child), !InTree && !Child->Next, StillInTree});
  Child->Free();
}

// A directive in each place a statement or declaration can be, and some whose
// statement reports into the child after the scanner has left it: every child
// comes as soon as it is finished, with the records the whole tree gives it,
// and the root keeps its other records but marks no child.
TEST(HandOverChildren, EachChildComesFinishedInTextOrder) {
  const std::string Script =
      "globals\n"
      "  integer Test = 0\n"
      "endglobals\n"
      "//! top\n"
      "function f takes nothing returns integer\n"
      "  local integer i = ~//! inside a statement\n"
      "  //! in a body\n"
      "  if true then\n"
      "    //! in a block\n"
      "  endif\n"
      "  return ~//! after return\n"
      "endfunction\n"
      "globals\n"
      "//! in globals\n"
      "endglobals\n"
      "//! last";
  std::vector<THandedOver> Whole;
  std::vector<Diag> RootRecords;
  WithCheckedScript(Script, [&](TDocumentInfo* Root, TDocument*) {
    for (const TDocumentInfo* Child : Root->ChildrenInTextOrder())
      Whole.push_back({Child->Line, Diagnostics(Child), true, 0});
    for (const Diag& D : Diagnostics(Root))
      if (D.Kind != eiChildErrors) RootRecords.push_back(D);
  });
  ASSERT_EQ(Whole.size(), 7u);

  std::vector<THandedOver> HandedOver;
  ChildFinished = TakeChild;
  ChildFinishedUser = &HandedOver;
  WithCheckedScript(Script, [&](TDocumentInfo* Root, TDocument*) {
    EXPECT_EQ(Root->Children, nullptr);
    EXPECT_EQ(Diagnostics(Root), RootRecords);
  });
  ChildFinished = nullptr;
  ChildFinishedUser = nullptr;
  ASSERT_EQ(HandedOver.size(), Whole.size());
  for (size_t I = 0; I < Whole.size(); ++I) {
    EXPECT_EQ(HandedOver[I].Line, Whole[I].Line);
    EXPECT_EQ(HandedOver[I].Records, Whole[I].Records) << "directive on line " << Whole[I].Line + 1;
    EXPECT_TRUE(HandedOver[I].Detached);
    EXPECT_LE(HandedOver[I].StillInTree, 1);  // the one open, if any: none wait long
  }
}

// A record that a later "return" may take back keeps its child, and the
// children after it, until it is gone.
TEST(HandOverChildren, AWithdrawableRecordKeepsItsChild) {
  std::vector<THandedOver> HandedOver;
  ChildFinished = TakeChild;
  ChildFinishedUser = &HandedOver;
  {
    Scanning S("//! a\n//! b\n");
    TErrorInfo* InFirst = nullptr;
    for (; CurrentToken.Token != ttEnd; Next())
      if (!InFirst && CurrentToken.Document != S.Root) {
        Unexpected();
        InFirst = CurrentToken.Document->Errors;
      }
    ASSERT_NE(InFirst, nullptr);
    HandOverChildren(InFirst);
    EXPECT_TRUE(HandedOver.empty());
    HandOverChildren(nullptr);
    ASSERT_EQ(HandedOver.size(), 2u);
    EXPECT_EQ(HandedOver[0].Line, 0u);
    EXPECT_EQ(HandedOver[0].Records.size(), 1u);
    EXPECT_EQ(HandedOver[1].Line, 1u);
    EXPECT_EQ(S.Root->Children, nullptr);
  }
  ChildFinished = nullptr;
  ChildFinishedUser = nullptr;
}

}  // namespace
}  // namespace torvane::test
