// Deeply nested expressions: parsed normally up to the limit, then cut off
// with one diagnostic instead of exhausting the stack.
#include <string>
#include <vector>

#include "Expressions.h"
#include "TestUtil.h"

namespace torvane::test {
namespace {

// "local integer x = " and its like are 18 characters: the value starts in
// column 19 of line 3. Line 4 holds an unrelated error.
std::string Script(const std::string& Local) {
  return "function g takes integer v returns integer\nreturn v\nendfunction\n"
         "function f takes nothing returns nothing\n"
         "local integer array a\n" +
         Local +
         "\n"
         "local integer late = 1.5\n"
         "endfunction\n";
}

const Diag LateError = {eiConvertType, 7, 22, 3,
                        "Unable to convert type 'real constant' to type 'integer'"};

// Each form nests Depth levels around one innermost factor, so it needs
// Depth + 1 active factors.
struct Form {
  const char* Name;
  std::string Open;
  std::string Inner;
  std::string Close;
  std::string Prefix;       // 18 characters
  uint32_t OpenerLength;    // of the first token of Open
};

const std::vector<Form> Forms = {
    {"parentheses", "(", "1", ")", "local integer x = ", 1},
    {"not", "not ", "true", "", "local boolean x = ", 3},
    {"sign", "- ", "1", "", "local integer x = ", 1},
    {"index", "a[", "0", "]", "local integer x = ", 1},
    {"argument", "g(", "0", ")", "local integer x = ", 1},
};

std::string Nested(const Form& F, size_t Depth) {
  return F.Prefix + Repeat(F.Open, Depth) + F.Inner + Repeat(F.Close, Depth);
}

uint32_t TooDeepColumn(const Form& F, size_t Openers) {
  return uint32_t(F.Prefix.size() + F.Open.size() * Openers + 1);
}

TEST(Nesting, UpToTheLimitParsesNormally) {
  for (const Form& F : Forms) {
    SCOPED_TRACE(F.Name);
    EXPECT_EQ(CheckScript(Script(Nested(F, MaxNestingDepth - 1))), std::vector<Diag>{LateError});
    EXPECT_EQ(ExpressionDepth, 0);
  }
}

TEST(Nesting, OneLevelPastTheLimitCutsOffTheInnermostFactor) {
  for (const Form& F : Forms) {
    SCOPED_TRACE(F.Name);
    Diag TooDeep = {eiNestingTooDeep, 6, TooDeepColumn(F, MaxNestingDepth),
                    uint32_t(F.Inner.size()), "Nesting too deep"};
    EXPECT_EQ(CheckScript(Script(Nested(F, MaxNestingDepth))),
              (std::vector<Diag>{TooDeep, LateError}));
    EXPECT_EQ(ExpressionDepth, 0);
  }
}

TEST(Nesting, FarPastTheLimitReportsOnceAndGoesOn) {
  for (const Form& F : Forms) {
    SCOPED_TRACE(F.Name);
    // The opener at depth MaxNestingDepth + 1 is reported; everything inside
    // it is skipped.
    Diag TooDeep = {eiNestingTooDeep, 6, TooDeepColumn(F, MaxNestingDepth), F.OpenerLength,
                    "Nesting too deep"};
    EXPECT_EQ(CheckScript(Script(Nested(F, 100000))), (std::vector<Diag>{TooDeep, LateError}));
    EXPECT_EQ(ExpressionDepth, 0);
  }
}

TEST(Nesting, MillionParentheses) {
  const size_t Depth = 1000000;
  Diag TooDeep = {eiNestingTooDeep, 6, 19 + MaxNestingDepth, 1, "Nesting too deep"};
  EXPECT_EQ(CheckScript(Script("local integer x = " + Repeat("(", Depth) + "1" + Repeat(")", Depth))),
            (std::vector<Diag>{TooDeep, LateError}));
  EXPECT_EQ(ExpressionDepth, 0);

  // Unclosed: the skip stops at the line end, which then misses a ")".
  Diag Unclosed = {eiExpectedToken, 6, uint32_t(19 + Depth + 1), 0,
                   "Expected 'closing parenthesis', but found 'newline'"};
  EXPECT_EQ(CheckScript(Script("local integer x = " + Repeat("(", Depth) + "1")),
            (std::vector<Diag>{TooDeep, Unclosed, LateError}));
  EXPECT_EQ(ExpressionDepth, 0);
}

TEST(Nesting, ThousandParenthesesInAGlobal) {
  std::string Value = Repeat("(", 1000) + "1" + Repeat(")", 1000);
  EXPECT_EQ(CheckScript("globals\ninteger x = " + Value + "\nendglobals\n"), std::vector<Diag>{});
  EXPECT_EQ(ExpressionDepth, 0);
}

}  // namespace
}  // namespace torvane::test
