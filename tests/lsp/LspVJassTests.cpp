// torvane-lsp over vJass: which documents are vJass, and the workspace's
// vJass files checked as one program, open or not, each diagnostic in the
// file where its text was written.
#include <gtest/gtest.h>

#include "../cli/RunCheck.h"
#include "LspClient.h"

namespace torvane::test {
namespace {

// A diagnostic as "LINE:CHARACTER MESSAGE", from 0 as the protocol counts.
std::vector<std::string> Said(const json& Diagnostics) {
  std::vector<std::string> Result;
  for (const json& D : Diagnostics)
    Result.push_back(std::to_string(D["range"]["start"]["line"].get<int>()) + ":" +
                     std::to_string(D["range"]["start"]["character"].get<int>()) + " " +
                     D["message"].get<std::string>());
  return Result;
}

using TSaid = std::vector<std::string>;

// Two libraries, one requiring the other and using its struct's member, and
// a text macro defined in the first and run in the second.
const std::string LibraryA =
    "library A\n"
    "    //! textmacro MakeF takes NAME\n"
    "    function $NAME$ takes nothing returns nothing\n"
    "    endfunction\n"
    "    //! endtextmacro\n"
    "    struct Point\n"
    "        integer x\n"
    "    endstruct\n"
    "endlibrary\n";
const std::string LibraryB =
    "library B requires A\n"
    "    //! runtextmacro MakeF(\"Go\")\n"
    "    function UseIt takes nothing returns integer\n"
    "        local Point p = Point.create()\n"
    "        return p.x\n"
    "    endfunction\n"
    "endlibrary\n";
const std::string NotAMember = "4:17 'x' is not a member of struct 'Point'";

// A workspace folder of vJass files, with small standard files of its own,
// and a server started on it.
class TWorkspace {
 public:
  explicit TWorkspace(std::map<std::string, std::string> Files, json Options = json::object(),
                      json Capabilities = json::object()) {
    Write("common.j", "type agent extends handle\n");
    Write("Blizzard.j", "globals\nendglobals\n");
    for (const auto& [Name, Text] : Files) Write(Name, Text);
    Server.Initialize(Capabilities, {{"rootUri", FileUri(Folder.Path)}, {"initializationOptions", Options}});
  }

  void Write(const std::string& Name, const std::string& Text) {
    fs::create_directories((Folder.Path / Name).parent_path());
    std::ofstream(Folder.Path / Name, std::ios::binary) << Text;
  }
  std::string Uri(const std::string& Name) const { return FileUri(Folder.Path / Name); }
  void Open(const std::string& Name, int64_t Version = 1) {
    Server.Open(Uri(Name), ReadBytes(Folder.Path / Name), Version);
  }
  // Replaces the whole text of the open document Name.
  void Change(const std::string& Name, const std::string& Text, int64_t Version) {
    Server.Notify("textDocument/didChange", {{"textDocument", {{"uri", Uri(Name)}, {"version", Version}}},
                                             {"contentChanges", {{{"text", Text}}}}});
  }
  void Watched(const std::string& Name, int Type) {
    Server.Notify("workspace/didChangeWatchedFiles", {{"changes", {{{"uri", Uri(Name)}, {"type", Type}}}}});
  }
  TSaid Diagnostics(const std::string& Name, std::optional<int64_t> Version = std::nullopt) {
    return Said(Server.Diagnostics(Uri(Name), Version));
  }

