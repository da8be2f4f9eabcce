// The requests about names, over a small map after a small standard file:
// each case puts the caret at a place of the map (the first byte of a name,
// its last, right after it, a string, a comment, a directive, a line with
// an error, an unresolved name) and says what the answer must be.
#include <gtest/gtest.h>

#include "LspClient.h"

namespace torvane::test {
namespace {

const fs::path Names = fs::path(TORVANE_LSP_FIXTURES) / "names";

// The position of the Nth occurrence of Needle in Text, moved Shift bytes on.
json At(const std::string& Text, const std::string& Needle, int Nth = 0, int Shift = 0) {
  size_t Found = Text.find(Needle);
  while (Nth-- > 0) Found = Text.find(Needle, Found + 1);
  if (Found == std::string::npos) throw std::runtime_error("no " + Needle);
  Found += size_t(Shift);
  int64_t Line = std::count(Text.begin(), Text.begin() + int64_t(Found), '\n');
  int64_t Character = int64_t(Found - (Text.rfind('\n', Found - 1) + 1));
  if (Found == 0 || Text.rfind('\n', Found - 1) == std::string::npos) Character = int64_t(Found);
  return {{"line", Line}, {"character", Character}};
}

struct TSession {
  TLspServer Server;
  std::string Map = ReadBytes(Names / "map.j");
  std::string Common = ReadBytes(Names / "common.j");
  std::string MapUri = FileUri(Names / "map.j");
  std::string CommonUri = FileUri(Names / "common.j");

  explicit TSession(json Capabilities = json::object(), json Options = json::object()) {
    Options["standardFiles"] = {(Names / "common.j").string()};
    Server.Initialize(Capabilities, {{"initializationOptions", Options}});
    Server.Open(MapUri, Map);
    Server.Diagnostics(MapUri, 1);
  }
  ~TSession() { EXPECT_EQ(Server.Stop(), 0) << Server.Errors(); }

