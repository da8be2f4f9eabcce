// torvane-lsp driven over its pipes by the small client of LspClient.h.
#include <gtest/gtest.h>

#include <tuple>

#include "../cli/RunCheck.h"
#include "LspClient.h"

namespace torvane::test {
namespace {

// Checks the language server from the outside, through the protocol messages it sends, the text it
// logs on standard error and its exit status. A typical test starts a fresh TLspServer,
// initializes it, opens a document from a string, waits for the diagnostics of a given version and
// ends with Stop, whose result must be 0. The published JSON is turned into Published values, so
// that whole lists can be compared in order. Edits go through Change with a rising version number,
// which tells a wait for new results from one for old results. Servers are not shared between
// tests; what the tests share are constants and the read-only fixture scripts.
const fs::path Fixtures = TORVANE_LSP_FIXTURES;
const std::string Uri = "file:///tmp/torvane-lsp-test/script.j";

// A diagnostic as the tests compare it; Code is empty for a notice that is
// not one of the checker's diagnostics.
struct Published {
  // Positions are zero-based, as in the protocol, and End is exclusive. Characters are counted in
  // the negotiated encoding, so the same mistake can have different numbers in two tests.
  int Line, Start, EndLine, End;
  std::string Code, Message;
  // In the protocol 1 is an error and 2 a warning. The default lets expected lists leave out the
  // severity of ordinary errors.
  int Severity = 1;

