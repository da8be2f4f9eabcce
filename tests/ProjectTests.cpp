// The project file and what the front ends decide from it: the JSON reader
// with the place of each fault, the fields of torvane.json, path patterns,
// the search for a project's files, and a script's dialect.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "Dialect.h"
#include "Glob.h"
#include "JsonReader.h"
#include "Project.h"

namespace torvane {
namespace {

namespace fs = std::filesystem;

// A value written back compactly, numbers as written, with each value's
// offset after '@' where it is not 0.
std::string Shown(const TJsonValue& Value) {
  std::string Out;
  switch (Value.Kind) {
    case TJsonValue::Null: Out = "null"; break;
    case TJsonValue::Boolean: Out = Value.True ? "true" : "false"; break;
    case TJsonValue::Number: Out = Value.Text; break;
    case TJsonValue::String: Out = "\"" + Value.Text + "\""; break;
    case TJsonValue::Array:
      Out = "[";
      for (const TJsonValue& Item : Value.Items) Out += (Out.size() > 1 ? "," : "") + Shown(Item);
      Out += "]";
      break;
    case TJsonValue::Object:
      Out = "{";
      for (const TJsonMember& Member : Value.Members)
        Out += (Out.size() > 1 ? "," : "") + Member.Name + ":" + Shown(Member.Value);
      Out += "}";
      break;
  }
  return Value.Offset ? Out + "@" + std::to_string(Value.Offset) : Out;
}

TEST(JsonReader, ValuesAndWhereEachFaultIs) {
  struct Case {
    std::string Text;
    std::string Want;  // the value shown, or "OFFSET: MESSAGE"
  };
  const Case Cases[] = {
      {"{}", "{}"},
      {"\xEF\xBB\xBF {\"a\": [1, -2.5e+3, true, null]}",
       "{a:[1@11,-2.5e+3@14,true@23,null@29]@10}@4"},
      {"\"\\u00e9\\ud83d\\ude00\\n\\/\"", "\"\xC3\xA9\xF0\x9F\x98\x80\n/\""},
      {"[\"\xE2\x82\xAC\"]", "[\"\xE2\x82\xAC\"@1]"},
      {"", "0: Expected a value, but found the end of the file"},
      {"{\"a\": 1,}", "8: Expected a field name in double quotes, but found '}'"},
      {"{\"a\" 1}", "5: Expected ':' after the field name, but found '1'"},
      {"[1 2]", "3: Expected ',' or ']' after the item, but found '2'"},
      {"{\"a\": 1 \"b\": 2}", "8: Expected ',' or '}' after the field, but found '\"'"},
      {"{} {}", "3: Expected the end of the file after the value, but found '{'"},
      {"// note\n{}", "0: Expected a value, but found a comment: JSON has none"},
      {"[\"abc", "1: The string was not terminated"},
      {"[\"ab\ncd\"]", "1: The string was not terminated"},
      {"\"a\tb\"", "2: A control character in a string: write it as an escape"},
      {"\"\\x\"", "2: Invalid escape in a string: expected one of \\\" \\\\ \\/ \\b \\f \\n \\r \\t \\u after '\\', "
                  "but found 'x'"},
      {"\"\\u12g4\"", "5: Expected four hexadecimal digits after '\\u', but found 'g'"},
      {"\"\\ud800x\"", "1: A high surrogate without a low one after it"},
      {"\"\\udc00\"", "1: A low surrogate without a high one before it"},
      {"\"\xFF\"", "1: A byte that is not UTF-8 in a string"},
      {"[01]", "1: Invalid number"},
      {"[1.]", "1: Invalid number"},
      {"[-]", "1: Invalid number"},
      {"[tru]", "1: Expected a value, but found 't'"},
      {std::string(200, '['), "128: Arrays and objects are nested too deep"},
  };
  for (const Case& C : Cases) {
    TJsonValue Value;
    TJsonError Error;
    const std::string Got =
        ReadJson(C.Text, Value, Error) ? Shown(Value) : std::to_string(Error.Offset) + ": " + Error.Message;
    EXPECT_EQ(Got, C.Want) << testing::PrintToString(C.Text);
  }
}

std::string Native(const std::string& Path) { return fs::path(Path).make_preferred().string(); }

TEST(Project, FieldsAreReadRelativeToTheProjectFile) {
  TProject Project;
  TProjectError Error;
  ASSERT_TRUE(ParseProject("map/torvane.json",
                           "{\"$schema\": \"x\", \"dialect\": \"vjass\", \"standardFiles\": [\"std/common.j\"],\n"
                           " \"files\": [\"src/**/*.j\", \"!src/old\"], \"importPaths\": [\"../lib\", \"inc\\\\a\"]}",
                           Project, Error))
      << Error.ToString();
  EXPECT_EQ(Project.Root, "map");
  EXPECT_EQ(Project.Dialect, TDialect::VJass);
  EXPECT_EQ(Project.StandardFiles, std::vector<std::string>{Native("map/std/common.j")});
  EXPECT_EQ(Project.Files, (std::vector<std::string>{"src/**/*.j", "!src/old"}));
  EXPECT_EQ(Project.ImportPaths, (std::vector<std::string>{Native("lib"), Native("map/inc/a")}));

  ASSERT_TRUE(ParseProject("torvane.json", "{}", Project, Error));
  EXPECT_EQ(Project.Root, "");
  EXPECT_EQ(Project.Dialect, TDialect::Auto);
  EXPECT_TRUE(Project.Files.empty());
}

TEST(Project, EachFaultAtItsLineAndColumn) {
  struct Case {
    std::string Text;
    std::string Want;
  };
  const Case Cases[] = {
      {"[]", "p.json:1:1: Expected an object of settings, but found an array"},
      {"{\"dialect\": \"zinc\"}",
       "p.json:1:13: Expected \"auto\", \"jass\" or \"vjass\" for 'dialect', but found \"zinc\""},
      {"{\n  \"files\": \"src\"\n}", "p.json:2:12: Expected an array of strings for 'files', but found \"src\""},
      {"{\"files\": [\"a\", 1]}", "p.json:1:17: Expected a pattern in 'files', but found a number"},
      {"{\"files\": [\"!\"]}", "p.json:1:12: Expected a pattern in 'files', but found \"!\""},
      {"{\"importPaths\": [\"\"]}", "p.json:1:18: Expected a path in 'importPaths', but found \"\""},
      {"{\"standardFiles\": [\"a\\u0000b\"]}",
       std::string("p.json:1:20: Expected a path in 'standardFiles', but found \"a\0b\"", 64)},
      {"{\"dialect\": \"jass\",\n \"dialect\": \"vjass\"}", "p.json:2:2: 'dialect' is given twice"},
      {"{\"Files\": []}",
       "p.json:1:2: Unknown field 'Files': the fields are dialect, standardFiles, files and importPaths"},
      // Columns count characters, not bytes.
      {"{\"\xC3\xA9\xC3\xA9\": 1, x}", "p.json:1:11: Expected a field name in double quotes, but found 'x'"},
      {"{\r\n\"a\" 1}", "p.json:2:5: Expected ':' after the field name, but found '1'"},
  };
  for (const Case& C : Cases) {
    TProject Project;
    TProjectError Error;
    EXPECT_FALSE(ParseProject("p.json", C.Text, Project, Error)) << C.Text;
    EXPECT_EQ(Error.ToString(), C.Want) << testing::PrintToString(C.Text);
  }
}

TEST(Project, AFileThatCannotBeReadHasNoPosition) {
  TProject Project;
  TProjectError Error;
  EXPECT_FALSE(ReadProject("no/such/torvane.json", Project, Error));
  EXPECT_EQ(Error.Line, 0u);
  EXPECT_EQ(Error.ToString().rfind("no/such/torvane.json: ", 0), 0u) << Error.ToString();
}

TEST(Glob, Patterns) {
  struct Case {
    const char* Pattern;
    const char* Path;
    bool Matches, InFolder;
  };
  const Case Cases[] = {
      {"src/*.j", "src/a.j", true, false},
      {"src/*.j", "src/sub/a.j", false, false},
      {"src/**/*.j", "src/a.j", true, false},
      {"src/**/*.j", "src/x/y/a.j", true, false},
      {"src/**/*.j", "other/a.j", false, false},
      {"**", "a/b/c.j", true, false},
      {"src", "src/sub/a.j", false, true},
      {"src/", "src/a.j", false, true},
      {"./src\\*.j", "src/a.j", true, false},
      {"a?.j", "ab.j", true, false},
      {"a?.j", "a\xC3\xA9.j", true, false},
      {"a?.j", "a.j", false, false},
      {"*a*b", "xaybzb", true, false},
      {"*.j", ".hidden.j", false, false},
      {".*.j", ".hidden.j", true, false},
      {"**/*.j", ".git/a.j", false, false},
      {"*.J", "a.j", false, false},
  };
  for (const Case& C : Cases) {
    const TGlob Glob(C.Pattern);
    EXPECT_EQ(Glob.Matches(C.Path), C.Matches) << C.Pattern << " " << C.Path;
    EXPECT_EQ(Glob.InMatchingFolder(C.Path), C.InFolder) << C.Pattern << " " << C.Path;
  }
  EXPECT_TRUE(TGlob("*.J", true).Matches("a.j"));
  EXPECT_EQ(TGlob("src/lib/*.j").Base(), "src/lib");
  EXPECT_TRUE(TGlob("src/lib/a.j").Literal());
  EXPECT_TRUE(TGlob("src/*/a.j").CouldMatchBelow("src/x"));
  EXPECT_FALSE(TGlob("src/*/a.j").CouldMatchBelow("src/x/y"));
  EXPECT_FALSE(TGlob("src/*/a.j").CouldMatchBelow("other"));
}

class ProjectFolder : public testing::Test {
 protected:
  void SetUp() override {
    FRoot = fs::temp_directory_path() /
            ("torvane-project-" + std::string(testing::UnitTest::GetInstance()->current_test_info()->name()));
    fs::remove_all(FRoot);
    for (const char* File : {"main.j", "b.vjass", "notes.txt", "std/common.j", "src/z.j", "src/a.vj", "src/old/x.j",
                             "src/deep/y.j", ".hidden/h.j"}) {
      fs::create_directories((FRoot / File).parent_path());
      std::ofstream(FRoot / File) << "\n";
    }
  }
  void TearDown() override { fs::remove_all(FRoot); }

