// The requests about names over a vJass workspace of three files (two
// libraries with structs, one requiring the other, a module and a text
// macro; a scope that uses both), with only one of them open: each case
// puts the caret at a place of a file (the first or last byte of a name,
// inside a macro's run, a private member from outside its struct) and says
// what the answer must be.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <map>
#include <set>

#include "LspClient.h"

namespace torvane::test {
namespace {

const fs::path Workspace = fs::path(TORVANE_LSP_FIXTURES) / "vjass";

// "Vectors.vj:6:11-17": a location's file, line, and first and last character.
std::string Where(const json& Location) {
  if (Location.is_null()) return "-";
  std::string File = Location["uri"].get<std::string>();
  File = File.substr(File.rfind('/') + 1);
  const json& Range = Location["range"];
  return File + ":" + std::to_string(Range["start"]["line"].get<int>()) + ":" +
         std::to_string(Range["start"]["character"].get<int>()) + "-" +
         std::to_string(Range["end"]["character"].get<int>());
}

struct TFile {
  std::string Text, Uri;
};

struct TSession {
  TLspServer Server;
  std::map<std::string, TFile> Files;
  int64_t Version = 1;
  std::set<std::string> Typing;  // the files a line is typed in

  TSession() {
    for (const char* Name : {"Vectors.vj", "Movers.vj", "Main.vj"})
      Files[Name] = {ReadBytes(Workspace / Name), FileUri(Workspace / Name)};
    json Options = {{"standardFiles", {(Workspace / "common.j").string(), (Workspace / "Blizzard.j").string()}}};
    Server.Initialize(json::object(), {{"rootUri", FileUri(Workspace)}, {"initializationOptions", Options}});
    OpenAndCheck("Main.vj");
  }
  ~TSession() { EXPECT_EQ(Server.Stop(), 0) << Server.Errors(); }

  void OpenAndCheck(const std::string& Name) {
    Server.Notify("textDocument/didOpen", {{"textDocument",
                                            {{"uri", Files[Name].Uri},
                                             {"languageId", "vjass"},
                                             {"version", 1},
                                             {"text", Files[Name].Text}}}});
    Server.Diagnostics(Files[Name].Uri, 1);
  }

  // The place of the Nth Needle in the file, moved Shift bytes on.
  json At(const std::string& Name, const std::string& Needle, int Nth = 0, int Shift = 0) {
    const std::string& Text = Files.at(Name).Text;
    size_t Found = Text.find(Needle);
    while (Found != std::string::npos && Nth-- > 0) Found = Text.find(Needle, Found + 1);
    if (Found == std::string::npos) throw std::runtime_error("no " + Needle + " in " + Name);
    Found += size_t(Shift);
    const size_t LineStart = Text.rfind('\n', Found - 1) == std::string::npos || Found == 0
                                 ? 0
                                 : Text.rfind('\n', Found - 1) + 1;
    return {{"line", std::count(Text.begin(), Text.begin() + int64_t(Found), '\n')},
            {"character", Found - LineStart}};
  }

  json Ask(const std::string& Method, const std::string& Name, const json& Position, json Extra = json::object()) {
    Extra["textDocument"] = {{"uri", Files.at(Name).Uri}};
    if (!Position.is_null()) Extra["position"] = Position;
    return Server.Request(Method, Extra);
  }