  bool operator==(const Published&) const = default;
};

// GoogleTest finds this by argument-dependent lookup and prints readable values, not raw bytes,
// when a comparison of Published fails.
std::ostream& operator<<(std::ostream& Out, const Published& P) {
  return Out << "{" << P.Line << ":" << P.Start << "-" << P.EndLine << ":" << P.End << " " << P.Code
             << " \"" << P.Message << "\" " << P.Severity << "}";
}

// Keeps the server's order, so comparing the result with a list also tests the order of
// publication. A missing code becomes an empty string, while the range, message and severity must
// be present. The source is checked here, which covers each test that converts its diagnostics
// this way.
std::vector<Published> ToPublished(const json& Diagnostics) {
  std::vector<Published> Result;
  for (const json& D : Diagnostics) {
    EXPECT_EQ(D["source"], "torvane");
    const json& R = D["range"];
    Result.push_back({R["start"]["line"], R["start"]["character"], R["end"]["line"],
                      R["end"]["character"], D.value("code", ""), D["message"], D["severity"]});
  }
  return Result;
}

// A notice on the first line of a document, about a standard file.
Published Notice(const std::string& Message, int Severity) {
  // The range is empty and sits at 0:0, since the problem lies in another file and has no place of
  // its own in the document.
  return {0, 0, 0, 0, "", Message, Severity};
}

// What a document with undeclared names is told when no standard files
// were named and no workspace folder is open.
const std::string NoStandardFiles =
    "Standard files not found: no workspace folder is open to look for common.j and Blizzard.j in, "
    "so the names they declare are undeclared. Set torvane.standardFiles to where they are.";

// Waits until standard error holds Text; false after the timeout.
bool Logs(TLspServer& Server, const std::string& Text) {
  // Standard error and the protocol output are separate pipes with no order between them, so the
  // log has to be polled. 2000 rounds of 10 ms give up after about 20 seconds.
  for (int I = 0; I < 2000; ++I) {
    if (Server.Errors().find(Text) != std::string::npos) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}

json Position(int Line, int Character) { return {{"line", Line}, {"character", Character}}; }

json Range(int Line, int Start, int EndLine, int End) {
  return {{"start", Position(Line, Start)}, {"end", Position(EndLine, End)}};
}

// Returns the bare result, which is null where there is nothing to show. The position must be in
// the encoding agreed at Initialize.
json Hover(TLspServer& Server, const std::string& DocumentUri, int Line, int Character) {
  return Server.Request("textDocument/hover", {{"textDocument", {{"uri", DocumentUri}}},
                                               {"position", Position(Line, Character)}})["result"];
}

// Changes is an array that the server applies in order, each range referring to the text left by
// the change before it. Version comes back with the diagnostics, so a test can wait for the check
// of exactly this edit.
void Change(TLspServer& Server, const std::string& DocumentUri, int64_t Version,
            const json& Changes) {
  Server.Notify("textDocument/didChange",
                {{"textDocument", {{"uri", DocumentUri}, {"version", Version}}},
                 {"contentChanges", Changes}});
}

TEST(LspLifecycle, NegotiatesThePositionEncoding) {
  struct Case {
    json Capabilities;
    const char* Expected;
    bool OldForm;
  };
  // UTF-8 is chosen whenever the client offers it, even when it is listed second as in the first
  // row. Otherwise the answer is UTF-16, also for a client that offers nothing. The last row uses
  // the older top-level offsetEncoding key, which takes the same choice.
  const Case Cases[] = {
      {{{"general", {{"positionEncodings", {"utf-16", "utf-8"}}}}}, "utf-8", false},
      {{{"general", {{"positionEncodings", {"utf-32", "utf-16"}}}}}, "utf-16", false},
      {json::object(), "utf-16", false},
      {{{"offsetEncoding", {"utf-8", "utf-16"}}}, "utf-8", true},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Capabilities.dump());
    // The encoding is settled once, at initialize, so each case needs a new process.
    TLspServer Server;
    json Result = Server.Initialize(C.Capabilities);
    const json& Capabilities = Result["result"]["capabilities"];
    EXPECT_EQ(Capabilities["positionEncoding"], C.Expected);
    EXPECT_EQ(Capabilities["hoverProvider"], true);
    // 2 is incremental synchronization: the client may send ranges instead of the whole text,
    // which the edit tests depend on.
    EXPECT_EQ(Capabilities["textDocumentSync"]["change"], 2);
    EXPECT_EQ(Capabilities["textDocumentSync"]["openClose"], true);
    EXPECT_EQ(Result["result"]["serverInfo"]["name"], "torvane-lsp");
    // The old key is returned only to a client that used it; the others see just positionEncoding.
    EXPECT_EQ(Result["result"].contains("offsetEncoding"), C.OldForm);
    EXPECT_EQ(Server.Stop(), 0) << Server.Errors();
  }
}

TEST(LspLifecycle, ExitStatusTellsWhetherShutdownCame) {
  {
    TLspServer Server;
    Server.Initialize();
    // An exit without a shutdown before it is an abnormal end, hence status 1.
    Server.Notify("exit", nullptr);
    ASSERT_TRUE(Server.Wait());
    EXPECT_EQ(Server.Status(), 1);
  }
  {
    TLspServer Server;
    Server.Initialize();
    Server.Request("shutdown", nullptr);
    // Closing the input stands in for exit here. As shutdown was already answered, the end still
    // counts as orderly and the status is 0.
    Server.CloseInput();
    ASSERT_TRUE(Server.Wait());
    EXPECT_EQ(Server.Status(), 0);
  }
  {
    TLspServer Server;
    // The input ends before a single message, so there was no shutdown either: status 1, with the
    // reason logged.
    Server.CloseInput();
    ASSERT_TRUE(Server.Wait());
    EXPECT_EQ(Server.Status(), 1);
    EXPECT_NE(Server.Errors().find("standard input closed"), std::string::npos);
  }
}

TEST(LspLifecycle, RequestsBeforeInitializeAndAfterShutdownAreRefused) {
  TLspServer Server;
  json Early = Server.Request("textDocument/hover", json::object());
  // -32002 is the protocol's code for a server not yet initialized. The refusal must leave the
  // server able to accept the initialize that follows.
  EXPECT_EQ(Early["error"]["code"], -32002);
  Server.Initialize();
  // A second initialize is an invalid request, -32600, and so is anything but exit after shutdown.
  // Neither refusal spoils the exit status, which is 0 below.
  EXPECT_EQ(Server.Request("initialize", {{"capabilities", json::object()}})["error"]["code"],
            -32600);
  Server.Request("shutdown", nullptr);
  EXPECT_EQ(Server.Request("textDocument/hover", json::object())["error"]["code"], -32600);
  Server.Notify("exit", nullptr);
  ASSERT_TRUE(Server.Wait());
  EXPECT_EQ(Server.Status(), 0);
}

// high.j: a string with U+00E9 and U+1F600, then a wrong argument on the same
// line; U+00E9 and U+4E2D as invalid characters; a directive on the last line.
TEST(LspDiagnostics, HighCharactersAndAChildInBothEncodings) {
  std::string Text = ReadBytes(Fixtures / "high.j");
  struct Case {
    json Capabilities;
    std::vector<Published> Expected;
  };
  const std::string Convert = "Unable to convert type 'real constant' to type 'integer'";
  const std::string Lost = "Local variable declarations must be at the start of a function";
  // The document has no file: it is checked as UTF-8, and messages quote it so.
  const std::string Invalid = "Invalid characters '\u00e9\u4e2d'";
  const Case Cases[] = {
      {json::object(),
       {{3, 14, 3, 17, "eiConvertType", Convert},
        {4, 0, 4, 5, "eiLostLocal", Lost},
        {4, 20, 4, 22, "eiInvalidChars", Invalid},
        {6, 0, 6, 9, "eiChildErrors", "Some command has errors"}}},
      {{{"general", {{"positionEncodings", {"utf-8"}}}}},
       {{3, 17, 3, 20, "eiConvertType", Convert},
        {4, 0, 4, 5, "eiLostLocal", Lost},
        {4, 20, 4, 25, "eiInvalidChars", Invalid},
        {6, 0, 6, 9, "eiChildErrors", "Some command has errors"}}},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Capabilities.dump());
    TLspServer Server;
    Server.Initialize(C.Capabilities);
    Server.Open(Uri, Text, 7);
    std::vector<Published> Got = ToPublished(Server.Diagnostics(Uri, 7));
    ASSERT_GT(Got.size(), C.Expected.size());
    EXPECT_EQ(std::vector<Published>(Got.begin(), Got.begin() + 4), C.Expected);
    // The child's own diagnostics lie on its directive and say where they are in it.
    EXPECT_EQ(Got[4], (Published{6, 0, 6, 9, "eiUnexpectedToken",
                                 "in Some command at 1:1: Unexpected 'Hello' (identifier)"}));
    for (size_t I = 4; I < Got.size(); ++I) {
      EXPECT_EQ(std::tie(Got[I].Line, Got[I].Start, Got[I].End), std::make_tuple(6, 0, 9));
      EXPECT_EQ(Got[I].Message.rfind("in Some command at ", 0), 0u) << Got[I];
    }
    EXPECT_EQ(Server.Stop(), 0) << Server.Errors();
  }
}

// A client sends characters; the server checks the bytes the file holds on
// disk, or will hold once saved: what torvane-check reports for that file.
TEST(LspEncoding, RawIdsAreCheckedAsTheCommandLineChecksTheFile) {
  const std::string Script = "function f takes nothing returns integer\n    return '\u00e9'\n"
                             "endfunction\n// \u4e2d\n";
  const std::string Latin1Script = "function f takes nothing returns integer\n    return '\xe9'\nendfunction\n";
  struct Case {
    const char* Name;
    std::optional<std::string> Disk;  // the file's bytes when opened; none: no file
    std::string Sent, Saved;          // the client's text, and the file's bytes once saved
  };
  const Case Cases[] = {
      {"a UTF-8 file", Script, Script, Script},
      {"a Latin-1 file", Latin1Script, Latin1(Latin1Script), Latin1Script},
      {"a file of ASCII, then typed into", "function f takes nothing returns integer\n", Script, Script},
      {"no file", std::nullopt, Script, Script},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Name);
    TScratchDir Scratch;
    const fs::path File = Scratch.Path / "script.j";
    WriteFile(File, C.Saved);
    TRun Checked = RunCheck({"--format=json", File.string()}, "", Scratch.Path, Scratch.Path);
    const json Report = json::parse(Checked.Out);
    std::vector<std::string> Expected;
    for (const json& E : Report["files"][0]["errors"])
      Expected.push_back(std::to_string(E["line"].get<int>() - 1) + ":" + std::to_string(E["column"].get<int>() - 1) +
                         " " + E["message"].get<std::string>());
    if (C.Disk) WriteFile(File, *C.Disk); else fs::remove(File);

    TLspServer Server;
    Server.Initialize({{"general", {{"positionEncodings", {"utf-8"}}}}});
    Server.Open(FileUri(File), C.Sent);
    std::vector<std::string> Got;
    for (const Published& P : ToPublished(Server.Diagnostics(FileUri(File), 1)))
      Got.push_back(std::to_string(P.Line) + ":" + std::to_string(P.Start) + " " + P.Message);
    EXPECT_EQ(Got, Expected);
    EXPECT_EQ(Server.Stop(), 0) << Server.Errors();
  }
}

// The comment above a declaration, in hovers, completion documentation and
// signature help, shows the characters of the script, whatever its encoding.
TEST(LspEncoding, DocumentationShowsTheScriptsCharacters) {
  struct Case {
    const char* Name;
    std::string Disk, Comment;  // Comment as the client shows it
  };
  const std::string Body = "function Go takes integer n returns nothing\nendfunction\n"
                           "function Main takes nothing returns nothing\n    call Go(1)\nendfunction\n";
  const Case Cases[] = {
      {"UTF-8", "// \u4e2d\u6587\u8bf4\u660e caf\u00e9\n" + Body, "\u4e2d\u6587\u8bf4\u660e caf\u00e9"},
      {"Latin-1", "// caf\xe9\n" + Body, "caf\u00e9"},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Name);
    TScratchDir Scratch;
    const fs::path File = Scratch.Path / "script.j";
    WriteFile(File, C.Disk);
    const std::string DocumentUri = FileUri(File);
    TLspServer Server;
    Server.Initialize();
    Server.Open(DocumentUri, "// " + C.Comment + "\n" + Body);
    Server.Diagnostics(DocumentUri, 1);
    const json Caret = {{"textDocument", {{"uri", DocumentUri}}}, {"position", Position(4, 12)}};
    EXPECT_EQ(Hover(Server, DocumentUri, 4, 10)["contents"]["value"],
              "function Go takes integer n returns nothing\n\n" + C.Comment + "\n\nscript.j:2");
    json Help = Server.Request("textDocument/signatureHelp", Caret)["result"];
    EXPECT_EQ(Help["signatures"][0]["documentation"]["value"], C.Comment);
    json Items = Server.Request("textDocument/completion",
                                {{"textDocument", {{"uri", DocumentUri}}}, {"position", Position(4, 10)}})["result"]["items"];
    auto Go = std::find_if(Items.begin(), Items.end(), [](const json& I) { return I["label"] == "Go"; });
    ASSERT_NE(Go, Items.end());
    EXPECT_EQ(Server.Request("completionItem/resolve", *Go)["result"]["documentation"]["value"],
              C.Comment + "\n\n`script.j:2`");
    EXPECT_EQ(Server.Stop(), 0) << Server.Errors();
  }
}