  json Ask(const std::string& Method, const json& Position, json Extra = json::object()) {
    Extra["textDocument"] = {{"uri", MapUri}};
    if (!Position.is_null()) Extra["position"] = Position;
    return Server.Request(Method, Extra);
  }
};

std::string Where(const json& Location) {
  if (Location.is_null()) return "-";
  std::string File = Location["uri"].get<std::string>();
  File = File.substr(File.rfind('/') + 1);
  return File + ":" + std::to_string(Location["range"]["start"]["line"].get<int>()) + ":" +
         std::to_string(Location["range"]["start"]["character"].get<int>()) + "-" +
         std::to_string(Location["range"]["end"]["character"].get<int>());
}

TEST(LspRequests, DefinitionAtEveryKindOfPlace) {
  TSession S;
  struct Case {
    const char* Name;
    json Position;
    std::string Expected;
  };
  const Case Cases[] = {
      {"first byte of a native's name", At(S.Map, "CreateUnit("), "common.j:5:7-17"},
      {"its last byte", At(S.Map, "CreateUnit(", 0, 9), "common.j:5:7-17"},
      {"right after it", At(S.Map, "CreateUnit(", 0, 10), "common.j:5:7-17"},
      {"a global, set", At(S.Map, "set made =", 0, 4), "map.j:2:12-16"},
      {"an array's index", At(S.Map, "[made]", 0, 1), "map.j:2:12-16"},
      {"a declaration itself", At(S.Map, "hero ="), "map.j:12:15-19"},
      {"a constant of the standard file", At(S.Map, "bj_MAX_PLAYERS"), "common.j:9:21-35"},
      {"a name in a line with an error", At(S.Map, "Make(1, 2)"), "map.j:5:9-13"},
      {"a type", At(S.Map, "unit u"), "common.j:2:5-9"},
      {"a built-in type", At(S.Map, "integer made"), "-"},
      {"an unresolved name", At(S.Map, "DisplayText"), "-"},
      {"inside a comment", At(S.Map, "KillUnit in a comment"), "-"},
      {"inside a string", At(S.Map, "Make in a string"), "-"},
      {"in a child document's directive", At(S.Map, "child"), "-"},
      {"a keyword", At(S.Map, "call KillUnit"), "-"},
      {"past the end of a line", {{"line", 2}, {"character", 400}}, "-"},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Name);
    json Answer = S.Ask("textDocument/definition", C.Position);
    ASSERT_TRUE(Answer.contains("result")) << Answer;
    EXPECT_EQ(Where(Answer["result"]), C.Expected);
  }
}

TEST(LspRequests, ReferencesAndHighlights) {
  TSession S;
  auto Count = [&](const char* Method, const json& Position, bool WithDeclaration) {
    json Answer = S.Ask(Method, Position, {{"context", {{"includeDeclaration", WithDeclaration}}}});
    return Answer["result"].is_null() ? -1 : int(Answer["result"].size());
  };
  EXPECT_EQ(Count("textDocument/references", At(S.Map, "made ="), true), 4);
  EXPECT_EQ(Count("textDocument/references", At(S.Map, "made ="), false), 3);
  // A native: its declaration in the standard file and its use in the map.
  json Uses = S.Ask("textDocument/references", At(S.Map, "CreateUnit"),
                    {{"context", {{"includeDeclaration", true}}}})["result"];
  ASSERT_EQ(Uses.size(), 2u);
  EXPECT_EQ(Where(Uses[0]), "common.j:5:7-17");
  EXPECT_EQ(Where(Uses[1]), "map.j:6:19-29");
  EXPECT_EQ(Count("textDocument/references", At(S.Map, "DisplayText"), true), -1);

  json Highlights = S.Ask("textDocument/documentHighlight", At(S.Map, "made + 1"))["result"];
  std::vector<std::pair<int, int>> Kinds;  // line, kind
  for (const json& H : Highlights) Kinds.push_back({H["range"]["start"]["line"], H["kind"]});
  EXPECT_EQ(Kinds, (std::vector<std::pair<int, int>>{{2, 1}, {7, 3}, {7, 2}, {8, 2}}));
}

TEST(LspRequests, HoverShowsTheDeclarationItsDocumentationAndPlace) {
  TSession Plain;
  auto Hover = [](TSession& S, const json& Position) {
    json Result = S.Ask("textDocument/hover", Position)["result"];
    return Result.is_null() ? std::string("-") : Result["contents"]["value"].get<std::string>();
  };
  EXPECT_EQ(Hover(Plain, At(Plain.Map, "CreateUnit")),
            "native CreateUnit takes integer owner, real x, real y returns unit\n\n"
            "Makes a unit for a player\nat a place.\n\ncommon.j:6");
  EXPECT_EQ(Hover(Plain, At(Plain.Map, "bj_MAX_PLAYERS")),
            "constant integer bj_MAX_PLAYERS = 12\n\ncommon.j:10");
  EXPECT_EQ(Hover(Plain, At(Plain.Map, "hero)")), "local unit hero\n\nmap.j:13");
  EXPECT_EQ(Hover(Plain, At(Plain.Map, "made =")), "integer made = 0\n\nHow many were made.\n\nmap.j:3");
  // A name with a diagnostic, and an unresolved one with its diagnostic only.
  EXPECT_EQ(Hover(Plain, At(Plain.Map, "Make(1, 2)")),
            "function Make takes integer owner returns unit\n\nmap.j:6\n\n"
            "Function 'Make' needs 1 parameters, but found 2");
  EXPECT_EQ(Hover(Plain, At(Plain.Map, "DisplayText")), "Undeclared identifier 'DisplayText'");
  EXPECT_EQ(Hover(Plain, At(Plain.Map, "KillUnit in")), "-");

  // Markdown, with the blocks of an annotated folder.
  TSession Rich({{"textDocument", {{"hover", {{"contentFormat", {"markdown"}}}}}}},
                {{"documentation", (Names / "docs").string()}});
  EXPECT_EQ(Hover(Rich, At(Rich.Map, "CreateUnit")),
            "```jass\nnative CreateUnit takes integer owner, real x, real y returns unit\n```\n\n"
            "Makes a unit for a player\nat a place.\n\nCreates a unit.\n\n- `owner` the player number\n"
            "- `x` where\n\n`common.j:6`");
}

TEST(LspRequests, CompletionBySignatureHelpAndContext) {
  TSession S;
  // Edits the map so that the caret stands after Typed, on a new line of Main.
  int64_t Version = 1;
  auto Type = [&](const std::string& Typed) {
    json Position = At(S.Map, "endfunction", 1);
    S.Server.Notify("textDocument/didChange",
                    {{"textDocument", {{"uri", S.MapUri}, {"version", ++Version}}},
                     {"contentChanges", {{{"range", {{"start", Position}, {"end", Position}}},
                                          {"text", "    " + Typed + "\n"}}}}});
    S.Server.Diagnostics(S.MapUri, Version);
    json Caret = Position;
    Caret["character"] = 4 + Typed.size();
    return Caret;
  };
  auto Labels = [&](const json& Caret, size_t Most = 6) {
    json Items = S.Ask("textDocument/completion", Caret)["result"]["items"];
    std::sort(Items.begin(), Items.end(),
              [](const json& A, const json& B) { return A["sortText"] < B["sortText"]; });
    std::string Out;
    for (size_t I = 0; I < Items.size() && I < Most; ++I) Out += Items[I]["label"].get<std::string>() + " ";
    return Out;
  };
  EXPECT_EQ(Labels(Type("call Cre")), "CreateUnit CreateItem ");
  // The map's own functions before those of the standard files.
  EXPECT_EQ(Labels(Type("call ")), "Make Main CreateUnit CreateItem KillUnit ");
  EXPECT_EQ(Labels(Type("set ")), "hero made made_units ");
  EXPECT_EQ(Labels(Type("local ")), "integer real string boolean code handle ");
  // A unit is wanted: the local first, then what gives a unit, the map's first.
  EXPECT_EQ(Labels(Type("call KillUnit(")), "hero made_units Make CreateUnit made Main ");

  json Help = S.Ask("textDocument/signatureHelp", Type("call CreateUnit(1, 2.0, "))["result"];
  EXPECT_EQ(Help["signatures"][0]["label"], "native CreateUnit takes integer owner, real x, real y returns unit");
  EXPECT_EQ(Help["activeParameter"], 2);
  EXPECT_EQ(Help["signatures"][0]["parameters"][2]["label"], json::array({47, 53}));
  EXPECT_TRUE(S.Ask("textDocument/signatureHelp", Type("call Nothing("))["result"].is_null());

  // The documentation comes with completionItem/resolve.
  json Items = S.Ask("textDocument/completion", Type("call CreateU"))["result"]["items"];
  ASSERT_FALSE(Items.empty());
  json Resolved = S.Server.Request("completionItem/resolve", Items[0])["result"];
  EXPECT_EQ(Resolved["documentation"]["value"], "Makes a unit for a player\nat a place.\n\n`common.j:6`");
}

TEST(LspRequests, SymbolsOfTheDocumentAndTheWorkspace) {
  TSession S;
  json Symbols = S.Ask("textDocument/documentSymbol", nullptr)["result"];
  std::string Outline;
  for (const json& Symbol : Symbols) {
    Outline += Symbol["name"].get<std::string>() + "(" + std::to_string(Symbol["kind"].get<int>()) + ")";
    if (Symbol.contains("children")) {
      Outline += "[";
      for (const json& Child : Symbol["children"]) Outline += Child["name"].get<std::string>() + " ";
      Outline += "]";
    }
    Outline += " ";
  }
  EXPECT_EQ(Outline, "made(13) made_units(13) Make(12)[owner u ] Main(12)[hero ] ");
  EXPECT_EQ(Symbols[2]["detail"], "takes integer owner returns unit");
  EXPECT_EQ(Symbols[2]["range"]["start"]["line"], 5);
  EXPECT_EQ(Symbols[2]["range"]["end"]["line"], 10);

  json Found = S.Server.Request("workspace/symbol", {{"query", "cu"}})["result"];
  std::string Names;
  for (const json& Symbol : Found) Names += Symbol["name"].get<std::string>() + " ";
  EXPECT_EQ(Names, "CreateUnit whichUnit ");
  EXPECT_EQ(Where(Found[0]["location"]), "common.j:5:7-17");
}

TEST(LspRequests, RenameALocalOrSayWhyNot) {
  TSession S;
  auto Rename = [&](const json& Position, const std::string& Name) {
    return S.Ask("textDocument/rename", Position, {{"newName", Name}});
  };
  json Edits = Rename(At(S.Map, "u = "), "created")["result"]["changes"][S.MapUri];
  std::vector<std::string> Places;
  for (const json& E : Edits) {
    EXPECT_EQ(E["newText"], "created");
    Places.push_back(std::to_string(E["range"]["start"]["line"].get<int>()) + ":" +
                     std::to_string(E["range"]["start"]["character"].get<int>()));
  }
  EXPECT_EQ(Places, (std::vector<std::string>{"6:15", "8:27", "9:11"}));
  json Prepared = S.Ask("textDocument/prepareRename", At(S.Map, "u = "))["result"];
  EXPECT_EQ(Prepared["placeholder"], "u");

  struct Refusal {
    const char* Name;
    json Position;
    std::string NewName, Message;
  };
  const Refusal Refusals[] = {
      {"a standard name", At(S.Map, "CreateUnit"), "Make2",
       "'CreateUnit' is declared in the standard file common.j:6 and cannot be renamed"},
      {"a keyword", At(S.Map, "call KillUnit"), "x",
       "'call' is a keyword or a built-in type, not a name to rename"},
      {"not a name", At(S.Map, "u = "), "1u",
       "'1u' is not a name: a name is a letter or \"_\", then letters, digits and \"_\""},
      {"a keyword as the new name", At(S.Map, "u = "), "set", "'set' is a keyword or a built-in type"},
      {"a parameter of the same function", At(S.Map, "u = "), "owner",
       "'owner' is already declared in function Make (map.j:6)"},
      {"a function seen from a local", At(S.Map, "hero ="), "Make",
       "'Make' is already declared as a function (map.j:6)"},
      {"a global that a local would hide where it is used", At(S.Map, "u = "), "made",
       "'made' is used in function Make, where it would then name the renamed local"},
      {"an unresolved name", At(S.Map, "DisplayText"), "x", "'DisplayText' is not declared"},
      // Clashes the index does not show: the renamed text is checked.
      {"a global array to a local of a function that does not use it", At(S.Map, "made_units"), "hero",
       "Renaming 'made_units' to 'hero' would break the script: at map.j:13 the check would report "
       "\"'hero' hides the variable of the same name\""},
      {"a function to the name of a call of nothing declared", At(S.Map, "Main takes"), "DisplayText",
       "Renaming 'Main' to 'DisplayText' would break the script: at map.j:15 the check would report "
       "\"Function 'DisplayText' needs 0 parameters, but found 1\""},
  };
  for (const Refusal& R : Refusals) {
    SCOPED_TRACE(R.Name);
    json Answer = Rename(R.Position, R.NewName);
    ASSERT_TRUE(Answer.contains("error")) << Answer;
    EXPECT_EQ(Answer["error"]["message"], R.Message);
  }
  EXPECT_TRUE(S.Ask("textDocument/prepareRename", At(S.Map, "CreateUnit")).contains("error"));
}

TEST(LspRequests, FoldsAndSemanticTokens) {
  TSession S;
  std::vector<std::pair<int, int>> Folds;
  json Answer = S.Ask("textDocument/foldingRange", nullptr);
  ASSERT_TRUE(Answer["result"].is_array()) << Answer;
  for (const json& F : Answer["result"])
    Folds.push_back({F["startLine"], F["endLine"]});
  EXPECT_EQ(Folds, (std::vector<std::pair<int, int>>{{0, 3}, {5, 9}, {11, 16}}));

  json Data = S.Ask("textDocument/semanticTokens/full", nullptr)["result"]["data"];
  // Decoded: line, character, length, type, modifiers.
  std::vector<std::array<int, 5>> Tokens;
  int Line = 0, Character = 0;
  for (size_t I = 0; I + 4 < Data.size(); I += 5) {
    Line += Data[I].get<int>();
    Character = Data[I].get<int>() ? Data[I + 1].get<int>() : Character + Data[I + 1].get<int>();
    Tokens.push_back({Line, Character, Data[I + 2], Data[I + 3], Data[I + 4]});
  }
  auto Token = [&](int L, int C) {
    for (const auto& T : Tokens)
      if (T[0] == L && T[1] == C) return std::make_pair(T[3], T[4]);
    return std::make_pair(-1, -1);
  };
  // Types: function 0, native 1, parameter 2, local 3, global 4, constant 5, type 6.
  // Modifiers: declaration 1, readonly 2, defaultLibrary 4.
  EXPECT_EQ(Token(2, 12), std::make_pair(4, 1));   // made, declared
  EXPECT_EQ(Token(6, 19), std::make_pair(1, 4));   // CreateUnit, a native of the standard file
  EXPECT_EQ(Token(6, 30), std::make_pair(2, 0));   // owner, a parameter
  EXPECT_EQ(Token(12, 27), std::make_pair(5, 6));  // bj_MAX_PLAYERS, a standard constant
  EXPECT_EQ(Token(12, 22), std::make_pair(0, 0));  // Make, the map's function
  EXPECT_EQ(Token(2, 4), std::make_pair(6, 4));    // integer, a built-in type
  EXPECT_EQ(Token(14, 9), std::make_pair(-1, -1)); // DisplayText, unresolved
}

// A request that arrives before the check of the last change: the answer
// is right for the text the client has, whichever check it comes from.
TEST(LspRequests, AnswersFollowChangesNotYetChecked) {
  TSession S;
  for (int Version = 2; Version <= 30; ++Version) {
    json Top = {{"line", 0}, {"character", 0}};
    S.Server.Notify("textDocument/didChange",
                    {{"textDocument", {{"uri", S.MapUri}, {"version", Version}}},
                     {"contentChanges", {{{"range", {{"start", Top}, {"end", Top}}}, {"text", "\n"}}}}});
    const int Lines = Version - 1;
    json Answer = S.Ask("textDocument/definition", {{"line", 7 + Lines}, {"character", 8}});
    EXPECT_EQ(Where(Answer["result"]), "map.j:" + std::to_string(2 + Lines) + ":12-16") << Version;
  }
}

}  // namespace
}  // namespace torvane::test