  // Writes Typed on a line of its own before the line that starts with
  // Before in the file (Main's "endfunction"), in place of the line typed
  // there before, and waits for its check; the caret after it.
  json Type(const std::string& Typed, const std::string& Name = "Main.vj",
            const std::string& Before = "    endfunction") {
    TFile& File = Files[Name];
    json Line = At(Name, "\n" + Before, 0, 1);
    json End = Line;
    if (!Typing.insert(Name).second) End["line"] = Line["line"].get<int>() + 1;
    Server.Notify("textDocument/didChange",
                  {{"textDocument", {{"uri", File.Uri}, {"version", ++Version}}},
                   {"contentChanges", {{{"range", {{"start", Line}, {"end", End}}}, {"text", Typed + "\n"}}}}});
    Server.Diagnostics(File.Uri, Version);
    json Caret = Line;
    Caret["character"] = Typed.size();
    return Caret;
  }
};

TEST(LspVJassRequests, DefinitionAcrossFiles) {
  TSession S;
  S.OpenAndCheck("Movers.vj");
  S.OpenAndCheck("Vectors.vj");
  struct Case {
    const char* Name;
    std::string File;
    json Position;
    std::string Expected;
  };
  const Case Cases[] = {
      {"a struct, first byte", "Main.vj", S.At("Main.vj", "Vector v"), "Vectors.vj:6:11-17"},
      {"a struct, last byte", "Main.vj", S.At("Main.vj", "Vector v", 0, 5), "Vectors.vj:6:11-17"},
      {"a static method", "Main.vj", S.At("Main.vj", "make("), "Vectors.vj:18:22-26"},
      {"a method, last byte", "Main.vj", S.At("Main.vj", "length()", 0, 5), "Vectors.vj:13:15-21"},
      {"a member through a local", "Main.vj", S.At("Main.vj", "position"), "Movers.vj:11:15-23"},
      {"a library after requires", "Movers.vj", S.At("Movers.vj", "Vectors"), "Vectors.vj:0:8-15"},
      {"a module after implement", "Movers.vj", S.At("Movers.vj", "Counted", 1), "Movers.vj:2:11-18"},
      {"a module's method through thistype", "Movers.vj", S.At("Movers.vj", "bump()"), "Movers.vj:4:22-26"},
      {"a member a macro's run declares", "Movers.vj", S.At("Movers.vj", "v.x", 0, 2), "Vectors.vj:7:39-40"},
      {"this. inside a method", "Movers.vj", S.At("Movers.vj", "this.position", 0, 5), "Movers.vj:11:15-23"},
      {"a native from a method", "Vectors.vj", S.At("Vectors.vj", "SquareRoot"), "common.j:2:7-17"},
      {"a text macro from its run", "Vectors.vj", S.At("Vectors.vj", "VECTOR_FIELD", 1), "Vectors.vj:2:14-26"},
      {"a private member from its own method", "Vectors.vj", S.At("Vectors.vj", "this.uses", 0, 5),
       "Vectors.vj:9:24-28"},
      {"a keyword", "Main.vj", S.At("Main.vj", "local"), "-"},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Name);
    json Answer = S.Ask("textDocument/definition", C.File, C.Position);
    ASSERT_TRUE(Answer.contains("result")) << Answer;
    EXPECT_EQ(Where(Answer["result"]), C.Expected);
  }
  // A private member seen from outside its struct: reported, and still found.
  json Caret = S.Type("        set d = v.uses");
  EXPECT_EQ(Where(S.Ask("textDocument/definition", "Main.vj", Caret)["result"]), "Vectors.vj:9:24-28");
}

TEST(LspVJassRequests, ReferencesAndHighlightsOfAMember) {
  TSession S;
  // x is declared by a macro's run in Vectors.vj and used there and in
  // Movers.vj, neither of them open.
  json Found = S.Ask("textDocument/references", "Main.vj", S.At("Main.vj", "position"),
                     {{"context", {{"includeDeclaration", true}}}})["result"];
  std::vector<std::string> Places;
  for (const json& Location : Found) Places.push_back(Where(Location));
  std::sort(Places.begin(), Places.end());
  EXPECT_EQ(Places, (std::vector<std::string>{"Main.vj:5:14-22", "Movers.vj:11:15-23", "Movers.vj:14:34-42"}));

  S.OpenAndCheck("Vectors.vj");
  Found = S.Ask("textDocument/references", "Vectors.vj", S.At("Vectors.vj", "v.x", 0, 2),
                {{"context", {{"includeDeclaration", false}}}})["result"];
  Places.clear();
  for (const json& Location : Found) Places.push_back(Where(Location));
  std::sort(Places.begin(), Places.end());
  EXPECT_EQ(Places, (std::vector<std::string>{"Movers.vj:15:18-19", "Movers.vj:15:24-25", "Vectors.vj:15:35-36",
                                              "Vectors.vj:15:44-45", "Vectors.vj:20:18-19"}));

  // In the document only: the declaration, a write, a read.
  json Highlights = S.Ask("textDocument/documentHighlight", "Vectors.vj", S.At("Vectors.vj", "uses ="))["result"];
  std::vector<std::pair<int, int>> Kinds;  // line, kind
  for (const json& H : Highlights) Kinds.push_back({H["range"]["start"]["line"], H["kind"]});
  EXPECT_EQ(Kinds, (std::vector<std::pair<int, int>>{{9, 1}, {14, 3}, {14, 2}}));
}

TEST(LspVJassRequests, HoverShowsTheHeadingAsWrittenItsCommentAndPlace) {
  TSession S;
  auto Hover = [&](const std::string& File, const json& Position) {
    json Result = S.Ask("textDocument/hover", File, Position)["result"];
    return Result.is_null() ? std::string("-") : Result["contents"]["value"].get<std::string>();
  };
  EXPECT_EQ(Hover("Main.vj", S.At("Main.vj", "length")),
            "method length takes nothing returns real\n\nThe length of the vector,\nfrom the origin.\n\n"
            "Vectors.vj:14");
  EXPECT_EQ(Hover("Main.vj", S.At("Main.vj", "make", 0, 3)),
            "static method make takes real x, real y returns thistype\n\nVectors.vj:19");
  // A private member seen from outside: its declaration, and the diagnostic there.
  json Caret = S.Type("        set d = v.uses");
  Caret["character"] = Caret["character"].get<int>() - 2;
  EXPECT_EQ(Hover("Main.vj", Caret),
            "private integer uses = 0\n\nVectors.vj:10\n\n'uses' is private to struct 'Vector'");
  S.OpenAndCheck("Movers.vj");
  // A member a macro's run declares, at a use of it.
  EXPECT_EQ(Hover("Movers.vj", S.At("Movers.vj", "v.x", 0, 2)), "real x = 0.0\n\nVectors.vj:8");
  EXPECT_EQ(Hover("Movers.vj", S.At("Movers.vj", "Vectors")), "library Vectors\n\nVectors.vj:1");
  EXPECT_EQ(Hover("Movers.vj", S.At("Movers.vj", "Movers")), "library Movers requires Vectors\n\nMovers.vj:1");
  EXPECT_EQ(Hover("Movers.vj", S.At("Movers.vj", "count =")), "static integer count = 0\n\nMovers.vj:4");
}

TEST(LspVJassRequests, CompletionKnowsTheStructOfTheExpression) {
  TSession S;
  auto Labels = [&](const json& Caret) {
    std::set<std::string> Found;
    const json Answer = S.Ask("textDocument/completion", "Main.vj", Caret);
    for (const json& Item : Answer["result"]["items"])
      Found.insert(Item["label"].get<std::string>());
    return Found;
  };
  auto Has = [](const std::set<std::string>& Found, std::initializer_list<const char*> Names) {
    std::string Missing;
    for (const char* Name : Names)
      if (!Found.count(Name)) Missing += std::string(Name) + " ";
    return Missing;
  };
  // An instance: its members and methods, not the private one, nor another struct's.
  std::set<std::string> Instance = Labels(S.Type("        set d = v."));
  EXPECT_EQ(Has(Instance, {"x", "y", "length"}), "");
  for (const char* Hidden : {"uses", "position"}) EXPECT_FALSE(Instance.count(Hidden)) << Hidden;
  // The struct: its static methods.
  std::set<std::string> Static = Labels(S.Type("        set v = Vector."));
  EXPECT_EQ(Has(Static, {"make", "create"}), "");
  EXPECT_FALSE(Static.count("x") || Static.count("length"));
  // A member's struct, through another struct.
  std::set<std::string> Chained = Labels(S.Type("        set d = m.position."));
  EXPECT_EQ(Has(Chained, {"x", "length"}), "");
  EXPECT_FALSE(Chained.count("step"));
  // Inside a method: thistype., this. with the private member.
  S.OpenAndCheck("Vectors.vj");
  auto InVector = [&](const std::string& Typed) {
    const json Answer =
        S.Ask("textDocument/completion", "Vectors.vj", S.Type(Typed, "Vectors.vj", "        endmethod"));
    std::set<std::string> Found;
    for (const json& Item : Answer["result"]["items"]) Found.insert(Item["label"].get<std::string>());
    return Found;
  };
  EXPECT_EQ(Has(InVector("            set this.uses = this."), {"uses", "x", "length"}), "");
  std::set<std::string> Own = InVector("            call thistype.");
  EXPECT_TRUE(Own.count("make") && !Own.count("x")) << Own.size();

  // An item's documentation, from the file that declares it.
  const json Items0 = S.Ask("textDocument/completion", "Main.vj", S.Type("        set d = v.len"))["result"]["items"];
  ASSERT_FALSE(Items0.empty());
  EXPECT_EQ(S.Server.Request("completionItem/resolve", Items0[0])["result"]["documentation"]["value"],
            "The length of the vector,\nfrom the origin.\n\n`Vectors.vj:14`");

  // The JASS completions in a body: the locals first.
  json Items = S.Ask("textDocument/completion", "Main.vj", S.Type("        call m.step("))["result"]["items"];
  ASSERT_GE(Items.size(), 3u);
  std::sort(Items.begin(), Items.end(), [](const json& A, const json& B) { return A["sortText"] < B["sortText"]; });
  std::set<std::string> First;
  for (size_t I = 0; I < 3; ++I) First.insert(Items[I]["label"].get<std::string>());
  EXPECT_EQ(First, (std::set<std::string>{"d", "m", "v"}));

  json Help = S.Ask("textDocument/signatureHelp", "Main.vj", S.Type("        set v = Vector.make(1.0, "))["result"];
  ASSERT_FALSE(Help.is_null());
  EXPECT_EQ(Help["signatures"][0]["label"], "static method make takes real x, real y returns thistype");
  EXPECT_EQ(Help["activeParameter"], 1);
}

TEST(LspVJassRequests, CompletionOfLibrariesModulesAndMacros) {
  TSession S;
  // A scope of its own at the end of Main.vj.
  TFile& Main = S.Files["Main.vj"];
  auto Offer = [&](const std::string& Typed) {
    const size_t LastLine = Main.Text.rfind('\n') + 1;
    json End = {{"line", std::count(Main.Text.begin(), Main.Text.end(), '\n')},
                {"character", Main.Text.size() - LastLine}};
    S.Server.Notify("textDocument/didChange",
                    {{"textDocument", {{"uri", Main.Uri}, {"version", ++S.Version}}},
                     {"contentChanges", {{{"range", {{"start", End}, {"end", End}}}, {"text", Typed}}}}});
    S.Server.Diagnostics(Main.Uri, S.Version);
    Main.Text.insert(Main.Text.size(), Typed);
    json Caret = S.At("Main.vj", Typed, 0, int(Typed.size()));
    std::set<std::string> Found;
    const json Answer = S.Ask("textDocument/completion", "Main.vj", Caret);
    for (const json& Item : Answer["result"]["items"])
      Found.insert(Item["label"].get<std::string>());
    return Found;
  };
  std::set<std::string> Libraries = Offer("library Extra requires ");
  EXPECT_TRUE(Libraries.count("Movers") && Libraries.count("Vectors") && !Libraries.count("Counted"));
  std::set<std::string> Modules = Offer("\n    struct Other\n        implement ");
  EXPECT_TRUE(Modules.count("Counted")) << Modules.size();
  std::set<std::string> Macros = Offer("\n        //! runtextmacro ");
  EXPECT_EQ(Macros, (std::set<std::string>{"VECTOR_FIELD"}));
}

TEST(LspVJassRequests, SymbolsOfAFileAndOfTheWholeWorkspace) {
  TSession S;
  S.OpenAndCheck("Vectors.vj");
  std::function<std::string(const json&)> Outline = [&](const json& Symbols) {
    std::string Out;
    for (const json& Symbol : Symbols) {
      Out += Symbol["name"].get<std::string>() + "(" + std::to_string(Symbol["kind"].get<int>()) + ")";
      if (Symbol.contains("children") && !Symbol["children"].empty())
        Out.append("[").append(Outline(Symbol["children"])).append("]");
      Out += " ";
    }
    if (!Out.empty()) Out.pop_back();
    return Out;
  };
  EXPECT_EQ(Outline(S.Ask("textDocument/documentSymbol", "Vectors.vj", nullptr)["result"]),
            "Vectors(4)[VECTOR_FIELD(12) Vector(23)[x(8) y(8) uses(8) length(6) make(6)]]");

  // Found in files that are not open.
  json Found = S.Server.Request("workspace/symbol", {{"query", "Mover"}})["result"];
  std::vector<std::string> Names;
  for (const json& Symbol : Found) Names.push_back(Symbol["name"].get<std::string>() + " " + Where(Symbol["location"]));
  std::sort(Names.begin(), Names.end());
  EXPECT_EQ(Names, (std::vector<std::string>{"Mover Movers.vj:9:11-16", "Movers Movers.vj:0:8-14"}));
}

TEST(LspVJassRequests, RenameAcrossFilesOrSayWhyNot) {
  TSession S;
  S.OpenAndCheck("Movers.vj");
  json Answer = S.Ask("textDocument/rename", "Main.vj", S.At("Main.vj", "length"), {{"newName", "size"}});
  ASSERT_TRUE(Answer.contains("result")) << Answer;
  std::vector<std::string> Places;
  for (const auto& [Uri, Edits] : Answer["result"]["changes"].items())
    for (const json& Edit : Edits) {
      EXPECT_EQ(Edit["newText"], "size");
      Places.push_back(Where({{"uri", Uri}, {"range", Edit["range"]}}));
    }
  std::sort(Places.begin(), Places.end());
  EXPECT_EQ(Places, (std::vector<std::string>{"Main.vj:4:25-31", "Vectors.vj:13:15-21"}));

  // A struct: its name in each file, not the "thistype" that stands for it.
  json Struct = S.Ask("textDocument/rename", "Main.vj", S.At("Main.vj", "Vector v"), {{"newName", "Vec2"}});
  std::map<std::string, size_t> PerFile;
  for (const auto& [Uri, Edits] : Struct["result"]["changes"].items())
    PerFile[Uri.substr(Uri.rfind('/') + 1)] = Edits.size();
  EXPECT_EQ(PerFile, (std::map<std::string, size_t>{{"Main.vj", 2}, {"Movers.vj", 2}, {"Vectors.vj", 1}})) << Struct;

  json Prepared = S.Ask("textDocument/prepareRename", "Main.vj", S.At("Main.vj", "position", 0, 7))["result"];
  EXPECT_EQ(Prepared["placeholder"], "position");
  S.OpenAndCheck("Vectors.vj");
  json Compiler = S.Ask("textDocument/prepareRename", "Vectors.vj", S.At("Vectors.vj", "create"));
  EXPECT_EQ(Compiler["error"]["message"], "'create' is declared by the compiler and cannot be renamed") << Compiler;

  struct Refusal {
    const char* Name;
    std::string File;
    json Position;
    std::string NewName, Message;
  };
  const Refusal Refusals[] = {
      {"a method to another of its struct", "Main.vj", S.At("Main.vj", "length"), "make",
       "'make' is already declared (Vectors.vj:19) where 'length' is declared or used"},
      {"a member to a method of its struct", "Main.vj", S.At("Main.vj", "position"), "step",
       "'step' is already declared (Movers.vj:14) where 'position' is declared or used"},
      {"a method to a method of a module its struct implements", "Movers.vj", S.At("Movers.vj", "step"), "bump",
       "'bump' is already declared (Movers.vj:5) where 'step' is declared or used"},
      {"a name a macro's run declares", "Movers.vj", S.At("Movers.vj", "v.x", 0, 2), "z",
       "'x' comes from a text macro's expansion (Vectors.vj:8): renaming it would change the macro"},
      {"a keyword as the new name", "Main.vj", S.At("Main.vj", "length"), "endif",
       "'endif' is a keyword or a built-in type"},
  };
  for (const Refusal& R : Refusals) {
    SCOPED_TRACE(R.Name);
    json Refused = S.Ask("textDocument/rename", R.File, R.Position, {{"newName", R.NewName}});
    ASSERT_TRUE(Refused.contains("error")) << Refused;
    EXPECT_EQ(Refused["error"]["message"], R.Message);
  }
}

TEST(LspVJassRequests, FoldsAndSemanticTokens) {
  TSession S;
  S.OpenAndCheck("Movers.vj");
  std::vector<std::pair<int, int>> Folds;
  const json Answer = S.Ask("textDocument/foldingRange", "Movers.vj", nullptr);
  for (const json& F : Answer["result"])
    Folds.push_back({F["startLine"], F["endLine"]});
  // The library, the module and its method, the struct and its method.
  EXPECT_EQ(Folds, (std::vector<std::pair<int, int>>{{0, 18}, {2, 6}, {4, 5}, {9, 17}, {13, 16}}));

  json Data = S.Ask("textDocument/semanticTokens/full", "Movers.vj", nullptr)["result"]["data"];
  std::vector<std::array<int, 5>> Tokens;  // line, character, length, type, modifiers
  int Line = 0, Character = 0;
  for (size_t I = 0; I + 4 < Data.size(); I += 5) {
    Line += Data[I].get<int>();
    Character = Data[I].get<int>() ? Data[I + 1].get<int>() : Character + Data[I + 1].get<int>();
    Tokens.push_back({Line, Character, Data[I + 2], Data[I + 3], Data[I + 4]});
  }
  auto Token = [&](const std::string& Needle, int Nth = 0) {
    json At = S.At("Movers.vj", Needle, Nth);
    for (const auto& T : Tokens)
      if (T[0] == At["line"] && T[1] == At["character"]) return std::make_pair(T[3], T[4]);
    return std::make_pair(-1, -1);
  };
  // Types: struct 7, method 8, member 9, staticMember 10, library 11,
  // module 12. Modifiers: declaration 1, static 8.
  EXPECT_EQ(Token("Movers"), std::make_pair(11, 1));
  EXPECT_EQ(Token("Vectors"), std::make_pair(11, 0));
  EXPECT_EQ(Token("Counted", 1), std::make_pair(12, 0));
  EXPECT_EQ(Token("Vector position"), std::make_pair(7, 0));
  EXPECT_EQ(Token("position"), std::make_pair(9, 1));
  EXPECT_EQ(Token("count ="), std::make_pair(10, 9));
  EXPECT_EQ(Token("bump()"), std::make_pair(8, 8));
  EXPECT_EQ(Token("step"), std::make_pair(8, 1));
}

}  // namespace
}  // namespace torvane::test