TEST(LspDiagnostics, EditsAreCheckedAgainAndCloseClearsThem) {
  TLspServer Server;
  Server.Initialize();
  Server.Open(Uri, ReadBytes(Fixtures / "high.j"));
  // Fixes the starting point: the conversion error comes first, so its absence after the next edit
  // shows that the edit hit the right characters.
  ASSERT_EQ(Server.Diagnostics(Uri, 1)[0]["code"], "eiConvertType");

  // "1.5" after the wide characters, in UTF-16 units, becomes "1".
  Change(Server, Uri, 2, {{{"range", Range(3, 14, 3, 17)}, {"text", "1"}}});
  json After = Server.Diagnostics(Uri, 2);
  EXPECT_EQ(After[0]["code"], "eiLostLocal");
  // Then the whole line 4 goes, and a new mistake is typed into line 1.
  Change(Server, Uri, 3,
         {{{"range", Range(4, 0, 5, 0)}, {"text", ""}},
          {{"range", Range(0, 0, 0, 0)}, {"text", "globals\ninteger x = 1.5\nendglobals\n"}}});
  // Both changes of the one notification must be applied before the check. The deletion removes
  // the line with the two diagnostics, then the insertion puts three lines on top.
  std::vector<Published> Got = ToPublished(Server.Diagnostics(Uri, 3));
  ASSERT_GE(Got.size(), 2u);
  EXPECT_EQ(Got[0], (Published{1, 12, 1, 15, "eiConvertType",
                               "Unable to convert type 'real constant' to type 'integer'"}));
  EXPECT_EQ(Got[1].Code, "eiChildErrors");
  // A change without a range replaces the whole text.
  Change(Server, Uri, 4, {{{"text", "function f takes nothing returns nothing\nendfunction\n"}}});
  EXPECT_TRUE(Server.Diagnostics(Uri, 4).empty());

  Server.Notify("textDocument/didClose", {{"textDocument", {{"uri", Uri}}}});
  // Closing publishes an empty list, which makes the client drop its old markers. A closed
  // document has no current version, so none is asked for.
  EXPECT_TRUE(Server.Diagnostics(Uri).empty());
  EXPECT_EQ(Server.Stop(), 0) << Server.Errors();
}

// A warning is published with the protocol's warning severity, an error
// with its error severity.
TEST(LspDiagnostics, WarningsHaveTheirOwnSeverity) {
  TLspServer Server;
  Server.Initialize();
  Server.Open(Uri, "function f takes boolean b returns boolean\nreturn b == null\nendfunction\n"
                   "function g takes nothing returns integer\nreturn null\nendfunction\n");
  EXPECT_EQ(ToPublished(Server.Diagnostics(Uri, 1)),
            (std::vector<Published>{
                {1, 12, 1, 16, "eiConvertType", "Unable to convert type 'null' to type 'boolean'", 2},
                {4, 7, 4, 11, "eiReturnNull", "Cannot return null from function 'g', which returns 'integer'", 1}}));
  EXPECT_EQ(Server.Stop(), 0) << Server.Errors();
}

// A change inside one function's body is checked by the body alone; a
// child's diagnostics quote the line of its directive, and are those of a
// fresh check when lines are added or removed above it.
TEST(LspDiagnostics, ChildrenAfterABodyFollowItsLines) {
  const std::string Start =
      "function f takes nothing returns nothing\n    local integer x = 1\nendfunction\n//! child\n";
  TLspServer Server, Reference;  // the second checks each text whole
  Server.Initialize();
  Reference.Initialize();
  Server.Open(Uri, Start);
  Server.Diagnostics(Uri, 1);
  std::string Text = Start;
  struct Step {
    const char* Name;
    json Range;
    std::string Inserted;
  };
  const Step Steps[] = {
      {"a line added", Range(2, 0, 2, 0), "    set x = 2\n"},
      {"two lines added", Range(1, 0, 1, 0), "\n    set x = 3\n"},
      {"a line removed", Range(2, 0, 3, 0), ""},
      {"a line changed", Range(2, 4, 2, 13), "set x = 5"},
  };
  int64_t Version = 1;
  for (const Step& S : Steps) {
    SCOPED_TRACE(S.Name);
    Change(Server, Uri, ++Version, {{{"range", S.Range}, {"text", S.Inserted}}});
    json Edited = Server.Diagnostics(Uri, Version);
    // The same edit on the test's copy of the text, checked whole.
    std::vector<size_t> Lines = {0};
    for (size_t I = 0; I < Text.size(); ++I)
      if (Text[I] == '\n') Lines.push_back(I + 1);
    const size_t From = Lines.at(S.Range["start"]["line"]) + S.Range["start"]["character"].get<size_t>();
    const size_t To = Lines.at(S.Range["end"]["line"]) + S.Range["end"]["character"].get<size_t>();
    Text.replace(From, To - From, S.Inserted);
    Reference.Open(Uri, Text, Version);
    json Whole = Reference.Diagnostics(Uri, Version);
    ASSERT_FALSE(Whole.empty());
    EXPECT_EQ(Edited, Whole);
  }
  EXPECT_EQ(Server.Stop(), 0) << Server.Errors();
  EXPECT_EQ(Reference.Stop(), 0) << Reference.Errors();
}

// The standard files' layout: a row of "=" above each function's comment.
TEST(LspHover, ShowsTheCommentAboveWithoutItsRowOfMarks) {
  const std::string Row = "//" + std::string(75, '=') + "\n";
  TLspServer Server;
  Server.Initialize();
  Server.Open(Uri, Row + "// Runs the trigger's actions.\n//\nfunction Run takes nothing returns nothing\n"
                         "endfunction\n" + Row + "///Three slashes.\nfunction Main takes nothing returns nothing\n"
                         "    call Run()\nendfunction\n");
  Server.Diagnostics(Uri, 1);
  EXPECT_EQ(Hover(Server, Uri, 8, 10)["contents"]["value"],
            "function Run takes nothing returns nothing\n\nRuns the trigger's actions.\n\nscript.j:4");
  EXPECT_EQ(Hover(Server, Uri, 7, 10)["contents"]["value"],
            "function Main takes nothing returns nothing\n\nThree slashes.\n\nscript.j:8");
  EXPECT_EQ(Server.Stop(), 0) << Server.Errors();
}