  // The files found, relative to the root, with '/'.
  std::vector<std::string> Found(const std::string& Json, std::vector<TProjectNote>* Notes = nullptr) {
    TProject Project;
    TProjectError Error;
    const std::string File = (FRoot / "torvane.json").string();
    EXPECT_TRUE(ParseProject(File, Json, Project, Error)) << Error.ToString();
    TProjectFiles Files = ProjectFiles(Project);
    std::vector<std::string> Relative;
    for (const std::string& Path : Files.Files) {
      Relative.push_back(fs::path(Path).lexically_relative(FRoot).generic_string());
      EXPECT_EQ(IsProjectFile(Project, Path), true) << Path;
    }
    if (Notes) *Notes = Files.Notes;
    return Relative;
  }

  fs::path FRoot;
};

TEST_F(ProjectFolder, WithoutFilesEveryScriptBelowTheRootButTheStandardOnes) {
  EXPECT_EQ(Found("{\"standardFiles\": [\"std/common.j\"]}"),
            (std::vector<std::string>{"b.vjass", "main.j", "src/a.vj", "src/deep/y.j", "src/old/x.j", "src/z.j"}));
}

TEST_F(ProjectFolder, PatternsInTheirOrderAndExclusions) {
  std::vector<TProjectNote> Notes;
  EXPECT_EQ(Found("{\"files\": [\"src/z.j\", \"src\", \"!src/old\", \"!**/y.j\", \"none/*.j\", \"main.j\"]}", &Notes),
            (std::vector<std::string>{"src/z.j", "src/a.vj", "main.j"}));
  ASSERT_EQ(Notes.size(), 1u);
  EXPECT_EQ(Notes[0].Message, "'none/*.j' in 'files' matches no file");

  // An absolute pattern, and one that leaves the root.
  EXPECT_EQ(Found("{\"files\": [\"" + (FRoot / "src").generic_string() + "/*.j\", \"../" +
                  FRoot.filename().generic_string() + "/main.j\"]}"),
            (std::vector<std::string>{"src/z.j", "main.j"}));
  // A wildcard takes scripts only, and no hidden file; a name, any file.
  EXPECT_EQ(Found("{\"files\": [\"*\", \"notes.txt\", \"!src\"]}"),
            (std::vector<std::string>{"b.vjass", "main.j", "std/common.j", "notes.txt"}));

  TProject Project;
  TProjectError Error;
  ASSERT_TRUE(ParseProject((FRoot / "torvane.json").string(), "{\"files\": [\"src/**/*.j\", \"!src/old/**\"]}",
                           Project, Error));
  EXPECT_TRUE(IsProjectFile(Project, (FRoot / "src/new/q.j").string()));
  EXPECT_FALSE(IsProjectFile(Project, (FRoot / "src/old/q.j").string()));
  EXPECT_FALSE(IsProjectFile(Project, (FRoot / "main.j").string()));
}

TEST(Dialect, ByNameAndByText) {
  struct Case {
    const char* Path;
    TDialect Setting;
    const char* Text;
    bool VJass;
  };
  const Case Cases[] = {
      {"a.vj", TDialect::Jass, "", true},
      {"a.VJASS", TDialect::Jass, "", true},
      {"a.ai", TDialect::VJass, "library L\nendlibrary", false},
      {"a.j", TDialect::VJass, "", true},
      {"a.j", TDialect::Jass, "library L\nendlibrary", false},
      {"a.j", TDialect::Auto, "function f takes nothing returns nothing\nendfunction", false},
      {"a.j", TDialect::Auto, "globals\nendglobals\n  library L requires M", true},
      {"a.j", TDialect::Auto, "private struct S", true},
      {"a.j", TDialect::Auto, "public function interface F takes nothing returns nothing", true},
      {"a.j", TDialect::Auto, "\t//!  textmacro M takes a", true},
      {"a.j", TDialect::Auto, "//! import \"x.j\"", true},
      {"a.j", TDialect::Auto, "//! inject main", false},
      {"a.j", TDialect::Auto, "// library L", false},
      {"a.j", TDialect::Auto, "local integer library", false},
      {"a.j", TDialect::Auto, "scope\n", false},
      {"a.j", TDialect::Auto, "libraryL", false},
      {"a.j", TDialect::Auto, "function interfaceX", false},
  };
  for (const Case& C : Cases) {
    const std::string_view Text = C.Text;
    EXPECT_EQ(IsVJassScript(C.Path, C.Setting, [&] { return Text; }), C.VJass)
        << C.Path << " " << int(C.Setting) << " " << testing::PrintToString(C.Text);
  }
  TDialect Dialect = TDialect::Jass;
  EXPECT_TRUE(ParseDialect("auto", Dialect));
  EXPECT_EQ(Dialect, TDialect::Auto);
  EXPECT_FALSE(ParseDialect("VJASS", Dialect));
  EXPECT_TRUE(IsScriptName("war3map.J"));
  EXPECT_FALSE(IsScriptName("war3map.ai"));
}

}  // namespace
}  // namespace torvane
