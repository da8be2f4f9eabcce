// The server publishes for each corpus script what torvane-check reports for
// it after the same standard files.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <random>
#include <set>
#include <tuple>

#include "../cli/RunCheck.h"
#include "LspClient.h"

namespace torvane::test {
namespace {

const fs::path Corpus = TORVANE_CORPUS;

struct CorpusRun {
  const char* Name;
  std::vector<const char*> Standard;
  const char* File;
  const char* Client = nullptr;  // one that keeps a lone CR inside its line
};

#define STD "std/common.j", "std/Blizzard.j"

const CorpusRun Runs[] = {
    {"Common", {}, "std/common.j"},
    {"Blizzard132", {"std/common-1.32.j"}, "std/Blizzard-1.32.j"},
    {"Map5211dota", {STD}, "maps/5211dota.j"},
    {"MapDefendWintercastle", {STD}, "maps/defendwintercastle.j"},
    {"MapFootmenVsGrunts", {STD}, "maps/footmen-vs-grunts.j"},
    {"MapDefendWintercastleNeovim", {STD}, "maps/defendwintercastle.j", "Neovim"},
    {"MapFootmenVsGruntsNeovim", {STD}, "maps/footmen-vs-grunts.j", "Neovim"},
    {"MapWarcraftMaul", {STD}, "maps/warcraftmaul.j"},
    {"MapTributeAlliance", {"std/common-1.32.j", "std/Blizzard-1.32.j"}, "maps/tribute-alliance.j"},
    {"VJass", {STD}, "vjass/unit-system.vjass.j"},
};

void PrintTo(const CorpusRun& Run, std::ostream* Out) { *Out << Run.Name; }

// The corpus scripts are UTF-8: a client sends their text as it is. Every
// diagnostic is published (maxDiagnostics 0), to be compared.
const json Utf8Positions = {{"general", {{"positionEncodings", {"utf-8"}}}}};

using TDiagnostic = std::tuple<int64_t, int64_t, int64_t, int64_t, std::string, std::string>;

// Line and column of each byte offset, lines ended by LF, CR or CR LF (by
// LF alone when LoneCrEndsLine is false); the server counts columns in
// bytes of UTF-8, which the corpus scripts are.
struct TLines {
  TLines(const std::string& Text, bool LoneCrEndsLine) {
    Starts.push_back(0);
    for (size_t I = 0; I < Text.size(); ++I) {
      if (Text[I] == '\r' && I + 1 < Text.size() && Text[I + 1] == '\n') ++I;
      if (Text[I] == '\n' || (Text[I] == '\r' && LoneCrEndsLine)) Starts.push_back(I + 1);
    }
  }
  std::pair<int64_t, int64_t> At(int64_t Offset) const {
    size_t Line = size_t(std::upper_bound(Starts.begin(), Starts.end(), size_t(Offset)) -
                         Starts.begin()) - 1;
    return {int64_t(Line), Offset - int64_t(Starts[Line])};
  }
  std::vector<size_t> Starts;
};

// A child's diagnostics at its directive, as the server shows them.
void AddChild(const json& Child, const TLines& Lines, int64_t Offset, int64_t Length,
              std::vector<TDiagnostic>& Out) {
  auto [Line, Column] = Lines.At(Offset);
  auto [EndLine, EndColumn] = Lines.At(Offset + Length);
  for (const json& E : Child["errors"]) {
    std::string Message = "in " + Child["name"].get<std::string>() + " at " +
                          std::to_string(E["line"].get<int64_t>()) + ":" +
                          std::to_string(E["column"].get<int64_t>()) + ": " +
                          E["message"].get<std::string>();
    Out.emplace_back(Line, Column, EndLine, EndColumn, E["kind"], Message);
  }
  for (const json& Grandchild : Child["children"]) AddChild(Grandchild, Lines, Offset, Length, Out);
}

// What the server must publish for File, torvane-check's JSON report of
// Text: positions as Lines counts them; the report's own lines and columns
// are those of the checker, a lone CR ending a line.
std::vector<TDiagnostic> ExpectedOf(const json& File, const std::string& Text, const TLines& Lines) {
  TLines CheckerLines(Text, true);
  std::vector<TDiagnostic> Expected;
  for (const json& E : File["errors"]) {
    int64_t Offset = E["offset"], Length = E["length"];
    EXPECT_EQ(CheckerLines.At(Offset),
              std::make_pair(E["line"].get<int64_t>() - 1, E["column"].get<int64_t>() - 1));
    auto [Line, Column] = Lines.At(Offset);
    auto [EndLine, EndColumn] = Lines.At(Offset + Length);
    Expected.emplace_back(Line, Column, EndLine, EndColumn, E["kind"], E["message"]);
  }
  for (const json& Child : File["children"])
    AddChild(Child, Lines, Child["offset"], Child["length"], Expected);
  return Expected;
}

// The diagnostics as published.
std::vector<TDiagnostic> Published(const json& Diagnostics) {
  std::vector<TDiagnostic> Got;
  for (const json& D : Diagnostics) {
    const json& Range = D["range"];
    Got.emplace_back(Range["start"]["line"], Range["start"]["character"], Range["end"]["line"],
                     Range["end"]["character"], D["code"], D["message"]);
  }
  return Got;
}

class LspCorpusTest : public ::testing::TestWithParam<CorpusRun> {};

TEST_P(LspCorpusTest, PublishesWhatTheCommandLineReports) {
  if (!fs::is_directory(Corpus)) GTEST_SKIP() << "no corpus at " << Corpus;
  const CorpusRun& Run = GetParam();
  std::string Text = ReadBytes(Corpus / Run.File);
  TLines Lines(Text, !Run.Client);

  std::vector<std::string> Args{"--format=json"};
  json Standard = json::array();
  for (const char* File : Run.Standard) {
    Args.push_back((Corpus / File).string());
    Standard.push_back((Corpus / File).string());
  }
  Args.push_back((Corpus / Run.File).string());
  TScratchDir Scratch;
  TRun R = RunCheck(Args, "", Corpus, Scratch.Path);
  ASSERT_TRUE(R.Status == 0 || R.Status == 1) << R.Err;
  std::vector<TDiagnostic> Expected = ExpectedOf(json::parse(R.Out)["files"].back(), Text, Lines);

  TLspServer Server;
  // Compared with torvane-check's default dialect: a .j file of vJass is JASS here too.
  json Extra = {{"initializationOptions", {{"standardFiles", Standard}, {"maxDiagnostics", 0}, {"dialect", "jass"}}}};
  if (Run.Client) Extra["clientInfo"] = {{"name", Run.Client}};
  Server.Initialize(Utf8Positions, Extra);
  std::string Uri = FileUri(Scratch.Path / "script.j");
  Server.Open(Uri, Text);
  std::vector<TDiagnostic> Got = Published(Server.Diagnostics(Uri, 1));
  EXPECT_EQ(Got, Expected);
  EXPECT_EQ(Server.Stop(), 0) << Server.Errors();
  std::cout << "[ corpus   ] " << Run.Name << ": " << Got.size() << " diagnostics\n";
}

INSTANTIATE_TEST_SUITE_P(Corpus, LspCorpusTest, ::testing::ValuesIn(Runs),
                         [](const auto& Info) { return std::string(Info.param.Name); });

const char* const Maps[] = {"maps/5211dota.j", "maps/defendwintercastle.j", "maps/footmen-vs-grunts.j",
                            "maps/warcraftmaul.j", "maps/tribute-alliance.j"};

json StandardFor(const std::string& Map) {
  const bool Old = Map == "maps/tribute-alliance.j";
  return {(Corpus / (Old ? "std/common-1.32.j" : "std/common.j")).string(),
          (Corpus / (Old ? "std/Blizzard-1.32.j" : "std/Blizzard.j")).string()};
}

bool IsNameChar(char C) {
  return (C >= 'a' && C <= 'z') || (C >= 'A' && C <= 'Z') || (C >= '0' && C <= '9') || C == '_';
}

// The names of Text outside comments, strings and raw ids, with their
// offsets: neither keywords nor built-in types.
std::vector<std::pair<size_t, std::string>> NamesOf(const std::string& Text) {
  static const std::set<std::string> Keywords = {
      "globals", "endglobals", "function", "endfunction", "null", "true", "false", "takes",
      "returns", "nothing", "constant", "native", "type", "extends", "array", "set", "call",
      "and", "not", "or", "return", "local", "if", "endif", "then", "else", "elseif", "loop",
      "endloop", "exitwhen", "debug", "integer", "real", "boolean", "string", "handle", "code"};
  std::vector<std::pair<size_t, std::string>> Names;
  for (size_t I = 0; I < Text.size();) {
    char C = Text[I];
    if (C == '/' && I + 1 < Text.size() && Text[I + 1] == '/') {
      while (I < Text.size() && Text[I] != '\n' && Text[I] != '\r') ++I;
    } else if (C == '"' || C == '\'') {
      for (++I; I < Text.size() && Text[I] != C; ++I)
        if (Text[I] == '\\' && C == '"') ++I;
      ++I;
    } else if (IsNameChar(C)) {
      size_t Start = I;
      while (I < Text.size() && IsNameChar(Text[I])) ++I;
      std::string Name = Text.substr(Start, I - Start);
      if (!(Name[0] >= '0' && Name[0] <= '9') && !Keywords.count(Name)) Names.emplace_back(Start, Name);
    } else {
      ++I;
    }
  }
  return Names;
}

// Every definition asked for lands on a declaration spelt as the name: in
// the map or in a standard file. A sample of the names of each map.
TEST(LspCorpusNames, DefinitionsLandOnDeclarationsOfTheSameName) {
  if (!fs::is_directory(Corpus)) GTEST_SKIP() << "no corpus at " << Corpus;
  for (const char* Map : Maps) {
    SCOPED_TRACE(Map);
    const std::string Text = ReadBytes(Corpus / Map);
    const json Standard = StandardFor(Map);
    std::map<std::string, TLines> LinesOf;
    std::map<std::string, std::string> TextOf;  // by the URI of the file's canonical path
    const std::string Uri = FileUri(fs::weakly_canonical(Corpus / Map));
    TextOf[Uri] = Text;
    for (const json& Path : Standard)
      TextOf[ServedUri(fs::weakly_canonical(Path.get<std::string>()))] = ReadBytes(Path.get<std::string>());
    for (const auto& [File, Bytes] : TextOf) LinesOf.emplace(File, TLines(Bytes, true));
    TLspServer Server;
    Server.Initialize(Utf8Positions, {{"initializationOptions", {{"standardFiles", Standard}, {"maxDiagnostics", 0}}}});
    Server.Open(Uri, Text);
    Server.Diagnostics(Uri, 1);
    std::vector<std::pair<size_t, std::string>> Names = NamesOf(Text);
    const size_t Step = std::max<size_t>(1, Names.size() / 1500);
    size_t Asked = 0, Found = 0;
    for (size_t I = 0; I < Names.size(); I += Step) {
      const auto& [Offset, Name] = Names[I];
      auto [Line, Column] = LinesOf.at(Uri).At(int64_t(Offset + Name.size() / 2));
      json Answer = Server.Request("textDocument/definition",
                                   {{"textDocument", {{"uri", Uri}}},
                                    {"position", {{"line", Line}, {"character", Column}}}})["result"];
      ++Asked;
      if (Answer.is_null()) continue;
      ++Found;
      const std::string File = Answer["uri"];
      ASSERT_TRUE(TextOf.count(File)) << File;
      const TLines& Lines = LinesOf.at(File);
      const json& Start = Answer["range"]["start"];
      const size_t At = Lines.Starts.at(Start["line"].get<size_t>()) + Start["character"].get<size_t>();
      EXPECT_EQ(TextOf[File].substr(At, Name.size()), Name) << Name << " at " << Offset;
    }
    // Names the checker could not resolve (undeclared, or in a child's text) are few.
    EXPECT_GT(Found, Asked * 3 / 4);
    EXPECT_EQ(Server.Stop(), 0) << Server.Errors();
    std::cout << "[ corpus   ] " << Map << ": " << Found << " of " << Asked << " names defined\n";
  }
}

// Completion in a real map after the standard files: after "call ", the
// map's own functions first; after "call Cre", the names that start so
// first, the map's before the standard files'.
TEST(LspCorpusNames, CompletionOffersWhatStartsWithTheWordAndTheMapsOwnFirst) {
  if (!fs::is_directory(Corpus)) GTEST_SKIP() << "no corpus at " << Corpus;
  const char* Map = "maps/warcraftmaul.j";
  std::string Text = ReadBytes(Corpus / Map);
  const std::string Uri = FileUri(fs::weakly_canonical(Corpus / Map));
  TLspServer Server;
  Server.Initialize(Utf8Positions, {{"initializationOptions", {{"standardFiles", StandardFor(Map)}}}});
  Server.Open(Uri, Text);
  Server.Diagnostics(Uri, 1);
  // A new line before the last "endfunction": every function of the map is declared there.
  const size_t Before = Text.rfind("\nendfunction") + 1;
  const int64_t Line = std::count(Text.begin(), Text.begin() + int64_t(Before), '\n');
  int64_t Version = 1;
  auto Offer = [&](const std::string& Typed) {
    const json Where = {{"line", Line}, {"character", 0}};
    Server.Notify("textDocument/didChange",
                  {{"textDocument", {{"uri", Uri}, {"version", ++Version}}},
                   {"contentChanges", {{{"range", {{"start", Where}, {"end", Where}}}, {"text", Typed + "\n"}}}}});
    Server.Diagnostics(Uri, Version);
    json Items = Server.Request("textDocument/completion",
                                {{"textDocument", {{"uri", Uri}}},
                                 {"position", {{"line", Line}, {"character", Typed.size()}}}})["result"]["items"];
    std::sort(Items.begin(), Items.end(), [](const json& A, const json& B) { return A["sortText"] < B["sortText"]; });
    std::vector<std::string> Labels;
    for (const json& Item : Items) Labels.push_back(Item["label"]);
    Text.insert(Before, Typed + "\n");
    return Labels;
  };
  auto Own = [&](const std::string& Name) { return Text.find("function " + Name + " takes") != std::string::npos; };
  std::vector<std::string> Calls = Offer("call ");
  ASSERT_GT(Calls.size(), 10u);
  EXPECT_TRUE(std::all_of(Calls.begin(), Calls.begin() + 10, Own));
  std::vector<std::string> Cre = Offer("call Cre");
  auto Starts = [](const std::string& Name) { return Name.compare(0, 3, "Cre") == 0; };
  auto Others = std::find_if_not(Cre.begin(), Cre.end(), Starts);
  EXPECT_TRUE(std::none_of(Others, Cre.end(), Starts));
  EXPECT_TRUE(std::is_partitioned(Cre.begin(), Others, Own));
  EXPECT_NE(std::find(Cre.begin(), Others, "CreateUnit"), Others);
  EXPECT_EQ(Server.Stop(), 0) << Server.Errors();
}

// Changes inside function bodies, which the server checks by the body alone,
// publish what torvane-check reports for the changed text.
TEST(LspCorpusNames, ChangedBodiesPublishWhatTheCommandLineReports) {
  if (!fs::is_directory(Corpus)) GTEST_SKIP() << "no corpus at " << Corpus;
  for (const char* Map : {"maps/5211dota.j", "maps/defendwintercastle.j", "maps/tribute-alliance.j"}) {
    SCOPED_TRACE(Map);
    std::string Text = ReadBytes(Corpus / Map);
    const json Standard = StandardFor(Map);
    TScratchDir Scratch;
    const std::string Uri = FileUri(Scratch.Path / "script.j");
    TLspServer Server;
    Server.Initialize(Utf8Positions, {{"initializationOptions", {{"standardFiles", Standard}, {"maxDiagnostics", 0}}}});
    Server.Open(Uri, Text);
    Server.Diagnostics(Uri, 1);
    const char* const Inserts[] = {"    call Missing(1)\n", "    local integer late = 1.5\n", " ",
                                   "    set x = \n", "    return\n", "    if true then\n"};
    std::mt19937 Random(7);
    for (int Version = 2; Version <= 9; ++Version) {
      // A line strictly inside a function: after "function", before "endfunction".
      TLines Lines(Text, true);
      auto Starts = [&](size_t At, const char* Word) {
        size_t From = Lines.Starts[At];
        while (From < Text.size() && (Text[From] == ' ' || Text[From] == '\t')) ++From;
        return Text.compare(From, std::strlen(Word), Word) == 0;
      };
      std::vector<size_t> Inside;  // lines after a function's header, up to its "endfunction"
      bool InFunction = false;
      for (size_t L = 0; L + 1 < Lines.Starts.size(); ++L) {
        if (InFunction) Inside.push_back(L);
        if (Starts(L, "function") || Starts(L, "constant function")) InFunction = true;
        if (Starts(L, "endfunction")) InFunction = false;
      }
      ASSERT_FALSE(Inside.empty());
      const size_t Line = Inside[Random() % Inside.size()];
      std::string Inserted = Inserts[Random() % std::size(Inserts)];
      if (Inserted.back() == '\n') Inserted.back() = Text[Lines.Starts[Line] - 1];  // the map's own line ends
      Text.insert(Lines.Starts[Line], Inserted);
      const json Where = {{"line", Line}, {"character", 0}};
      const json Change = {{"range", {{"start", Where}, {"end", Where}}}, {"text", Inserted}};
      Server.Notify("textDocument/didChange", {{"textDocument", {{"uri", Uri}, {"version", Version}}},
                                               {"contentChanges", json::array({Change})}});
      std::vector<TDiagnostic> Got = Published(Server.Diagnostics(Uri, Version));
      std::ofstream(Scratch.Path / "script.j", std::ios::binary) << Text;
      std::vector<std::string> Args{"--format=json"};
      for (const json& File : Standard) Args.push_back(File.get<std::string>());
      Args.push_back((Scratch.Path / "script.j").string());
      TRun R = RunCheck(Args, "", Corpus, Scratch.Path);
      ASSERT_TRUE(R.Status == 0 || R.Status == 1) << R.Err;
      std::vector<TDiagnostic> Expected =
          ExpectedOf(json::parse(R.Out)["files"].back(), Text, TLines(Text, true));
      ASSERT_EQ(Got, Expected) << "after inserting \"" << Inserted << "\" at line " << Line;
    }
    EXPECT_EQ(Server.Stop(), 0) << Server.Errors();
  }
}


// Whether two messages are the same but for OldName in one where the other
// has NewName: compared a word at a time.
bool SameButTheName(const std::string& Old, const std::string& New, const std::string& OldName,
                    const std::string& NewName) {
  size_t I = 0, J = 0;
  while (I < Old.size() && J < New.size()) {
    if (!IsNameChar(Old[I]) || !IsNameChar(New[J])) {
      if (Old[I++] != New[J++]) return false;
      continue;
    }
    size_t EndI = I, EndJ = J;
    while (EndI < Old.size() && IsNameChar(Old[EndI])) ++EndI;
    while (EndJ < New.size() && IsNameChar(New[EndJ])) ++EndJ;
    const std::string A = Old.substr(I, EndI - I), B = New.substr(J, EndJ - J);
    if (A != B && !(A == OldName && B == NewName)) return false;
    I = EndI;
    J = EndJ;
  }
  return I == Old.size() && J == New.size();
}

// A rename's edits as the places they replace: line, first and end column.
using TPlaces = std::vector<std::tuple<int64_t, int64_t, int64_t>>;

// A column of Line after the edits: moved by each edit on the line that ends at or before it.
int64_t Moved(const TPlaces& Places, int64_t Line, int64_t Column, int64_t Growth) {
  int64_t To = Column;
  for (const auto& [L, Start, End] : Places)
    if (L == Line && End <= Column) To += Growth;
  return To;
}

// Renames of random names of each map to random names: those of its locals,
// parameters, globals and functions and of the standard files (all of them
// names the map uses), keywords and new ones. Every rename the server
// accepts leaves the map with the diagnostics it had, at the same places,
// but for the name. Each accepted rename is made, so that the next works on
// the renamed text; one that changed the check is undone.
class LspCorpusRenames : public ::testing::TestWithParam<const char*> {};

TEST_P(LspCorpusRenames, AcceptedRenamesCheckAsBefore) {
  if (!fs::is_directory(Corpus)) GTEST_SKIP() << "no corpus at " << Corpus;
  const char* const Keywords[] = {"set", "endloop", "integer", "handle", "nothing"};
  const char* Map = GetParam();
  std::string Text = ReadBytes(Corpus / Map);
  TScratchDir Scratch;
  const std::string Uri = FileUri(Scratch.Path / "script.j");
  TLspServer Server;
  Server.Initialize(json::object(), {{"initializationOptions", {{"standardFiles", StandardFor(Map)}}}});
  Server.Open(Uri, Latin1(Text));
  std::vector<TDiagnostic> Before = Published(Server.Diagnostics(Uri, 1));
  std::mt19937 Random(26);
  std::vector<std::pair<size_t, std::string>> Names = NamesOf(Text);
  int64_t Version = 1;
  int Tried = 0, Accepted = 0, Refused = 0, Broken = 0, RefusedByCheck = 0;
  // Each rename past the index's clashes checks the map two or three times:
  // fewer of them on the two maps of 3 MB.
  const int Cases = Text.size() > 1000000 ? 60 : 150;
  for (int Case = 0; Case < Cases; ++Case) {
    const auto [Offset, OldName] = Names[Random() % Names.size()];
    std::string NewName;
    switch (Random() % 10) {
      case 0: NewName = Keywords[Random() % std::size(Keywords)]; break;
      case 1: NewName = "renamed" + std::to_string(Case); break;
      default: NewName = Names[Random() % Names.size()].second;
    }
    if (NewName == OldName) continue;
    ++Tried;
    TLines Lines(Text, true);
    auto [Line, Column] = Lines.At(int64_t(Offset));
    json Answer = Server.Request("textDocument/rename",
                                 {{"textDocument", {{"uri", Uri}}},
                                  {"position", {{"line", Line}, {"character", Column}}},
                                  {"newName", NewName}});
    if (Answer.contains("error")) {
      ++Refused;
      // Refusals that a check of the renamed text found, rather than the index.
      if (Answer["error"]["message"].get<std::string>().rfind("Renaming ", 0) == 0) ++RefusedByCheck;
      continue;
    }
    ASSERT_TRUE(Answer["result"].is_object()) << Answer;
    const json& Edits = Answer["result"]["changes"][Uri];
    ASSERT_FALSE(Edits.empty()) << OldName << " to " << NewName;
    ++Accepted;
    TPlaces Places;
    std::vector<size_t> Starts;
    for (const json& E : Edits) {
      ASSERT_EQ(E["newText"], NewName);
      const json& Range = E["range"];
      ASSERT_EQ(Range["start"]["line"], Range["end"]["line"]);
      const int64_t L = Range["start"]["line"], Start = Range["start"]["character"],
                    End = Range["end"]["character"];
      const size_t At = Lines.Starts.at(size_t(L)) + size_t(Start);
      ASSERT_EQ(Text.substr(At, size_t(End - Start)), OldName) << "line " << L;
      Places.emplace_back(L, Start, End);
      Starts.push_back(At);
    }
    std::sort(Starts.begin(), Starts.end());
    std::string Renamed = Text;
    for (auto At = Starts.rbegin(); At != Starts.rend(); ++At) Renamed.replace(*At, OldName.size(), NewName);
    auto Replace = [&](const std::string& By) {
      Server.Notify("textDocument/didChange", {{"textDocument", {{"uri", Uri}, {"version", ++Version}}},
                                               {"contentChanges", json::array({{{"text", Latin1(By)}}})}});
      return Published(Server.Diagnostics(Uri, Version));
    };
    std::vector<TDiagnostic> After = Replace(Renamed);
    const int64_t Growth = int64_t(NewName.size()) - int64_t(OldName.size());
    bool Same = After.size() == Before.size();
    for (size_t I = 0; Same && I < After.size(); ++I) {
      auto [L, C, EL, EC, Kind, Message] = Before[I];
      Same = After[I] == TDiagnostic(L, Moved(Places, L, C, Growth), EL, Moved(Places, EL, EC, Growth),
                                     Kind, std::get<5>(After[I])) &&
             SameButTheName(Message, std::get<5>(After[I]), OldName, NewName);
    }
    if (!Same) {
      ++Broken;
      ADD_FAILURE() << "renaming " << OldName << " at line " << Line + 1 << " to " << NewName
                    << " was accepted and changed the check: " << Before.size() << " diagnostics, then "
                    << After.size();
      Replace(Text);  // the next rename starts from a text that checks as the map did
      continue;
    }
    Text = std::move(Renamed);
    Before = std::move(After);
    Names = NamesOf(Text);
  }
  EXPECT_EQ(Server.Stop(), 0) << Server.Errors();
  std::cout << "[ corpus   ] " << Map << ": " << Tried << " renames tried, " << Accepted << " accepted ("
            << Broken << " changed the check), " << Refused << " refused (" << RefusedByCheck
            << " after a check of the renamed text)\n";
}

INSTANTIATE_TEST_SUITE_P(Corpus, LspCorpusRenames, ::testing::ValuesIn(Maps), [](const auto& Info) {
  std::string Name = fs::path(Info.param).stem().string();
  Name.erase(std::remove(Name.begin(), Name.end(), '-'), Name.end());
  return Name;
});

}  // namespace
}  // namespace torvane::test