// A cascade of diagnostics is published as its first ones, as many as the
// setting maxDiagnostics says, then one that tells how many more there are.
TEST(LspDiagnostics, APublishCarriesTheFirstOnesAndHowManyMore) {
  std::string Invalid;  // an invalid character a line
  for (int I = 0; I < 3000; ++I) Invalid += "~\n";
  const Published Tilde = {0, 0, 0, 1, "eiInvalidChars", "Invalid character '~'"};
  auto At = [](Published P, int Line) {
    P.Line = P.EndLine = Line;
    return P;
  };
  auto Setting = [&](TLspServer& Server, int Most) {
    Server.Notify("workspace/didChangeConfiguration", {{"settings", {{"torvane", {{"maxDiagnostics", Most}}}}}});
  };
  TLspServer Server;
  Server.Initialize(json::object(), {{"initializationOptions", {{"maxDiagnostics", 100}}}});
  Server.Open(Uri, Invalid);
  std::vector<Published> Got = ToPublished(Server.Diagnostics(Uri, 1));
  ASSERT_EQ(Got.size(), 101u);
  EXPECT_EQ(Got[99], At(Tilde, 99));
  EXPECT_EQ(Got[100], (Published{100, 0, 100, 1, "", "and 2900 more", 3}));
  Setting(Server, 0);  // all of them
  EXPECT_EQ(Server.Diagnostics(Uri, 1).size(), 3000u);

  // Checks of one function's body: its diagnostics, and all of them counted.
  Setting(Server, 3);
  auto Local = [](char Name) { return std::string("    local integer ") + Name + " = 1.5\n"; };
  Change(Server, Uri, 2, {{{"text", "function f takes nothing returns nothing\n" + Local('a') + Local('b') + "endfunction\n"}}});
  EXPECT_EQ(Server.Diagnostics(Uri, 2).size(), 2u);
  Change(Server, Uri, 3, {{{"range", Range(3, 0, 3, 0)}, {"text", Local('c') + Local('d')}}});
  Got = ToPublished(Server.Diagnostics(Uri, 3));
  ASSERT_EQ(Got.size(), 4u);
  EXPECT_EQ(Got[2].Line, 3);
  EXPECT_EQ(Got[3], (Published{4, 22, 4, 25, "", "and 1 more", 3}));
  Change(Server, Uri, 4, {{{"range", Range(3, 0, 5, 0)}, {"text", Local('e')}}});
  Got = ToPublished(Server.Diagnostics(Uri, 4));
  ASSERT_EQ(Got.size(), 3u);
  EXPECT_EQ(Got[2].Line, 3);
  Setting(Server, -1);
  EXPECT_TRUE(Logs(Server, "settings: maxDiagnostics must be a whole number"));
  EXPECT_EQ(Server.Stop(), 0) << Server.Errors();

  TLspServer Default;
  Default.Initialize();
  Default.Open(Uri, Invalid);
  Got = ToPublished(Default.Diagnostics(Uri, 1));
  ASSERT_EQ(Got.size(), 1001u);
  EXPECT_EQ(Got[1000].Message, "and 2000 more");
  EXPECT_EQ(Default.Stop(), 0) << Default.Errors();
}

TEST(LspHover, ShowsTheMessageOverADiagnosticOnly) {
  TLspServer Server;
  Server.Initialize();
  Server.Open(Uri, ReadBytes(Fixtures / "high.j"));
  // The result is not needed, but the wait is: it makes sure the check has finished before a hover
  // asks about its diagnostics.
  Server.Diagnostics(Uri, 1);

  // Column 15 is inside the range from 14 to 17. The answer returns the whole range, not just the
  // position asked about.
  json Over = Hover(Server, Uri, 3, 15);
  EXPECT_EQ(Over["contents"]["value"], "Unable to convert type 'real constant' to type 'integer'");
  EXPECT_EQ(Over["range"], Range(3, 14, 3, 17));
  // The directive carries the child's marker and every diagnostic inside the child.
  json Directive = Hover(Server, Uri, 6, 3);
  // Several diagnostics share this range, so their messages are joined by line breaks in published
  // order, the marker first.
  std::string Value = Directive["contents"]["value"];
  EXPECT_EQ(Value.rfind("Some command has errors\nin Some command at 1:1: Unexpected 'Hello'", 0), 0u)
      << Value;

  EXPECT_TRUE(Hover(Server, Uri, 3, 13).is_null());  // just before the range
  EXPECT_TRUE(Hover(Server, Uri, 3, 17).is_null());  // just after it
  EXPECT_TRUE(Hover(Server, Uri, 3, 400).is_null());  // past the end of the line
  EXPECT_TRUE(Hover(Server, Uri, 90, 0).is_null());   // past the end of the text
  // A document the server does not know gives a null result, like an empty spot, and not an error.
  EXPECT_TRUE(Hover(Server, "file:///never/opened.j", 0, 0).is_null());
  EXPECT_EQ(Server.Stop(), 0) << Server.Errors();
}

const std::string MapDiagnostic = "Function 'KillUnit' needs 1 parameters, but found 2";
// The fixture common.j has one mistake of its own.
const Published CommonHasErrors = Notice(
    "Standard file common.j has 1 error, at 5:45: Expected 'identifier', but found 'newline'", 2);

// Takes the next window/showMessage. Successive calls return successive messages, so a test that
// calls it twice also checks their order.
json ShownMessage(TLspServer& Server) {
  return Server.WaitFor(
      [](const json& M) { return M.value("method", "") == "window/showMessage"; })["params"];
}

