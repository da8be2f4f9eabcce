// Every diagnostic points into the text of the document whose list holds it,
// at the true line and column of its first byte.
#include <string>
#include <vector>

#include "Positions.h"
#include "TestUtil.h"

namespace torvane::test {
namespace {

struct TreeDiags {
  std::vector<Diag> Root;
  std::vector<std::vector<Diag>> Children;  // newest first, as the tree keeps them
};

TreeDiags CheckTree(const std::string& Script) {
  TreeDiags Result;
  WithCheckedScript(Script, [&](TDocumentInfo* Root, TDocument*) {
    EXPECT_EQ(positions::CheckPositions(Root), "");
    Result.Root = Diagnostics(Root);
    for (TDocumentInfo* Child = Root->Children; Child; Child = Child->Next)
      Result.Children.push_back(Diagnostics(Child));
  });
  return Result;
}

bool Has(const std::vector<Diag>& List, TErrorType Kind) {
  for (const Diag& D : List)
    if (D.Kind == Kind) return true;
  return false;
}

// A name token kept by the function-call check lies in the root; the directive
// after the invalid byte has opened a child before the check reports.
TEST(Positions, RecordOfAnEarlierRootTokenStaysInTheRoot) {
  TreeDiags T = CheckTree("function call t\x8d//! \n");
  ASSERT_EQ(T.Children.size(), 1u);
  EXPECT_EQ(T.Root, (std::vector<Diag>{
                        {eiExpectedToken, 1, 10, 4, "Expected 'identifier', but found 'call'"},
                        {eiUndeclaredIdentifier, 1, 15, 1, "Undeclared identifier 't'"},
                        {eiInvalidChars, 1, 16, 1, "Invalid character '\x8d'"},
                        {eiNoFunctionParams, 1, 15, 1, "Function calls must have a parameter list"},
                        {eiExpectedToken, 2, 1, 0, "Expected 'endfunction', but found 'end'"},
                        {eiChildErrors, 1, 17, 4, "Some command has errors"},
                    }));
  EXPECT_FALSE(Has(T.Children[0], eiNoFunctionParams));
}

// A directive after a run of invalid characters opens a child in the middle of
// its line: the invalid run leaves no token behind, so the comment counts as
// the first token of the line. A token before the run makes it a comment.
TEST(Positions, DirectiveAfterInvalidCharactersOpensAChild) {
  struct {
    const char* Script;
    size_t Children;
  } Cases[] = {
      {"function call t\x8d//! \n", 1},
      {"x ~//! y\n", 1},
      {"~ //! y\n", 1},
      {"x //! y\n", 0},
      {"function call t //! \n", 0},
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Script);
    EXPECT_EQ(CheckTree(C.Script).Children.size(), C.Children);
  }
}

// An expression that begins in the child's text and is reported after the
// child has ended: the record belongs to the child.
TEST(Positions, RangeInAChildStaysInTheChild) {
  TreeDiags T = CheckTree(
      "globals\n  integer Test = 0\nendglobals\n"
      "function f takes nothing returns nothing\n  local integer i = ~//! x\nendfunction\n");
  ASSERT_EQ(T.Children.size(), 1u);
  EXPECT_EQ(T.Root, (std::vector<Diag>{
                        {eiInvalidChars, 5, 21, 1, "Invalid character '~'"},
                        {eiChildErrors, 5, 22, 5, "Some command has errors"},
                    }));
  EXPECT_EQ(T.Children[0].back(),
            (Diag{eiConvertType, 4, 33, 1, "Unable to convert type 'real constant' to type 'integer'"}));
}

// A string literal that spans line breaks is placed at its opening quote.
TEST(Positions, StringAcrossLinesIsPlacedAtItsOpeningQuote) {
  CheckNamedCases({
      {"LF", "globals\n  integer s = \"a\nb\"\nendglobals\n",
       {{eiConvertType, 2, 15, 5, "Unable to convert type 'string constant' to type 'integer'"}}},
      {"CR LF and CR", "globals\n  integer t = \"x\r\ny\rzz\"\nendglobals\n",
       {{eiConvertType, 2, 15, 9, "Unable to convert type 'string constant' to type 'integer'"}}},
      {"the token itself, on a later line", "\n  \"a\n\n\"\n",
       {{eiUnexpectedToken, 2, 3, 5, "Unexpected 'string'"}}},
      {"after a string on the same line", "globals\n  string s = \"\n\" + 1\nendglobals\n",
       {{eiConvertType, 3, 5, 1, "Unable to convert type 'integer constant' to type 'string constant'"}}},
  });
  EXPECT_EQ(CheckTree("\n  \"a\r\n\r\n\"\n").Root.size(), 1u);
}

}  // namespace
}  // namespace torvane::test