  TScratchDir Folder;
  TLspServer Server;
};

std::string Replaced(std::string Text, const std::string& From, const std::string& To) {
  return Text.replace(Text.find(From), From.size(), To);
}

// A .vj/.vjass file is vJass and a .ai file JASS whatever the setting; a .j
// file follows it, and by default is vJass when a vJass block is at its top.
TEST(LspVJass, TheDialectOfADocument) {
  const std::string Library = "library L\n    function F takes nothing returns nothing\n    endfunction\nendlibrary\n";
  struct TCase {
    const char* Setting;
    const char* Name;
    bool VJass;
  };
  const TCase Cases[] = {
      {"auto", "a.j", true},     {"auto", "a.vj", true},      {"auto", "a.ai", false},
      {"jass", "a.j", false},    {"jass", "a.vjass", true},   {"vjass", "a.j", true},
      {"vjass", "a.ai", false},
  };
  for (const TCase& Case : Cases) {
    SCOPED_TRACE(std::string(Case.Setting) + " " + Case.Name);
    TLspServer Server;
    Server.Initialize(json::object(), {{"initializationOptions", {{"dialect", Case.Setting}}}});
    const std::string Uri = std::string("file:///tmp/torvane-lsp-dialect/") + Case.Name;
    Server.Open(Uri, Library);
    // As JASS, "library" is a mistake.
    EXPECT_EQ(Said(Server.Diagnostics(Uri, 1)).empty(), Case.VJass);
    EXPECT_EQ(Server.Stop(), 0) << Server.Errors();
  }

  // The setting changed: the document is checked again in its new dialect.
  TLspServer Server;
  Server.Initialize(json::object(), {{"initializationOptions", {{"dialect", "jass"}}}});
  const std::string Uri = "file:///tmp/torvane-lsp-dialect/b.j";
  Server.Open(Uri, Library);
  EXPECT_FALSE(Said(Server.Diagnostics(Uri, 1)).empty());
  Server.Notify("workspace/didChangeConfiguration", {{"settings", {{"torvane", {{"dialect", "vjass"}}}}}});
  EXPECT_EQ(Said(Server.Diagnostics(Uri, 1)), TSaid());
  EXPECT_EQ(Server.Stop(), 0) << Server.Errors();

  // By default a .j document becomes vJass once an edit writes a library
  // at its top level, and JASS again once it is gone.
  TLspServer Auto;
  Auto.Initialize();
  const std::string Jass = "function F takes nothing returns nothing\nendfunction\n";
  Auto.Open(Uri, Jass);
  EXPECT_EQ(Said(Auto.Diagnostics(Uri, 1)), TSaid());
  auto Edit = [&](int64_t Version, json Range, const std::string& Text) {
    Auto.Notify("textDocument/didChange", {{"textDocument", {{"uri", Uri}, {"version", Version}}},
                                           {"contentChanges", {{{"range", Range}, {"text", Text}}}}});
    return Said(Auto.Diagnostics(Uri, Version));
  };
  const json AtTheEnd = {{"start", {{"line", 2}, {"character", 0}}}, {"end", {{"line", 2}, {"character", 0}}}};
  const TSaid AsJass = Edit(2, AtTheEnd, "endlibrary\n");
  EXPECT_EQ(AsJass.size(), 1u);
  EXPECT_EQ(Edit(3, AtTheEnd, "library L\n"), TSaid());
  const json LibraryLine = {{"start", {{"line", 2}, {"character", 0}}}, {"end", {{"line", 3}, {"character", 0}}}};
  EXPECT_EQ(Edit(4, LibraryLine, ""), AsJass);
  EXPECT_EQ(Auto.Stop(), 0) << Auto.Errors();
}

// A change to library A reaches B, which requires it, open or not; requests
// in B are answered over the whole program.
TEST(LspVJass, ALibraryChangeReachesItsDependant) {
  TWorkspace Open({{"a.j", LibraryA}, {"b.j", LibraryB}});
  Open.Open("b.j");
  EXPECT_EQ(Open.Diagnostics("b.j", 1), TSaid());
  json Definition = Open.Server.Request(
      "textDocument/definition",
      {{"textDocument", {{"uri", Open.Uri("b.j")}}}, {"position", {{"line", 3}, {"character", 26}}}});
  ASSERT_TRUE(Definition.contains("result")) << Definition;
  json Where = Definition["result"].is_array() ? Definition["result"][0] : Definition["result"];
  EXPECT_EQ(Where["uri"], Open.Uri("a.j"));
  EXPECT_EQ(Where["range"]["start"], json({{"line", 5}, {"character", 11}}));

  Open.Open("a.j");
  EXPECT_EQ(Open.Diagnostics("a.j", 1), TSaid());
  Open.Change("a.j", Replaced(LibraryA, "integer x", "integer y"), 2);
  EXPECT_EQ(Open.Diagnostics("b.j", 1), TSaid{NotAMember});
  Open.Change("a.j", LibraryA, 3);
  EXPECT_EQ(Open.Diagnostics("b.j", 1), TSaid());
  // Closed, a's text is its file's again.
  Open.Change("a.j", Replaced(LibraryA, "integer x", "integer y"), 4);
  EXPECT_EQ(Open.Diagnostics("b.j", 1), TSaid{NotAMember});
  Open.Server.Notify("textDocument/didClose", {{"textDocument", {{"uri", Open.Uri("a.j")}}}});
  EXPECT_EQ(Open.Diagnostics("b.j", 1), TSaid());
  // Saved and closed, read again though no watcher told of it.
  Open.Open("a.j", 5);
  Open.Write("a.j", Replaced(LibraryA, "integer x", "integer y"));
  Open.Server.Notify("textDocument/didSave", {{"textDocument", {{"uri", Open.Uri("a.j")}}}});
  Open.Server.Notify("textDocument/didClose", {{"textDocument", {{"uri", Open.Uri("a.j")}}}});
  EXPECT_EQ(Open.Diagnostics("b.j", 1), TSaid{NotAMember});
  EXPECT_EQ(Open.Server.Stop(), 0) << Open.Server.Errors();

  // B closed: published when the client asks for the workspace's diagnostics.
  TWorkspace Closed({{"a.j", LibraryA}, {"b.j", LibraryB}}, {{"diagnostics", "workspace"}});
  Closed.Open("a.j");
  EXPECT_EQ(Closed.Diagnostics("a.j", 1), TSaid());
  Closed.Change("a.j", Replaced(LibraryA, "integer x", "integer y"), 2);
  EXPECT_EQ(Closed.Diagnostics("b.j"), TSaid{NotAMember});
  Closed.Change("a.j", LibraryA, 3);
  EXPECT_EQ(Closed.Diagnostics("b.j"), TSaid());
  EXPECT_EQ(Closed.Server.Stop(), 0) << Closed.Server.Errors();
}

// Closed files are kept as they are on disk by the client's word: changed,
// deleted, created.
TEST(LspVJass, WatchedFilesKeepTheProgramCurrent) {
  TWorkspace W({{"a.j", LibraryA}, {"b.j", LibraryB}},
               json::object(), {{"workspace", {{"didChangeWatchedFiles", {{"dynamicRegistration", true}}}}}});
  json Register =
      W.Server.WaitFor([](const json& M) { return M.value("method", "") == "client/registerCapability"; });
  json Watchers = Register["params"]["registrations"][0]["registerOptions"]["watchers"];
  EXPECT_NE(std::find(Watchers.begin(), Watchers.end(),
                      json({{"globPattern", (W.Folder.Path / "**/*.{j,vj,vjass}").string()}})),
            Watchers.end())
      << Watchers;
  W.Open("b.j");
  EXPECT_EQ(W.Diagnostics("b.j", 1), TSaid());

  W.Write("a.j", Replaced(LibraryA, "integer x", "integer y"));
  W.Watched("a.j", 2);
  EXPECT_EQ(W.Diagnostics("b.j", 1), TSaid{NotAMember});
  fs::remove(W.Folder.Path / "a.j");
  W.Watched("a.j", 3);
  const TSaid Gone = W.Diagnostics("b.j", 1);
  ASSERT_FALSE(Gone.empty());
  EXPECT_EQ(Gone[0], "0:19 Required library 'A' does not exist");
  W.Write("lib/a2.j", LibraryA);
  W.Watched("lib/a2.j", 1);
  EXPECT_EQ(W.Diagnostics("b.j", 1), TSaid());
  EXPECT_EQ(W.Server.Stop(), 0) << W.Server.Errors();
}

// torvane.diagnostics = workspace publishes the closed files' diagnostics
// from the start; back to open, they are taken back.
TEST(LspVJass, WorkspaceDiagnosticsOfClosedFiles) {
  TWorkspace W({{"a.j", LibraryA}, {"d.j", "library D requires Nothing\nendlibrary\n"}},
               {{"diagnostics", "workspace"}});
  EXPECT_EQ(W.Diagnostics("d.j"), TSaid{"0:19 Required library 'Nothing' does not exist"});
  W.Server.Notify("workspace/didChangeConfiguration", {{"settings", {{"torvane", {{"diagnostics", "open"}}}}}});
  EXPECT_EQ(W.Diagnostics("d.j"), TSaid());
  EXPECT_EQ(W.Server.Stop(), 0) << W.Server.Errors();
}

// An imported file's diagnostic lies in that file, a text macro expansion's
// in the macro's body; the file that imports or runs says it has errors, at
// the directive.
TEST(LspVJass, DiagnosticsWhereTheAuthorWroteThem) {
  const std::string WithUndefined = Replaced(LibraryA, "    endfunction\n    //! endtextmacro",
                                             "        call Undefined()\n    endfunction\n    //! endtextmacro");
  TWorkspace W({{"torvane.json", R"({"files": ["*.j", "!inc/**"]})"},
                {"a.j", WithUndefined},
                {"b.j", LibraryB},
                {"c.j", "//! import \"inc/x.j\"\n//! import \"y.j\"\n"},
                {"lib/y.j", "library Y\n    globals\n        integer Count = Nope\n    endglobals\nendlibrary\n"},
                {"inc/x.j", "library X\n    function Y takes nothing returns nothing\n        call Missing()\n"
                            "    endfunction\nendlibrary\n"}},
               {{"diagnostics", "workspace"}, {"importPaths", {"lib"}}});
  EXPECT_EQ(W.Diagnostics("a.j"), TSaid{"3:13 in textmacro MakeF: Undeclared identifier 'Undefined'"});
  EXPECT_EQ(W.Diagnostics("b.j"), TSaid{"1:4 textmacro MakeF has errors"});
  EXPECT_EQ(W.Diagnostics("c.j"), (TSaid{"0:0 inc/x.j has errors", "1:0 lib/y.j has errors"}));
  EXPECT_EQ(W.Diagnostics("inc/x.j"), TSaid{"2:13 Undeclared identifier 'Missing'"});
  // Found in a folder of torvane.importPaths.
  EXPECT_EQ(W.Diagnostics("lib/y.j"), TSaid{"2:24 Undeclared identifier 'Nope'"});
  // Open, the imported file is checked in the program that imports it.
  W.Open("inc/x.j", 5);
  EXPECT_EQ(W.Diagnostics("inc/x.j", 5), TSaid{"2:13 Undeclared identifier 'Missing'"});
  W.Change("inc/x.j", "library X\nendlibrary\n", 6);
  EXPECT_EQ(W.Diagnostics("inc/x.j", 6), TSaid());
  EXPECT_EQ(W.Diagnostics("c.j"), TSaid{"1:0 lib/y.j has errors"});
  EXPECT_EQ(W.Server.Stop(), 0) << W.Server.Errors();
}

// A program's check that fails tells each open file of it, and the next
// check is whole again.
TEST(LspVJass, AFailedCheckIsToldInEveryOpenFile) {
  setenv("TORVANE_LSP_FAIL_AT", "fail_here", 1);
  TWorkspace W({{"a.j", LibraryA}, {"b.j", LibraryB}});
  unsetenv("TORVANE_LSP_FAIL_AT");
  W.Open("a.j");
  W.Open("b.j");
  EXPECT_EQ(W.Diagnostics("b.j", 1), TSaid());
  W.Change("a.j", LibraryA + "// fail_here\n", 2);
  const TSaid Failed{"0:0 The check of this document failed: failed at TORVANE_LSP_FAIL_AT"};
  EXPECT_EQ(W.Diagnostics("a.j", 2), Failed);
  EXPECT_EQ(W.Diagnostics("b.j", 1), Failed);
  W.Change("a.j", Replaced(LibraryA, "integer x", "integer y"), 3);
  EXPECT_EQ(W.Diagnostics("a.j", 3), TSaid());
  EXPECT_EQ(W.Diagnostics("b.j", 1), TSaid{NotAMember});
  EXPECT_EQ(W.Server.Stop(), 0) << W.Server.Errors();
  EXPECT_NE(W.Server.Errors().find("the check of the vJass program failed: failed at TORVANE_LSP_FAIL_AT"),
            std::string::npos);
}

}  // namespace
}  // namespace torvane::test