TEST(LspStandardFiles, FromTheInitializationOptions) {
  TLspServer Server;
  json Files = {(Fixtures / "common.j").string(), (Fixtures / "Blizzard.j").string()};
  // The order of the list matters: common.j has to come first because Blizzard.j uses its
  // declarations.
  Server.Initialize(json::object(), {{"initializationOptions", {{"standardFiles", Files}}}});
  std::string MapUri = FileUri(Fixtures / "map.j");
  Server.Open(MapUri, ReadBytes(Fixtures / "map.j"));
  // common.j's own mistake is not the map's, but is shown on its first line.
  EXPECT_EQ(
      ToPublished(Server.Diagnostics(MapUri, 1)),
      (std::vector<Published>{CommonHasErrors, {3, 9, 3, 17, "eiParameterCount", MapDiagnostic}}));
  // The same text goes out as a pop-up message, whose type 2 is a warning like the notice's
  // severity.
  EXPECT_EQ(ShownMessage(Server), json({{"type", 2}, {"message", CommonHasErrors.Message}}));

  // An open standard file is checked after the standard files before it only.
  std::string CommonUri = FileUri(Fixtures / "common.j");
  Server.Open(CommonUri, ReadBytes(Fixtures / "common.j"));
  // The same mistake that the notice places at 5:45 is at 4:44 here: texts for people count from
  // one, protocol positions from zero. Opened itself, common.j gets the diagnostic at its real
  // place and no notice.
  EXPECT_EQ(ToPublished(Server.Diagnostics(CommonUri, 1)),
            (std::vector<Published>{{4, 44, 4, 44, "eiExpectedToken",
                                     "Expected 'identifier', but found 'newline'"}}));
  std::string BlizzardUri = FileUri(Fixtures / "Blizzard.j");
  Server.Open(BlizzardUri, ReadBytes(Fixtures / "Blizzard.j"));
  // Blizzard.j comes after common.j, so it gets the notice about it. It has no errors of its own
  // once those declarations are known.
  EXPECT_EQ(ToPublished(Server.Diagnostics(BlizzardUri, 1)),
            (std::vector<Published>{CommonHasErrors}));

  // The setting replaces the list: without them the map's names are undeclared.
  Server.Notify("workspace/didChangeConfiguration",
                {{"settings", {{"torvane", {{"standardFiles", {"/nonexistent/common.j"}}}}}}});
  std::vector<Published> Alone = ToPublished(Server.Diagnostics(MapUri));
  const std::string Missing =
      "Cannot read standard file \"/nonexistent/common.j\". No such file or directory";
  // The size is asserted before the elements are read: the notice about the unreadable file, then
  // four diagnostics of the map.
  ASSERT_EQ(Alone.size(), 5u);
  EXPECT_EQ(Alone[0], Notice(Missing, 1));
  EXPECT_EQ(Alone[1].Message, "Undeclared identifier 'unit'");
  EXPECT_EQ(ShownMessage(Server), json({{"type", 1}, {"message", Missing}}));
  EXPECT_EQ(Server.Stop(), 0);
  EXPECT_NE(Server.Errors().find("/nonexistent/common.j cannot be read"), std::string::npos);
}

// Without the standard files a map's names are undeclared: a document that
// has undeclared names says why on line 1, and the user is told once.
TEST(LspStandardFiles, NotFoundIsSaidOnce) {
  auto IsShown = [](const json& M) { return M.value("method", "") == "window/showMessage"; };
  {
    TLspServer Server;
    Server.Initialize();
    const std::string MapUri = FileUri(Fixtures / "map.j");
    Server.Open(MapUri, ReadBytes(Fixtures / "map.j"));
    std::vector<Published> Got = ToPublished(Server.Diagnostics(MapUri, 1));
    ASSERT_EQ(Got.size(), 5u);
    EXPECT_EQ(Got[0], Notice(NoStandardFiles, 2));
    EXPECT_EQ(Got[1].Message, "Undeclared identifier 'unit'");
    EXPECT_EQ(ShownMessage(Server), json({{"type", 2}, {"message", NoStandardFiles}}));
    // Another such document is told too, the user not again; one without undeclared names is not.
    Server.Open(Uri, "function f takes nothing returns nothing\n    call g()\nendfunction\n");
    EXPECT_EQ(ToPublished(Server.Diagnostics(Uri, 1))[0], Notice(NoStandardFiles, 2));
    EXPECT_THROW(Server.WaitFor(IsShown, std::chrono::milliseconds(0)), std::runtime_error);
    Change(Server, Uri, 2, {{{"range", Range(1, 9, 1, 10)}, {"text", "f"}}});
    EXPECT_TRUE(Server.Diagnostics(Uri, 2).empty());
    EXPECT_EQ(Server.Stop(), 0) << Server.Errors();
  }
  TScratchDir Folder;
  fs::copy_file(Fixtures / "common.j", Folder.Path / "common.j");
  TLspServer Server;
  Server.Initialize(json::object(), {{"rootUri", FileUri(Folder.Path)}});
  const std::string MapUri = FileUri(Folder.Path / "map.j");
  Server.Open(MapUri, "function f takes nothing returns nothing\n    call BJDebugMsg(\"x\")\nendfunction\n");
  const std::string Missing =
      "Standard files not found: Blizzard.j is not in the workspace folder or a folder in it, so the names "
      "they declare are undeclared. Set torvane.standardFiles to where they are.";
  EXPECT_EQ(ToPublished(Server.Diagnostics(MapUri, 1))[1], Notice(Missing, 2));
  EXPECT_EQ(Server.Stop(), 0) << Server.Errors();
}

// With a client that watches files, a standard file changed on disk is read
// again when the client says so, even when its time and size stay the same.
TEST(LspStandardFiles, ReadAgainWhenTheClientSeesThemChange) {
  std::string Template = (fs::temp_directory_path() / "torvane-lsp-watch-XXXXXX").string();
  // mkdtemp writes the unique name over the X characters in the string, so it needs writable data,
  // and Folder may be built only afterwards.
  ASSERT_TRUE(mkdtemp(Template.data()));
  fs::path Folder = Template;
  fs::path Common = Folder / "common.j";
  fs::copy_file(Fixtures / "Blizzard.j", Folder / "Blizzard.j");
  for (bool Relative : {false, true}) {
    SCOPED_TRACE(Relative ? "relative patterns" : "absolute paths");
    // Each pass must start with common.j missing. In the first pass there is nothing to remove,
    // which is not an error.
    fs::remove(Common);
    TLspServer Server;
    json Files = {Common.string(), (Folder / "Blizzard.j").string()};
    // dynamicRegistration is what makes the server ask for file watching. The second flag decides
    // whether it may send a base folder with a pattern or has to name an absolute path.
    Server.Initialize({{"workspace",
                        {{"didChangeWatchedFiles",
                          {{"dynamicRegistration", true}, {"relativePatternSupport", Relative}}}}}},
                      {{"initializationOptions", {{"standardFiles", Files}}}});
    json Register = Server.WaitFor(
        [](const json& M) { return M.value("method", "") == "client/registerCapability"; });
    const json& Registration = Register["params"]["registrations"][0];
    EXPECT_EQ(Registration["method"], "workspace/didChangeWatchedFiles");
    json Watchers = Registration["registerOptions"]["watchers"];
    // One watcher per standard file, in list order, although common.j does not exist yet; this is
    // how its creation gets noticed.
    ASSERT_EQ(Watchers.size(), 2u);
    if (Relative)
      EXPECT_EQ(Watchers[0]["globPattern"],
                json({{"baseUri", FileUri(Folder)}, {"pattern", "common.j"}}));
    else
      EXPECT_EQ(Watchers[0]["globPattern"], Common.string());
    // The registration is a request from the server, so the client has to answer it under the
    // server's own id.
    Server.Send({{"jsonrpc", "2.0"}, {"id", Register["id"]}, {"result", nullptr}});

    std::string MapUri = FileUri(Folder / "map.j");
    // map.j is never written to this folder. The server checks the text sent with the open, not
    // the disk.
    Server.Open(MapUri, ReadBytes(Fixtures / "map.j"));
    json Missing = Server.Diagnostics(MapUri, 1);
    EXPECT_EQ(Missing[0]["message"],
              "Cannot read standard file \"" + Common.string() + "\". No such file or directory");
    EXPECT_EQ(ShownMessage(Server)["type"], 1);
    // Blizzard.j, checked without common.j, has errors too.
    EXPECT_EQ(ShownMessage(Server)["message"],
              "Standard file Blizzard.j has 2 errors, the first at 2:10: Undeclared identifier "
              "'KillUnit'");

    // Type 1 means created and 2 changed. The map itself is not edited, so its version stays 1 and
    // the wait is for another publication with the same number.
    auto Changed = [&](int Type) {
      Server.Notify("workspace/didChangeWatchedFiles",
                    {{"changes", {{{"uri", FileUri(Common)}, {"type", Type}}}}});
      return ToPublished(Server.Diagnostics(MapUri, 1));
    };
    std::string Text = ReadBytes(Fixtures / "common.j");
    // Cuts everything from the last "constant native" on, which leaves a common.j without errors.
    // After it is created, both its notice and the errors of Blizzard.j must be gone.
    Text.erase(Text.rfind("constant native"));  // its mistake
    // The temporary stream is closed at the end of the statement, so the whole file is on disk
    // before the server is told about it.
    std::ofstream(Common, std::ios::binary) << Text;
    EXPECT_EQ(Changed(1),
              (std::vector<Published>{{3, 9, 3, 17, "eiParameterCount", MapDiagnostic}}));

    // One byte changed; the time put back.
    auto Time = fs::last_write_time(Common);
    // Both strings are 15 characters long, so the size stays the same, and names are
    // case-sensitive, so nothinG is unknown. With the time restored as well, only reading the
    // content again can reveal the change.
    Text.replace(Text.find("returns nothing"), 15, "returns nothinG");
    std::ofstream(Common, std::ios::binary) << Text;
    fs::last_write_time(Common, Time);
    const std::string Undeclared =
        "Standard file common.j has 1 error, at 4:46: Undeclared identifier 'nothinG'";
    EXPECT_EQ(Changed(2),
              (std::vector<Published>{Notice(Undeclared, 2),
                                      {3, 9, 3, 17, "eiParameterCount", MapDiagnostic}}));
    // No message was shown for the corrected file in between, or it would have been taken here
    // instead.
    EXPECT_EQ(ShownMessage(Server), json({{"type", 2}, {"message", Undeclared}}));
    EXPECT_EQ(Server.Stop(), 0) << Server.Errors();
  }
  fs::remove_all(Folder);
}

