// Scripts with very many names that share one byte sum, and long extends
// chains: each is checked whole and must give exactly the expected
// diagnostics. (They would take minutes if lookups grew with the number of
// names in a bucket, or type checks with the length of a chain.)
#include <string>

#include "TestUtil.h"

namespace torvane::test {
namespace {

// The N-th of a family of names of nine bytes with one byte sum: "x" and four
// pairs of letters that add up to 'a' + 'z'.
std::string OneSumName(int N) {
  std::string Name = "x";
  for (int Pair = 0; Pair < 4; ++Pair, N /= 26) {
    char C = char('a' + N % 26);
    Name += C;
    Name += char('a' + 'z' - C);
  }
  return Name;
}

std::string Quoted(const std::string& Name) { return std::string("'").append(Name).append("'"); }

TEST(Scale, OneSumNamesAreAllFoundByTheirOwnSpelling) {
  ASSERT_EQ(HashString(OneSumName(0).c_str()), HashString(OneSumName(199999).c_str()));
  ASSERT_NE(OneSumName(0), OneSumName(199999));
  const int Count = 200000;
  std::string Script = "globals\n";
  for (int N = 0; N < Count; ++N) Script += "integer " + OneSumName(N) + "\n";
  Script += "real " + OneSumName(0) + "\n";  // line Count + 2
  Script += "endglobals\nfunction f takes nothing returns nothing\n";
  for (int N : {0, Count / 2, Count - 1, Count}) Script += "set " + OneSumName(N) + " = 1\n";
  Script += "endfunction\n";
  const uint32_t Last = uint32_t(Count) + 8;  // the line that sets the name never declared
  EXPECT_EQ(CheckScript(Script),
            (std::vector<Diag>{
                {eiRedeclared, uint32_t(Count) + 2, 6, 9,
                 Quoted(OneSumName(0)) + " has already been declared as a variable"},
                {eiUndeclaredIdentifier, Last, 5, 9,
                 "Undeclared identifier " + Quoted(OneSumName(Count))},
            }));
}

TEST(Scale, OneSumFunctionsEachCallingTheOneBefore) {
  const int Count = 50000;
  std::string Script;
  for (int N = 0; N < Count; ++N) {
    Script += "function " + OneSumName(N) + " takes integer i returns nothing\n";
    if (N > 0) Script += "call " + OneSumName(N - 1) + "(i)\n";
    Script += "endfunction\n";
  }
  Script += "function " + OneSumName(Count / 2) + " takes nothing returns nothing\nendfunction\n";
  const uint32_t Line = 3 * uint32_t(Count);  // every function but the first has three lines
  EXPECT_EQ(CheckScript(Script),
            (std::vector<Diag>{
                {eiRedeclared, Line, 10, 9,
                 Quoted(OneSumName(Count / 2)) + " has already been declared as a function"},
            }));
}

TEST(Scale, LongExtendsChainConvertsUpwardsOnly) {
  // t0 extends handle, t1 extends t0, ...; s extends itself.
  const int Count = 50000;
  std::string Script;
  for (int N = 0; N < Count; ++N) {
    Script.append("type t").append(std::to_string(N)).append(" extends ");
    if (N)
      Script.append("t").append(std::to_string(N - 1));
    else
      Script.append("handle");
    Script.append("\n");
  }
  Script += "type s extends s\n";
  const std::string Last = std::string("t") + std::to_string(Count - 1);
  const std::string Middle = std::string("t") + std::to_string(Count / 2);
  Script += "function f takes " + Last + " a, " + Middle + " m, s x returns nothing\n";
  const std::string Locals[][2] = {
      {"handle", "a"}, {"t0", "a"}, {Middle, "a"}, {Last, "a"},  // upwards: no report
      {Last, "m"},                                               // downwards
      {"t1", "m"},                                               // upwards again
      {"s", "x"},   {"handle", "x"},                             // s has no base but itself
      {"s", "null"}, {Last, "null"},
  };
  for (const auto& L : Locals) Script += "local " + L[0] + " v" + " = " + L[1] + "\n";
  Script += "endfunction\n";
  const uint32_t First = uint32_t(Count) + 3;  // line of the first local
  // Every local is named v: from the second on each is also a redeclaration,
  // reported on the name, while conversions are reported on the value.
  std::vector<Diag> Expected;
  for (uint32_t I = 1; I < std::size(Locals); ++I)
    Expected.push_back({eiRedeclared, First + I, uint32_t(Locals[I][0].size()) + 8, 1,
                        "'v' has already been declared as a variable"});
  auto At = [&](uint32_t I) { return uint32_t(Locals[I][0].size()) + 12; };
  Expected.insert(Expected.begin() + 4,
                  {eiConvertType, First + 4, At(4), 1,
                   "Unable to convert type " + Quoted(Middle) + " to type " + Quoted(Last)});
  Expected.insert(Expected.begin() + 8,
                  {eiConvertType, First + 7, At(7), 1, "Unable to convert type 's' to type 'handle'"});
  Expected.insert(Expected.begin() + 10,
                  {eiConvertType, First + 8, At(8), 4, "Unable to convert type 'null' to type 's'"});
  EXPECT_EQ(CheckScript(Script), Expected);
}

}  // namespace
}  // namespace torvane::test
