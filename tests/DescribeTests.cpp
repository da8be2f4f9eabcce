// Declarations as JASS, the comments above them, the documentation blocks
// of annotated scripts, and which declared types fit where.
#include "Describe.h"
#include "TestUtil.h"

namespace torvane::test {
namespace {

// The index of one script checked alone.
struct TOneIndex {
  std::string Text;
  TIndex Index;
  explicit TOneIndex(std::string Script) : Text(std::move(Script)) { CheckIndexed(Index, {Text}); }
  uint32_t Named(const std::string& Name) const {
    for (uint32_t Id = 0; Id < Index.EndDeclaration(); ++Id)
      if (Index.Declaration(Id).Name == Name) return Id;
    ADD_FAILURE() << "no declaration " << Name;
    return 0;
  }
};

const char* const Script =
    "type agent extends handle\n"
    "// Makes a thing.\n"
    "//   Indented, kept.\n"
    "constant native CreateThing takes integer id, real x returns agent\n"
    "native Tick takes nothing returns nothing\n"
    "globals\n"
    "    // The most there can be.\n"
    "    constant integer MAX = 'A' + 12 // not this\n"
    "    constant string NAME = \"a // b\"\n"
    "    integer array counts\n"
    "    undeclared u\n"
    "    real rate = 1.5 * 2 // per second\n"
    "endglobals\n"
    "//! not documentation\n"
    "function Helper takes integer n, agent a returns integer\n"
    "    local agent b\n"
    "    return n\n"
    "endfunction\n";

TEST(Describe, DeclarationsAsJass) {
  TOneIndex I(Script);
  const std::pair<const char*, const char*> Cases[] = {
      {"agent", "type agent extends handle"},
      {"CreateThing", "constant native CreateThing takes integer id, real x returns agent"},
      {"Tick", "native Tick takes nothing returns nothing"},
      {"MAX", "constant integer MAX = 'A' + 12"},
      {"NAME", "constant string NAME = \"a // b\""},
      {"counts", "integer array counts"},
      {"rate", "real rate = 1.5 * 2"},
      {"u", "? u"},
      {"Helper", "function Helper takes integer n, agent a returns integer"},
      {"a", "agent a"},
      {"b", "local agent b"},
  };
  for (const auto& [Name, Text] : Cases) EXPECT_EQ(DeclarationText(I.Index, I.Named(Name)), Text);
}

TEST(Describe, TheCommentLinesRightAboveADeclaration) {
  TOneIndex I(Script);
  auto Above = [&](const char* Name) {
    return CommentAbove(I.Text, I.Index.Declaration(I.Named(Name)).Whole.Start);
  };
  EXPECT_EQ(Above("CreateThing"), "Makes a thing.\n  Indented, kept.");
  EXPECT_EQ(Above("MAX"), "The most there can be.");
  EXPECT_EQ(Above("NAME"), "");
  EXPECT_EQ(Above("Helper"), "");  // a directive is no comment
  EXPECT_EQ(Above("agent"), "");
  // Not the first thing on its line: a parameter.
  EXPECT_EQ(CommentAbove(I.Text, I.Index.Declaration(I.Named("a")).Whole.Start), "");
  // An indented declaration on the text's first line has no line above.
  EXPECT_EQ(DocumentationAbove("    native N takes nothing returns nothing\n", 11), "");
}

// The standard files set a row of "=" above each function, under the
// comment of the group of functions before; some scripts write "///".
TEST(Describe, RowsOfMarksAndThirdSlashesAreNoComment) {
  struct Case {
    const char* Comment;
    const char* Expected;
    int FirstLine;  // of the run, where CommentAboveStart is; -1: no run
  };
  const Case Cases[] = {
      {"//=========\n// Runs the trigger's actions.\n//\n", "Runs the trigger's actions.", 1},
      {"//*****\n//*\n//*  Debugging Functions\n//*\n//*****\n\n//=========\n", "", -1},
      {"// Group\n//---------\n// The function.\n//   Indented.\n", "The function.\n  Indented.", 2},
      {"/// Three slashes.\n///\n///Still.\n", "Three slashes.\n\nStill.", 0},
      {"// \xE4\xB8\xAD\xE6\x96\x87\n", "\xE4\xB8\xAD\xE6\x96\x87", 0},  // no letter of ASCII, and no mark
  };
  for (const Case& C : Cases) {
    TOneIndex I(std::string(C.Comment) + "function F takes nothing returns nothing\nendfunction\n");
    const uint32_t Start = I.Index.Declaration(I.Named("F")).Whole.Start;
    EXPECT_EQ(CommentAbove(I.Text, Start), C.Expected) << C.Comment;
    size_t First = 0;
    for (int Line = 0; Line < C.FirstLine; ++Line) First = I.Text.find('\n', First) + 1;
    EXPECT_EQ(CommentAboveStart(I.Text, Start), C.FirstLine < 0 ? Start : First) << C.Comment;
  }
}

TEST(Describe, DocumentationBlocksOfAnAnnotatedScript) {
  const std::string Annotated =
      "/**\n"
      " * Creates a unit.\n"
      " * @param id the owner\n"
      " * @param x\n"
      " * @async\n"
      " */\n"
      "native CreateUnit takes player id, real x returns unit\n"
      "globals\n"
      "/** The largest. */\n"
      "    constant integer array LIMITS\n"
      "endglobals\n"
      "/** Nothing follows. */\n";
  std::vector<TDocumentationBlock> Blocks = DocumentationBlocks(Annotated);
  ASSERT_EQ(Blocks.size(), 2u);
  EXPECT_EQ(Blocks[0].Name, "CreateUnit");
  EXPECT_EQ(Blocks[0].Markdown, "Creates a unit.\n\n- `id` the owner\n- `x`\n\n@async");
  EXPECT_EQ(Blocks[1].Name, "LIMITS");
  EXPECT_EQ(Blocks[1].Markdown, "The largest.");
}

TEST(Describe, TypesFitAlongTheirChains) {
  TOneIndex I("type widget extends handle\ntype unit extends widget\ntype loop1 extends loop2\n"
              "type loop2 extends loop1\n");
  TTypeTree Types(I.Index);
  EXPECT_TRUE(Types.Fits("unit", "widget"));
  EXPECT_TRUE(Types.Fits("unit", "handle"));
  EXPECT_FALSE(Types.Fits("widget", "unit"));
  EXPECT_TRUE(Types.Fits("integer", "real"));
  EXPECT_FALSE(Types.Fits("real", "integer"));
  EXPECT_TRUE(Types.Fits("", "unit"));
  EXPECT_FALSE(Types.Fits("loop1", "unit"));  // a cycle ends
}

}  // namespace
}  // namespace torvane::test