TEST(LspStandardFiles, FoundInTheWorkspaceFolderWhatEverTheirCase) {
  std::string Template = (fs::temp_directory_path() / "torvane-lsp-ws-XXXXXX").string();
  ASSERT_TRUE(mkdtemp(Template.data()));
  fs::path Folder = Template;
  fs::create_directories(Folder / "a-first" / "deeper");
  fs::create_directories(Folder / "scripts");
  // common.j one level down; Blizzard.j at the top; a decoy two levels down.
  fs::copy_file(Fixtures / "common.j", Folder / "scripts" / "COMMON.J");
  fs::copy_file(Fixtures / "Blizzard.j", Folder / "blizzard.j");
  // The name a-first sorts before scripts, so a search that went too deep could meet this file
  // first. Its content would then give a different notice.
  std::ofstream(Folder / "a-first" / "deeper" / "common.j") << "garbage ~\n";

  for (const char* Key : {"rootUri", "workspaceFolders"}) {
    SCOPED_TRACE(Key);
    TLspServer Server;
    // rootUri is a plain string, while workspaceFolders is an array of objects with a uri and a
    // name. Either one alone must lead to the files.
    json Root = std::string(Key) == "rootUri"
                    ? json(FileUri(Folder))
                    : json::array({{{"uri", FileUri(Folder)}, {"name", "maps"}}});
    Server.Initialize(json::object(), {{Key, Root}});
    std::string MapUri = FileUri(Folder / "map.j");
    Server.Open(MapUri, ReadBytes(Fixtures / "map.j"));
    // The notice uses the name as spelled on disk, COMMON.J. The parameter count error needs the
    // declaration of KillUnit, so it proves that the file found was really used.
    EXPECT_EQ(ToPublished(Server.Diagnostics(MapUri, 1)),
              (std::vector<Published>{Notice("Standard file COMMON.J has 1 error, at 5:45: "
                                             "Expected 'identifier', but found 'newline'",
                                             2),
                                      {3, 9, 3, 17, "eiParameterCount", MapDiagnostic}}));
    EXPECT_EQ(Server.Stop(), 0) << Server.Errors();
  }
  fs::remove_all(Folder);
}

// Deepest nesting the checker accepts, on the server's checking thread: 1999
// blocks around 1999 nested calls, then one level more of each.
TEST(LspRobustness, DeepestNestingIsChecked) {
  auto Repeat = [](const std::string& Text, int Count) {
    std::string Result;
    for (int I = 0; I < Count; ++I) Result += Text;
    return Result;
  };
  // Depth 2 gives two nested if blocks around "set x = g(g(0))". As g takes and returns an
  // integer, the calls fit at any depth and the script has no other mistake.
  auto Script = [&](int Depth) {
    return "function g takes integer v returns integer\nreturn v\nendfunction\n"
           "function f takes nothing returns nothing\nlocal integer x\n" +
           Repeat("if true then\n", Depth) + "set x = " + Repeat("g(", Depth) + "0" +
           Repeat(")", Depth) + "\n" + Repeat("endif\n", Depth) + "endfunction\n";
  };
  TLspServer Server;
  Server.Initialize();
  Server.Open(Uri, Script(1999));
  EXPECT_TRUE(Server.Diagnostics(Uri, 1).empty());
  // One level more must end in a diagnostic, not a crash. Stop returning 0 below shows that the
  // process survived.
  Change(Server, Uri, 2, {{{"text", Script(2000)}}});
  json Deeper = Server.Diagnostics(Uri, 2);
  ASSERT_FALSE(Deeper.empty());
  EXPECT_EQ(Deeper[0]["code"], "eiNestingTooDeep");
  EXPECT_EQ(Server.Stop(), 0) << Server.Errors();
}

// The length counts the bytes of the body alone: Frame("42") gives "Content-Length: 2", an empty
// line and 42.
std::string Frame(const std::string& Body) {
  return "Content-Length: " + std::to_string(Body.size()) + "\r\n\r\n" + Body;
}

