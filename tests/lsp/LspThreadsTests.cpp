// torvane-lsp checks documents on several threads at once: each document
// gets exactly the diagnostics that a check of it alone gives, its
// diagnostics come in the order of its versions, a rename checked on those
// threads is answered as it is alone, and a check that fails is told and the
// server goes on.
#include <gtest/gtest.h>

#include <cstdlib>
#include <map>

#include "LspClient.h"

namespace torvane::test {
namespace {

const fs::path Corpus = TORVANE_CORPUS;

json Position(int64_t Line, int64_t Character) { return {{"line", Line}, {"character", Character}}; }

// The line, from 0, of a byte offset, lines ended by LF, CR LF or a lone CR
// as the server counts them for a client that does not name itself.
int64_t LineOf(const std::string& Text, size_t Offset) {
  int64_t Line = 0;
  for (size_t I = 0; I < Offset; ++I) {
    if (Text[I] == '\r' && I + 1 < Offset && Text[I + 1] == '\n') ++I;
    if (Text[I] == '\n' || Text[I] == '\r') ++Line;
  }
  return Line;
}

// The position of the first Name in Text.
json PositionOf(const std::string& Text, const std::string& Name) {
  const size_t At = Text.find(Name);
  return Position(LineOf(Text, At), int64_t(At - (Text.find_last_of("\r\n", At) + 1)));
}

// An open document as the test keeps it: its text and version.
struct TDocument {
  std::string Uri;
  std::string Text;
  int64_t Version = 1;
};

// Inserts Inserted at the start of the line that holds Offset, in the
// server and in Document.
void InsertLine(TLspServer& Server, TDocument& Document, size_t Offset, const std::string& Inserted) {
  while (Offset > 0 && Document.Text[Offset - 1] != '\n' && Document.Text[Offset - 1] != '\r') --Offset;
  const json Where = Position(LineOf(Document.Text, Offset), 0);
  Document.Text.insert(Offset, Inserted);
  Server.Notify("textDocument/didChange",
                {{"textDocument", {{"uri", Document.Uri}, {"version", ++Document.Version}}},
                 {"contentChanges", {{{"range", {{"start", Where}, {"end", Where}}}, {"text", Inserted}}}}});
}

// Takes away the line that holds Offset, in the server and in Document.
void RemoveLine(TLspServer& Server, TDocument& Document, size_t Offset) {
  while (Offset > 0 && Document.Text[Offset - 1] != '\n') --Offset;
  const int64_t Line = LineOf(Document.Text, Offset);
  Document.Text.erase(Offset, Document.Text.find('\n', Offset) + 1 - Offset);
  Server.Notify("textDocument/didChange",
                {{"textDocument", {{"uri", Document.Uri}, {"version", ++Document.Version}}},
                 {"contentChanges", {{{"range", {{"start", Position(Line, 0)}, {"end", Position(Line + 1, 0)}}},
                                      {"text", ""}}}}});
}

void ChangeStandardFile(TLspServer& Server, const fs::path& File) {
  Server.Notify("workspace/didChangeWatchedFiles", {{"changes", {{{"uri", FileUri(File)}, {"type", 2}}}}});
}

// Reads what the server publishes until every document has had the
// diagnostics of its present version, and returns the last of each. No
// document's versions go back.
std::map<std::string, json> LastDiagnostics(TLspServer& Server, const std::vector<TDocument>& Documents) {
  std::map<std::string, int64_t> Wanted, Seen;
  for (const TDocument& D : Documents) Wanted[D.Uri] = D.Version;
  std::map<std::string, json> Last;
  size_t Done = 0;
  while (Done < Wanted.size()) {
    const json Params = Server.WaitFor([](const json& M) {
      return M.value("method", "") == "textDocument/publishDiagnostics";
    })["params"];
    const std::string Uri = Params["uri"];
    if (!Wanted.count(Uri)) continue;
    if (!Params.contains("version")) {  // closed: an opening again starts over
      Seen.erase(Uri);
      continue;
    }
    const int64_t Version = Params["version"];
    EXPECT_GE(Version, Seen[Uri]) << Uri;
    if (Version == Wanted[Uri] && Seen[Uri] != Version) ++Done;
    Seen[Uri] = Version;
    Last[Uri] = Params["diagnostics"];
  }
  return Last;
}

// Initializes Server with Options, checking on at most Threads threads.
void InitializeWith(TLspServer& Server, json Options, int Threads) {
  Options["checkThreads"] = Threads;
  Server.Initialize(json::object(), {{"initializationOptions", Options}});
}

// Each document checked alone, one after the other, by a server that checks
// on one thread: its diagnostics.
std::map<std::string, json> EachAlone(const json& Options, const std::vector<TDocument>& Documents) {
  TLspServer Server;
  InitializeWith(Server, Options, 1);
  std::map<std::string, json> Found;
  for (const TDocument& D : Documents) {
    Server.Open(D.Uri, D.Text, D.Version);
    Found[D.Uri] = Server.Diagnostics(D.Uri, D.Version);
    Server.Notify("textDocument/didClose", {{"textDocument", {{"uri", D.Uri}}}});
    Server.Diagnostics(D.Uri);
  }
  EXPECT_EQ(Server.Stop(), 0) << Server.Errors();
  return Found;
}

class TScratch {
 public:
  TScratch() {
    std::string Template = (fs::temp_directory_path() / "torvane-lsp-threads-XXXXXX").string();
    if (!mkdtemp(Template.data())) throw std::runtime_error("mkdtemp failed");
    Path = Template;
  }
  ~TScratch() {
    std::error_code Ignored;
    fs::remove_all(Path, Ignored);
  }
  void Write(const std::string& Name, const std::string& Text) const {
    std::ofstream(Path / Name, std::ios::binary) << Text;
  }
  fs::path Path;
};

const std::string StandardBefore =
    "type widget extends handle\n"
    "type unit extends widget\n"
    "native KillUnit takes unit u returns nothing\n"
    "globals\n"
    "  integer Count = 0\n"
    "  constant integer LIMIT = 4\n"
    "endglobals\n"
    "function Tally takes nothing returns integer\n"
    "  set Count = Count + 1\n"
    "  return Count\n"
    "endfunction\n";
// A native more, which the documents call, and a constant less, which they use.
const std::string StandardAfter =
    "type widget extends handle\n"
    "type unit extends widget\n"
    "native KillUnit takes unit u returns nothing\n"
    "native Heal takes unit u returns nothing\n"
    "globals\n"
    "  integer Count = 0\n"
    "endglobals\n"
    "function Tally takes nothing returns integer\n"
    "  set Count = Count + 1\n"
    "  return Count\n"
    "endfunction\n";

// A script of its own for each I: names of the standard file, its own
// mistakes, and for some many functions or a child document.
std::string Script(int I) {
  const std::string N = std::to_string(I);
  std::string Text = "globals\n  unit u" + N + "\n  integer n" + N + " = LIMIT\nendglobals\n";
  const int Functions = I % 3 == 0 ? 4000 : 1;
  for (int F = 0; F < Functions; ++F) {
    const std::string Name = "F" + N + "_" + std::to_string(F);
    Text += "function " + Name + " takes integer k returns integer\n"
            "  local integer x = Tally()\n"
            "  call KillUnit(u" + N + ")\n"
            "  call Heal(u" + N + ")\n";
    if (F % 500 == 0) Text += "  set x = x + k + missing" + N + "\n";
    if (I % 4 == 1 && F == 0) Text += "//! child\n";
    Text += "  return x\nendfunction\n";
  }
  return Text;
}

// Opens map0.j to map<Count - 1>.j, each Script(I).
std::vector<TDocument> OpenScripts(TLspServer& Server, const TScratch& Scratch, int Count) {
  std::vector<TDocument> Documents;
  for (int I = 0; I < Count; ++I) {
    Documents.push_back({FileUri(Scratch.Path / ("map" + std::to_string(I) + ".j")), Script(I)});
    Server.Open(Documents.back().Uri, Documents.back().Text);
  }
  return Documents;
}

TEST(LspThreads, DocumentsCheckedAtOnceGetWhatEachGetsAlone) {
  TScratch Scratch;
  Scratch.Write("std.j", StandardBefore);
  const json Options = {{"standardFiles", {(Scratch.Path / "std.j").string()}}, {"maxDiagnostics", 0}};
  TLspServer Server;
  InitializeWith(Server, Options, 4);
  std::vector<TDocument> Documents = OpenScripts(Server, Scratch, 9);
  // Bursts of edits to every document at once, inside bodies (checked by
  // the body alone) and among the globals, with a change of the standard
  // file among them; then a document closed and opened again.
  const char* const Lines[] = {"  set x = x + 1\n", "  call Missing()\n", "  integer extra\n"};
  for (int Round = 0; Round < 6; ++Round) {
    for (TDocument& D : Documents) {
      const std::string Line = Lines[Round % 3];
      const size_t At = Line[2] == 'i' ? D.Text.find("endglobals") : D.Text.rfind("  return x");
      InsertLine(Server, D, At, Line);
    }
    if (Round == 3) {
      Scratch.Write("std.j", StandardAfter);
      ChangeStandardFile(Server, Scratch.Path / "std.j");
    }
  }
  Server.Notify("textDocument/didClose", {{"textDocument", {{"uri", Documents[2].Uri}}}});
  Documents[2].Text = Script(12);
  Documents[2].Version = 100;
  Server.Open(Documents[2].Uri, Documents[2].Text, Documents[2].Version);

  const std::map<std::string, json> Together = LastDiagnostics(Server, Documents);
  const std::map<std::string, json> Alone = EachAlone(Options, Documents);
  for (const TDocument& D : Documents) {
    SCOPED_TRACE(D.Uri);
    EXPECT_FALSE(Alone.at(D.Uri).empty());
    EXPECT_EQ(Together.at(D.Uri), Alone.at(D.Uri));
  }
  EXPECT_EQ(Server.Stop(), 0) << Server.Errors();
}

// The corpus maps, each twice, a vJass script and a standard file open at
// once, edited inside bodies at once, and all checked again after a change
// of the standard files.
TEST(LspThreadsCorpus, MapsCheckedAtOnceGetWhatEachGetsAlone) {
  if (!fs::is_directory(Corpus)) GTEST_SKIP() << "no corpus at " << Corpus;
  TScratch Scratch;
  const json Options = {{"standardFiles", {(Corpus / "std/common.j").string(), (Corpus / "std/Blizzard.j").string()}},
                        {"maxDiagnostics", 0}};
  std::vector<TDocument> Documents;
  for (int Copy = 0; Copy < 2; ++Copy)
    for (const char* Map : {"maps/5211dota.j", "maps/defendwintercastle.j", "maps/footmen-vs-grunts.j",
                            "maps/warcraftmaul.j", "maps/tribute-alliance.j", "vjass/unit-system.vjass.j"})
      Documents.push_back({FileUri(Scratch.Path / std::to_string(Copy) / fs::path(Map).filename()),
                           ReadBytes(Corpus / Map)});
  Documents.push_back({FileUri(fs::weakly_canonical(Corpus / "std/Blizzard.j")), ReadBytes(Corpus / "std/Blizzard.j")});
  TLspServer Server;
  InitializeWith(Server, Options, 8);
  for (const TDocument& D : Documents) Server.Open(D.Uri, D.Text);
  for (int Round = 0; Round < 2; ++Round)
    for (TDocument& D : Documents) InsertLine(Server, D, D.Text.rfind("endfunction"), "    call Missing(1)\n");
  ChangeStandardFile(Server, Corpus / "std/common.j");

  const std::map<std::string, json> Together = LastDiagnostics(Server, Documents);
  const std::map<std::string, json> Alone = EachAlone(Options, Documents);
  for (const TDocument& D : Documents) {
    SCOPED_TRACE(D.Uri);
    EXPECT_EQ(Together.at(D.Uri), Alone.at(D.Uri));
  }
  EXPECT_EQ(Server.Stop(), 0) << Server.Errors();
}

json RenameParams(const TDocument& D, const std::string& Name, const std::string& NewName) {
  return {{"textDocument", {{"uri", D.Uri}}}, {"position", PositionOf(D.Text, Name)}, {"newName", NewName}};
}

// A rename's answer: its edits or its refusal.
json Outcome(const json& Answer) { return Answer.contains("error") ? Answer["error"] : Answer["result"]; }

// Renames, each checked whole on a thread of the checks, while other
// documents are checked: each is answered as a server that checks one
// document at a time answers it alone.
TEST(LspThreads, RenamesCheckedBesideOtherDocumentsGetWhatEachGetsAlone) {
  TScratch Scratch;
  Scratch.Write("std.j", StandardBefore);
  const json Options = {{"standardFiles", {(Scratch.Path / "std.j").string()}}};
  TLspServer Server;
  InitializeWith(Server, Options, 4);
  std::vector<TDocument> Documents = OpenScripts(Server, Scratch, 8);
  LastDiagnostics(Server, Documents);
  // A local renamed, accepted; a function renamed to a native the standard
  // file lacks, which its calls then name, refused by the check.
  std::vector<std::pair<int64_t, json>> Renames;
  for (int I = 0; I < 4; ++I) {
    const TDocument& D = Documents[size_t(I)];
    const std::string N = std::to_string(I);
    const json Params = I % 2 ? RenameParams(D, "F" + N + "_0", "Heal") : RenameParams(D, "x = Tally", "y");
    Renames.emplace_back(Server.SendRequest("textDocument/rename", Params), Params);
  }
  for (int Round = 0; Round < 3; ++Round)
    for (size_t I = 4; I < Documents.size(); ++I)
      InsertLine(Server, Documents[I], Documents[I].Text.rfind("  return x"), "  call Missing()\n");

  std::vector<json> Together;
  for (const auto& [Id, Params] : Renames) Together.push_back(Outcome(Server.ResponseTo(Id)));
  LastDiagnostics(Server, std::vector<TDocument>(Documents.begin() + 4, Documents.end()));
  EXPECT_EQ(Server.Stop(), 0) << Server.Errors();

  TLspServer Alone;
  InitializeWith(Alone, Options, 1);
  for (size_t I = 0; I < Renames.size(); ++I) {
    SCOPED_TRACE(Documents[I].Uri);
    Alone.Open(Documents[I].Uri, Documents[I].Text);
    Alone.Diagnostics(Documents[I].Uri, 1);
    const json Expected = Outcome(Alone.Request("textDocument/rename", Renames[I].second));
    EXPECT_EQ(Together[I], Expected);
    EXPECT_EQ(Expected.contains("changes"), I % 2 == 0) << Expected;
  }
  EXPECT_EQ(Alone.Stop(), 0) << Alone.Errors();
}

// A rename is answered from the document as it is when its check is done:
// one changed or closed meanwhile is refused, and one asked right after a
// change waits for the check of the changed text.
TEST(LspThreads, ARenameOfADocumentChangedMeanwhileIsRefused) {
  TScratch Scratch;
  Scratch.Write("std.j", StandardBefore);
  TLspServer Server;
  Server.Initialize(json::object(),
                    {{"initializationOptions", {{"standardFiles", {(Scratch.Path / "std.j").string()}}}}});
  // Long enough for the rename's two checks to take far longer than the
  // reading of the change that comes in the same write as the request.
  TDocument D{FileUri(Scratch.Path / "map.j"), Script(0) + Script(3) + Script(6)};
  Server.Open(D.Uri, D.Text);
  Server.Diagnostics(D.Uri, 1);
  // Two messages in one write.
  auto Framed = [](const json& Message) {
    const std::string Body = Message.dump();
    return "Content-Length: " + std::to_string(Body.size()) + "\r\n\r\n" + Body;
  };
  auto Together = [&](const json& First, const json& Second) { Server.SendRaw(Framed(First) + Framed(Second)); };
  int64_t Id = 1000;
  auto Rename = [&] {
    return json{{"jsonrpc", "2.0"}, {"id", ++Id}, {"method", "textDocument/rename"},
                {"params", RenameParams(D, "x = Tally", "y")}};
  };
  // Adds a line of two uses of x to the text and returns the change.
  auto Change = [&] {
    const size_t At = D.Text.find("  return x");
    const json Where = Position(LineOf(D.Text, At), 0);
    const std::string Inserted = "  set x = x + 1\n";
    D.Text.insert(At, Inserted);
    return json{{"jsonrpc", "2.0"}, {"method", "textDocument/didChange"},
                {"params", {{"textDocument", {{"uri", D.Uri}, {"version", ++D.Version}}},
                            {"contentChanges", {{{"range", {{"start", Where}, {"end", Where}}}, {"text", Inserted}}}}}}};
  };

  const json Asked = Rename();
  Together(Asked, Change());
  EXPECT_EQ(Server.ResponseTo(Id)["error"]["message"],
            "The document changed while the rename was checked: rename again");
  const json Changed = Change();
  Together(Changed, Rename());
  // The declaration, three uses before and the two new lines' four.
  EXPECT_EQ(Server.ResponseTo(Id)["result"]["changes"][D.Uri].size(), 8u);

  Together(Rename(), {{"jsonrpc", "2.0"}, {"method", "textDocument/didClose"},
                      {"params", {{"textDocument", {{"uri", D.Uri}}}}}});
  EXPECT_EQ(Server.ResponseTo(Id)["error"]["message"], "The document was closed while the rename was checked");
  EXPECT_EQ(Server.Stop(), 0) << Server.Errors();
}

// A check that throws, inside a global's initialiser or, checked by the
// body alone, inside a function, is told as the document's one diagnostic
// and in a line of the log; requests are answered from the last completed
// check meanwhile, and the next checks on the same thread, of the same
// document and of others, give what they give alone.
TEST(LspCheckFailure, IsToldAndTheServerGoesOn) {
  TScratch Scratch;
  Scratch.Write("std.j", StandardBefore);
  const json Options = {{"standardFiles", {(Scratch.Path / "std.j").string()}}, {"checkThreads", 1}};
  TDocument A{FileUri(Scratch.Path / "a.j"), "globals\n  integer a = Tally() // fail_here\n  integer b = LIMIT\nendglobals\n"};
  TDocument B{FileUri(Scratch.Path / "b.j"),
              "function F takes integer k returns integer\n  local integer n = Tally()\n"
              "  if k > 0 then\n    set n = F(k - 1) + missing\n  endif\n  return n\nendfunction\n"};
  const json Failed = json::array({{{"range", {{"start", Position(0, 0)}, {"end", Position(0, 0)}}},
                                    {"severity", 1},
                                    {"source", "torvane"},
                                    {"message", "The check of this document failed: failed at TORVANE_LSP_FAIL_AT"}}});
  setenv("TORVANE_LSP_FAIL_AT", "fail_here", 1);
  TLspServer Server;
  unsetenv("TORVANE_LSP_FAIL_AT");
  Server.Initialize(json::object(), {{"initializationOptions", Options}});
  auto Hover = [&](const TDocument& D, const std::string& Name) {
    return Server.Request("textDocument/hover",
                          {{"textDocument", {{"uri", D.Uri}}}, {"position", PositionOf(D.Text, Name)}})["result"];
  };

  Server.Open(A.Uri, A.Text);
  EXPECT_EQ(Server.Diagnostics(A.Uri, 1), Failed);
  EXPECT_NE(Server.Errors().find("torvane-lsp: the check of " + A.Uri + " failed: failed at TORVANE_LSP_FAIL_AT"),
            std::string::npos) << Server.Errors();
  Server.Open(B.Uri, B.Text);
  const json BAlone = EachAlone(Options, {B}).at(B.Uri);
  EXPECT_EQ(Server.Diagnostics(B.Uri, 1), BAlone);

  InsertLine(Server, B, B.Text.find("  return n"), "  call Tally() // fail_here\n");
  EXPECT_EQ(Server.Diagnostics(B.Uri, B.Version), Failed);
  EXPECT_FALSE(Hover(B, "Tally").is_null());
  RemoveLine(Server, B, B.Text.find("  call Tally() // fail_here"));
  EXPECT_EQ(Server.Diagnostics(B.Uri, B.Version), BAlone);

  // A rename whose check throws is refused, and the next is checked.
  auto Rename = [&](const TDocument& D, const std::string& Name, const std::string& NewName) {
    return Server.Request("textDocument/rename", {{"textDocument", {{"uri", D.Uri}}},
                                                  {"position", PositionOf(D.Text, Name)},
                                                  {"newName", NewName}});
  };
  EXPECT_EQ(Rename(B, "n = Tally", "n_fail_here")["error"]["message"],
            "The check of the rename failed: failed at TORVANE_LSP_FAIL_AT");
  EXPECT_NE(Server.Errors().find("textDocument/rename: The check of the rename failed"), std::string::npos);
  EXPECT_EQ(Rename(B, "n = Tally", "m")["result"]["changes"][B.Uri].size(), 3u);

  RemoveLine(Server, A, A.Text.find("  integer a"));
  EXPECT_EQ(Server.Diagnostics(A.Uri, A.Version), EachAlone(Options, {A}).at(A.Uri));
  EXPECT_FALSE(Hover(A, "LIMIT").is_null());
  EXPECT_EQ(Server.Stop(), 0) << Server.Errors();
}

}  // namespace
}  // namespace torvane::test