// A hover that comes right behind a change, before its check: the place is
// the declaration's line in the text the client has, and a declaration
// changed since the check is described once the check of its new text is done.
TEST(LspHover, AnswersFromTheTextItDescribes) {
  std::string Text = "function Go takes integer n returns nothing\nendfunction\n"
                     "function Main takes nothing returns nothing\n    call Go(1)\nendfunction\n";
  for (int I = 0; I < 20000; ++I)  // enough that a check takes longer than a hover
    Text += "function Filler" + std::to_string(I) + " takes nothing returns nothing\nendfunction\n";
  TLspServer Server;
  Server.Initialize();
  Server.Open(Uri, Text);
  Server.Diagnostics(Uri, 1);
  auto ChangeThenHover = [&](int64_t Version, const json& Range, const std::string& Inserted, int Line = 4) {
    const json Changed = {{"jsonrpc", "2.0"},
                          {"method", "textDocument/didChange"},
                          {"params",
                           {{"textDocument", {{"uri", Uri}, {"version", Version}}},
                            {"contentChanges", {{{"range", Range}, {"text", Inserted}}}}}}};
    const json Asked = {{"jsonrpc", "2.0"},
                        {"id", 1000 + Version},
                        {"method", "textDocument/hover"},
                        {"params", {{"textDocument", {{"uri", Uri}}}, {"position", Position(Line, 10)}}}};
    Server.SendRaw(Frame(Changed.dump()) + Frame(Asked.dump()));
    return Server.ResponseTo(1000 + Version)["result"]["contents"]["value"];
  };
  EXPECT_EQ(ChangeThenHover(2, Range(0, 0, 0, 0), "\n"),
            "function Go takes integer n returns nothing\n\nscript.j:2");
  EXPECT_EQ(ChangeThenHover(3, Range(1, 18, 1, 25), "real"),
            "function Go takes real n returns nothing\n\nscript.j:2");
  EXPECT_EQ(ChangeThenHover(4, Range(1, 0, 1, 0), "// Goes.\n", 5),
            "function Go takes real n returns nothing\n\nGoes.\n\nscript.j:3");
  EXPECT_EQ(Server.Stop(), 0) << Server.Errors();
}

// Each bad input gets the protocol's error or is ignored, with a line on
// standard error; the server then goes on serving.
TEST(LspRobustness, BadInputIsAnsweredOrIgnored) {
  struct Case {
    const char* Name;
    std::string Bytes;
    int Code;          // of the error response with a null id; 0: no response
    const char* Logged;
  };
  const std::string Deep = std::string(100000, '[') + std::string(100000, ']');
  // Values the server would write back or log: a completion item to
  // resolve, and a client's error response.
  const std::string DeepItem = R"({"jsonrpc":"2.0","id":5,"method":"completionItem/resolve",)"
                               R"("params":{"label":"x","data":)" + Deep + "}}";
  const std::string DeepError =
      R"({"jsonrpc":"2.0","id":1,"error":{"code":-32603,"message":"x","data":{"a":)" + Deep + "}}}";
  // Brackets inside strings are no nesting.
  const std::string Brackets = json({{"jsonrpc", "2.0"},
                                     {"method", "$/whatever"},
                                     {"params", {{"text", std::string(1000, '[')}}}})
                                   .dump();
  const Case Cases[] = {
      {"garbage header", "hello there\r\n\r\n", 0, "malformed header line"},
      {"bad length", "Content-Length: x1\r\n\r\n", 0, "invalid Content-Length"},
      {"no length", "Content-Type: text/plain\r\n\r\n", 0, "no Content-Length"},
      {"unframed text", "{\"id\": 1}", 0, "text that is not a message"},
      {"length over the limit", "Content-Length: 999999999999\r\n\r\n{}", 0,
       "the skipped message ended after 2 bytes"},
      {"length past the body", "Content-Length: 400\r\n\r\n{}", 0,
       "Content-Length 400 runs into the next message, which begins after 2 bytes"},
      {"invalid JSON", Frame("{\"jsonrpc\": \"2.0\", "), -32700, "not valid JSON"},
      {"invalid UTF-8", Frame("{\"method\": \"\xff\"}"), -32700, "not valid JSON"},
      {"deeply nested JSON", Frame(Deep), -32600, "nested deeper than 256 levels"},
      {"deeply nested completion item", Frame(DeepItem), -32600, "nested deeper than 256 levels"},
      {"deeply nested error response", Frame(DeepError), -32600, "nested deeper than 256 levels"},
      {"brackets in a string", Frame(Brackets), 0, ""},
      {"not an object", Frame("42"), -32600, "not a JSON object"},
      {"method of the wrong type", Frame("{\"jsonrpc\":\"2.0\",\"id\":{},\"method\":1}"), -32600,
       "malformed request"},
      {"neither method nor id", Frame("{\"jsonrpc\":\"2.0\"}"), -32600, "neither method nor id"},
      {"unknown notification", Frame("{\"jsonrpc\":\"2.0\",\"method\":\"$/whatever\"}"), 0, ""},
      {"cancel",
       Frame("{\"jsonrpc\":\"2.0\",\"method\":\"$/cancelRequest\",\"params\":{\"id\":1}}"), 0, ""},
      {"change of a document never opened",
       Frame(json({{"jsonrpc", "2.0"},
                   {"method", "textDocument/didChange"},
                   {"params",
                    {{"textDocument", {{"uri", "file:///nowhere.j"}, {"version", 2}}},
                     {"contentChanges", {{{"text", "x"}}}}}}})
                 .dump()),
       0, "didChange of a document that is not open"},
      {"open with a text that is not a string",
       Frame(json({{"jsonrpc", "2.0"},
                   {"method", "textDocument/didOpen"},
                   {"params", {{"textDocument", {{"uri", "file:///x.j"}, {"text", 5}}}}}})
                 .dump()),
       0, "invalid params"},
  };
  TLspServer Server;
  Server.Initialize();
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Name);
    Server.SendRaw(C.Bytes);
    if (C.Code) {
      json Answer = Server.WaitFor([](const json& M) { return M.contains("error"); });
      EXPECT_EQ(Answer["error"]["code"], C.Code);
      EXPECT_TRUE(Answer["id"].is_null());
    }
    // Still serving: a request right after gets its answer, and nothing else came.
    EXPECT_EQ(Server.Request("textDocument/hover",
                             {{"textDocument", {{"uri", Uri}}}, {"position", Position(0, 0)}})
                  .value("result", json(0)),
              nullptr);
    EXPECT_TRUE(Server.Quiet(std::chrono::milliseconds(0)));
    EXPECT_NE(Server.Errors().find(C.Logged), std::string::npos) << Server.Errors();
  }
  // Nesting within the limit is answered: the item comes back as it was sent.
  json Item = json::array();
  for (int Level = 3; Level < 256; ++Level) Item = json::array({Item});
  Item = {{"label", "x"}, {"data", Item}};
  EXPECT_EQ(Server.Request("completionItem/resolve", Item)["result"], Item);
  // A request with wrong params and an unknown request.
  EXPECT_EQ(Server.Request("textDocument/hover", {{"position", "here"}})["error"]["code"], -32602);
  EXPECT_EQ(Server.Request("workspace/symbol", json::object())["error"]["code"], -32602);
  EXPECT_EQ(Server.Request("textDocument/codeLens", json::object())["error"]["code"], -32601);
  EXPECT_EQ(Server.Stop(), 0) << Server.Errors();
}

TEST(LspRobustness, FiftyMegabyteDocument) {
  // Written as JSON directly (line breaks escaped), as a serializer would be
  // slow on this much text in the sanitizer build.
  std::string Text = "function f takes nothing returns nothing\\nlocal integer x = 0\\n";
  // Each line is 17 + 45 + 2 = 64 bytes as JSON and 63 once its escaped line break becomes one
  // character. 51 MiB of them therefore shrink to a little over 50 MiB.
  const std::string Line = "set x = x + 1 // " + std::string(45, '-') + "\\n";
  // Starts after the two lines above and grows with each one added, so at the end it is the
  // zero-based number of the "set x = 1.5" line.
  int Lines = 2;
  for (; Text.size() < (size_t(51) << 20); ++Lines) Text += Line;  // 50 MiB once unescaped
  Text += "set x = 1.5\\nendfunction\\n";
  TLspServer Server;
  Server.Initialize();
  // Text goes in as it is, since it is already escaped; passing it through a serializer would
  // escape the backslashes again.
  Server.SendRaw(Frame(R"({"jsonrpc": "2.0", "method": "textDocument/didOpen", "params": {)"
                       R"("textDocument": {"uri": ")" + Uri + R"(", "languageId": "jass", )"
                       R"("version": 1, "text": ")" + Text + "\"}}}"));
  EXPECT_EQ(ToPublished(Server.Diagnostics(Uri, 1)),
            (std::vector<Published>{{Lines, 8, Lines, 11, "eiConvertType",
                                     "Unable to convert type 'real constant' to type 'integer'"}}));
  EXPECT_EQ(Server.Stop(), 0) << Server.Errors();
}

// An oversized length is logged before anything else arrives; a header
// split across reads still ends the skip.
TEST(LspRobustness, OversizedLengthIsLoggedAtOnce) {
  TLspServer Server;
  Server.Initialize();
  // The limit of 536870912 bytes is 512 MiB. The server may not wait for the announced body, so
  // the log line must come while the input stays open and incomplete.
  Server.SendRaw("Content-Length: 999999999999\r\n\r\n{\"jsonrpc\": ");
  EXPECT_TRUE(Logs(Server, "Content-Length 999999999999 is over the limit of 536870912 bytes"))
      << Server.Errors();
  std::string Body = json({{"jsonrpc", "2.0"}, {"id", 99}, {"method", "shutdown"}}).dump();
  // The pieces break the header inside its name and between CR and LF. The pauses make it likely
  // that each arrives in a read of its own, so the search for the next header has to remember what
  // it has matched so far.
  Server.SendRaw("Content-Len");
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  Server.SendRaw("gth: " + std::to_string(Body.size()) + "\r");
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  Server.SendRaw("\n\r\n" + Body);
  // The request was sent raw, so its answer is fetched by the id written into it. Being a real
  // shutdown, it makes the exit status 0.
  EXPECT_TRUE(Server.ResponseTo(99)["result"].is_null());
  Server.Notify("exit", nullptr);
  ASSERT_TRUE(Server.Wait());
  EXPECT_EQ(Server.Status(), 0);
}

TEST(LspDiagnostics, TextAfterANulIsNotCheckedAndSaysSo) {
  const std::string Nul = "contains a NUL byte; the text after it was not checked";
  const std::string Convert = "Unable to convert type 'real constant' to type 'integer'";
  TLspServer Server;
  Server.Initialize();
  // The length is given because a plain C string would end at the NUL. 8 + 16 + 11 = 35 bytes come
  // before it, then the NUL, a line break and 6 more characters: 43.
  Server.Open(Uri, std::string("globals\ninteger x = 1.5\nendglobals\n\0\n x y z", 43));
  EXPECT_EQ(
      ToPublished(Server.Diagnostics(Uri, 1)),
      (std::vector<Published>{{3, 0, 3, 1, "", Nul}, {1, 12, 1, 15, "eiConvertType", Convert}}));
  EXPECT_EQ(Hover(Server, Uri, 3, 0)["contents"]["value"], Nul);
  // An edit brings a second NUL before the first: the text before it is checked.
  Change(Server, Uri, 2,
         {{{"range", Range(1, 12, 1, 15)}, {"text", std::string("1\nendglobals\n\0", 14)}}});
  EXPECT_EQ(ToPublished(Server.Diagnostics(Uri, 2)),
            (std::vector<Published>{{3, 0, 3, 1, "", Nul}}));
  EXPECT_EQ(Server.Stop(), 0) << Server.Errors();
}

// A lone CR ends a line for clients that follow the protocol (VS Code), not
// for Neovim and Emacs, which keep it as a character of its line.
TEST(LspPositions, LoneCarriageReturnCountsAsTheClientCounts) {
  const std::string Text =
      "function f takes nothing returns nothing // a\r// b\n    call Undeclared1()\nendfunction\n";
  struct Case {
    const char* Name;
    json Extra;
    int Line;  // of the call
  };
  const Case Cases[] = {
      {"Neovim", {{"clientInfo", {{"name", "Neovim"}, {"version", "0.7.2"}}}}, 1},
      {"Eglot", {{"clientInfo", {{"name", "Eglot"}}}}, 1},
      {"option", {{"initializationOptions", {{"lineBreaks", "lf"}}}}, 1},
      {"VS Code", {{"clientInfo", {{"name", "Visual Studio Code"}}}}, 2},
      {"unknown client", json::object(), 2},
      {"option over the client",
       {{"clientInfo", {{"name", "Neovim"}}}, {"initializationOptions", {{"lineBreaks", "any"}}}},
       2},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Name);
    TLspServer Server;
    Server.Initialize(json::object(), C.Extra);
    Server.Open(Uri, Text);
    EXPECT_EQ(ToPublished(Server.Diagnostics(Uri, 1)),
              (std::vector<Published>{Notice(NoStandardFiles, 2),
                                      {C.Line, 9, C.Line, 20, "eiUndeclaredIdentifier",
                                       "Undeclared identifier 'Undeclared1'"}}));
    Change(Server, Uri, 2, {{{"range", Range(C.Line, 9, C.Line, 20)}, {"text", "f"}}});
    EXPECT_TRUE(Server.Diagnostics(Uri, 2).empty());
    EXPECT_EQ(Server.Stop(), 0) << Server.Errors();
  }
  // The CR of a CR LF is a character of its line too: text typed after it
  // starts the next line of the script.
  TLspServer Server;
  Server.Initialize(json::object(), {{"clientInfo", {{"name", "Neovim"}}}});
  Server.Open(Uri, "function f takes nothing returns nothing\r\nendfunction\n");
  EXPECT_TRUE(Server.Diagnostics(Uri, 1).empty());
  Change(Server, Uri, 2, {{{"range", Range(0, 41, 0, 41)}, {"text", "call f()"}}});
  EXPECT_TRUE(Server.Diagnostics(Uri, 2).empty());
  EXPECT_EQ(Server.Stop(), 0) << Server.Errors();
}

TEST(LspRobustness, InputClosedInsideAMessage) {
  TLspServer Server;
  Server.Initialize();
  // 100 bytes are promised and only 19 come, so the end of the input falls inside the body. That
  // is logged differently from a close between messages, and without a shutdown the status is 1.
  Server.SendRaw("Content-Length: 100\r\n\r\n{\"jsonrpc\": \"2.0\", ");
  Server.CloseInput();
  ASSERT_TRUE(Server.Wait());
  EXPECT_EQ(Server.Status(), 1);
  EXPECT_NE(Server.Errors().find("closed inside a message"), std::string::npos);
}

}  // namespace
}  // namespace torvane::test
