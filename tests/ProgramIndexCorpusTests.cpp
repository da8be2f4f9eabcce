// The index over the closed vJass programs of the nestharus corpus that
// check clean (tests/vjass/nestharus-sets.json, less those
// nestharus-known.json records): every name it leaves unresolved is one
// a diagnostic is about, every name it resolves stands for a declaration of
// that name; and renames of random names to random new names, each checked
// again, are accepted exactly when the program says the same after them.
// Skipped without the corpus.
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <nlohmann/json.hpp>
#include <random>
#include <set>

#include "IndexedProgram.h"
#include "RenameCheck.h"
#include "TestUtil.h"

namespace torvane::test {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

const fs::path Corpus = TORVANE_CORPUS;
const fs::path Nestharus = Corpus / "vjass" / "nestharus";
const fs::path Sets = fs::path(TORVANE_FIXTURES).parent_path() / "vjass";

bool ReadAll(const fs::path& Path, std::string& Text) {
  std::ifstream In(Path, std::ios::binary);
  if (!In) return false;
  Text.assign(std::istreambuf_iterator<char>(In), std::istreambuf_iterator<char>());
  return true;
}

json ReadJson(const fs::path& Path) {
  std::string Text;
  return ReadAll(Path, Text) ? json::parse(Text, nullptr, false) : json();
}

struct TStandard {
  std::string Common, Blizzard;
  TStandardScope Scope;
  TIndex Index;
  TStandard() {
    Init();
    Scope.Init();
    ReadAll(Corpus / "std" / "common.j", Common);
    ReadAll(Corpus / "std" / "Blizzard.j", Blizzard);
    CurrentIndex = &Index;
    Scope.AddStandard(Common.c_str())->Free();
    Scope.AddStandard(Blizzard.c_str())->Free();
    CurrentIndex = nullptr;
  }
  ~TStandard() { Scope.Free(); }
};

const TStandard& Standards() {
  static TStandard S;
  return S;
}

// A set of the manifest that checks clean, read.
struct TSet {
  std::string Name;
  std::vector<TProgramSource> Files;
  TImportOptions Imports;
};

std::vector<TSet> ReadSets(bool CleanOnly) {
  std::vector<TSet> Out;
  const json Manifest = ReadJson(Sets / "nestharus-sets.json");
  const json Known = ReadJson(Sets / "nestharus-known.json");
  if (!Manifest.is_object() || !Manifest.contains("sets")) return Out;
  for (const json& Set : Manifest["sets"]) {
    const std::string Name = Set["name"];
    if (CleanOnly && Known.is_object() && Known.contains("sets") && Known["sets"].contains(Name)) continue;
    TSet S{Name, {}, {}};
    for (const json& File : Set["files"]) {
      TProgramSource Source{(Nestharus / File.get<std::string>()).string(), ""};
      if (!ReadAll(Source.Name, Source.Text)) return {};
      S.Files.push_back(std::move(Source));
    }
    if (Set.contains("import paths"))
      for (const json& Dir : Set["import paths"]) S.Imports.ImportPaths.push_back((Nestharus / Dir.get<std::string>()).string());
    S.Imports.ReadFile = [](const std::string& Path, std::string& Text) { return ReadAll(Path, Text); };
    Out.push_back(std::move(S));
  }
  return Out;
}

const std::vector<TSet>& Clean() {
  static const std::vector<TSet> Sets = fs::is_directory(Nestharus) ? ReadSets(true) : std::vector<TSet>();
  return Sets;
}

const std::vector<TSet>& All() {
  static const std::vector<TSet> Sets = fs::is_directory(Nestharus) ? ReadSets(false) : std::vector<TSet>();
  return Sets;
}

// Whether a use written Written may stand for a declaration named Name:
// the same name, a public name with its scope's prefix, "thistype" for its
// struct, "LIBRARY_name" for its library.
// Whether Name is what Pattern, a name written in a text macro's body with
// "$PARAMETER$" parts, may become.
bool Expands(std::string_view Pattern, std::string_view Name) {
  const size_t Dollar = Pattern.find('$');
  if (Dollar == std::string_view::npos) return Pattern == Name;
  if (Name.substr(0, Dollar) != Pattern.substr(0, Dollar)) return false;
  const size_t Close = Pattern.find('$', Dollar + 1);
  if (Close == std::string_view::npos) return false;
  const std::string_view Rest = Pattern.substr(Close + 1);
  for (size_t Taken = Dollar; Taken <= Name.size(); ++Taken)
    if (Expands(Rest, Name.substr(Taken))) return true;
  return false;
}

bool SameName(std::string_view Written, const TIndexedDeclaration& D) {
  if (Written == D.Name || (Written.find('$') != std::string_view::npos && Expands(Written, D.Name))) return true;
  if (Written == "thistype") return D.Kind == dkStruct || D.Kind == dkModule;
  // A member set through "method operator x=".
  if (D.Kind == dkMethod && D.Name.size() == Written.size() + 1 && D.Name.back() == '=' &&
      D.Name.compare(0, Written.size(), Written) == 0)
    return true;
  // An import names a file by a path from the importing file or an import folder.
  if (D.Kind == dkFile) {
    auto Last = [](std::string_view Path) { return Path.substr(Path.find_last_of("/\\") + 1); };
    return Last(Written) == Last(D.Name);
  }
  if (Written == "LIBRARY_" + D.Name) return D.Kind == dkLibrary;
  return Written.size() > D.Name.size() + 1 && Written.substr(Written.size() - D.Name.size()) == D.Name &&
         Written[Written.size() - D.Name.size() - 1] == '_';
}

TEST(ProgramIndexCorpus, UsesResolveToDeclarationsOfTheirNames) {
  if (Clean().empty()) GTEST_SKIP() << "no corpus at " << Nestharus;
  size_t Uses = 0;
  for (const TSet& Set : Clean()) {
    SCOPED_TRACE(Set.Name);
    const auto Program = CheckIndexedProgram(Standards().Scope, Standards().Index, Set.Files, Set.Imports);
    const TIndex& Index = Program->Index;
    // Where the diagnostics are: an unresolved name must lie in one.
    std::set<std::pair<uint32_t, uint32_t>> Reported;
    for (const TProgramProblem& P : Program->Problems) Reported.insert({P.Text, P.Span.Start});
    size_t Mismatched = 0, Unresolved = 0;
    for (uint32_t T = Index.FirstText(); T < Index.EndText(); ++T) {
      const std::string_view Bytes = Program->BytesOf(T);
      for (const TIndexedUse& Use : Index.Text(T).Uses) {
        ++Uses;
        const std::string_view Written = Bytes.substr(Use.Span.Start, Use.Span.Stop - Use.Span.Start);
        const uint32_t Id = Index.Resolve(Use);
        if (Use.Key == 0) {
          if (!Reported.count({T, Use.Span.Start}) && Unresolved++ < 5)
            ADD_FAILURE() << Index.Text(T).Name << ":" << Use.Span.Start << " '" << Written
                          << "' is unresolved without a diagnostic";
          continue;
        }
        if (Id == NoDeclaration) continue;  // a built-in type
        const TIndexedDeclaration& D = Index.Declaration(Id);
        // A run's argument may be part of a name the macro's body completes ("$TYPE$s").
        const bool Part = Index.InMacro(T, Use.Span) && D.Name.find(Written) != std::string::npos;
        if (!SameName(Written, D) && !Part && Mismatched++ < 5)
          ADD_FAILURE() << Index.Text(T).Name << ":" << Use.Span.Start << " '" << Written << "' stands for "
                        << DeclarationKindNames[D.Kind] << " '" << D.Name << "'";
      }
    }
    for (const TProgramProblem& P : Program->Problems)
      EXPECT_NE(P.Severity, svError) << "the set checks clean: " << P.Message;
  }
  EXPECT_GT(Uses, 1000u);
}

// The files of Set with Places renamed to NewName, and the import options
// that read the imported ones renamed.
struct TRenamed {
  std::vector<TProgramSource> Files;
  std::map<std::string, std::string> Imported;
  TImportOptions Imports;
};

TEST(ProgramIndexCorpus, RandomRenamesAreAcceptedExactlyWhenTheProgramSaysTheSame) {
  if (Clean().empty()) GTEST_SKIP() << "no corpus at " << Nestharus;
  // The sets with the most files: libraries requiring others, imports and macros.
  std::vector<const TSet*> Chosen;
  for (const TSet& Set : Clean()) Chosen.push_back(&Set);
  std::stable_sort(Chosen.begin(), Chosen.end(),
                   [](const TSet* A, const TSet* B) { return A->Files.size() > B->Files.size(); });
  Chosen.resize(std::min<size_t>(Chosen.size(), 5));
  std::mt19937 Random(30);
  size_t Accepted = 0, Refused = 0;
  for (const TSet* Set : Chosen) {
    SCOPED_TRACE(Set->Name);
    const auto Before = CheckIndexedProgram(Standards().Scope, Standards().Index, Set->Files, Set->Imports);
    const TIndex& Index = Before->Index;
    // The uses of the program's own names, and its names.
    std::vector<TTextSpan> Targets;
    std::vector<std::string> Names;
    for (uint32_t T = Index.FirstText(); T < Index.EndText(); ++T)
      for (const TIndexedUse& Use : Index.Text(T).Uses) {
        const uint32_t Id = Index.Resolve(Use);
        if (Id != NoDeclaration && Index.Declaration(Id).Text >= Index.FirstText()) Targets.push_back({T, Use.Span});
      }
    for (uint32_t Id = Index.FirstDeclaration(); Id < Index.EndDeclaration(); ++Id)
      if (Index.Declaration(Id).Kind != dkFile) Names.push_back(Index.Declaration(Id).Name);
    ASSERT_FALSE(Targets.empty());
    for (int Round = 0; Round < 12; ++Round) {
      const TTextSpan Target = Targets[Random() % Targets.size()];
      const bool Fresh = Round % 2 == 0;
      const std::string NewName = Fresh ? "renamedName" + std::to_string(Round) : Names[Random() % Names.size()];
      const uint32_t Id = Index.TargetAt(Target.Text, Target.Span.Start);
      const TIndexedDeclaration& D = Index.Declaration(Id);
      SCOPED_TRACE(D.Name + " -> " + NewName);
      const TProgramRename R = CheckProgramRename(Standards().Scope, Standards().Index, Set->Files, Set->Imports,
                                                  Target.Text, Target.Span.Start, NewName);
      if (R.Problem) {
        ++Refused;
        // A new name no declaration holds clashes with nothing, and every place of the old one spells it.
        if (Fresh) {
          EXPECT_EQ(R.Message.find("already declared"), std::string::npos) << R.Message;
          EXPECT_EQ(R.Message.find("written otherwise"), std::string::npos) << R.Message;
        }
        continue;
      }
      if (NewName == D.Name) continue;
      ++Accepted;
      // Rename the texts as the places say, and check them again.
      TRenamed Renamed{Set->Files, {}, Set->Imports};
      size_t Places = 0;
      for (const auto& [Text, Spans] : R.Places) {
        std::string Bytes(Before->BytesOf(Text));
        for (auto S = Spans.rbegin(); S != Spans.rend(); ++S) Bytes.replace(S->Start, S->Stop - S->Start, NewName);
        Places += Spans.size();
        const size_t Own = Text - Index.FirstText();
        if (Before->Imported[Own]) Renamed.Imported[Before->Paths[Own]] = Bytes;
        for (TProgramSource& F : Renamed.Files)
          if (F.Name == Before->Paths[Own]) F.Text = Bytes;
      }
      Renamed.Imports.ReadFile = [&Renamed](const std::string& Path, std::string& Text) {
        auto Found = Renamed.Imported.find(Path);
        if (Found == Renamed.Imported.end()) return ReadAll(Path, Text);
        Text = Found->second;
        return true;
      };
      const auto After = CheckIndexedProgram(Standards().Scope, Standards().Index, Renamed.Files, Renamed.Imports);
      EXPECT_EQ(After->Problems.size(), Before->Problems.size());
      // The new name's declaration has every place: the same number, one declaration.
      const auto& [Text, Spans] = R.Places.front();
      const int64_t Growth = int64_t(NewName.size()) - int64_t(D.Name.size());
      const uint32_t First = uint32_t(Spans.front().Start);
      const uint32_t NewId = After->Index.TargetAt(Text, First);
      ASSERT_NE(NewId, NoDeclaration);
      EXPECT_EQ(After->Index.Declaration(NewId).Name, NewName);
      std::vector<TTextSpan> Now = After->Index.References(NewId, true);
      std::sort(Now.begin(), Now.end(), [](const TTextSpan& A, const TTextSpan& B) {
        return std::tie(A.Text, A.Span.Start) < std::tie(B.Text, B.Span.Start);
      });
      Now.erase(std::unique(Now.begin(), Now.end(),
                            [](const TTextSpan& A, const TTextSpan& B) { return A.Text == B.Text && A.Span == B.Span; }),
                Now.end());
      // "thistype" stands for a struct without spelling it: no place of the rename.
      const size_t Spelled = size_t(std::count_if(Now.begin(), Now.end(), [&](const TTextSpan& P) {
        return After->BytesOf(P.Text).substr(P.Span.Start, P.Span.Stop - P.Span.Start) != "thistype";
      }));
      EXPECT_EQ(Spelled, Places) << Growth;
    }
  }
  EXPECT_GT(Accepted, 0u);
}

// Every set, those with diagnostics too: the index's places lie in their
// texts, a declaration's name inside the declaration, a use resolves to a
// declaration there is, a function's parameters follow it.
TEST(ProgramIndexCorpus, EverySetIndexesWithinItsTexts) {
  if (All().empty()) GTEST_SKIP() << "no corpus at " << Nestharus;
  for (const TSet& Set : All()) {
    SCOPED_TRACE(Set.Name);
    const auto Program = CheckIndexedProgram(Standards().Scope, Standards().Index, Set.Files, Set.Imports);
    const TIndex& Index = Program->Index;
    size_t Faults = 0;
    auto Fault = [&](const std::string& What) {
      if (Faults++ < 5) ADD_FAILURE() << What;
    };
    for (uint32_t Id = Index.FirstDeclaration(); Id < Index.EndDeclaration(); ++Id) {
      const TIndexedDeclaration& D = Index.Declaration(Id);
      if (D.Text < Index.FirstText() || D.Text >= Index.EndText()) {
        Fault(D.Name + ": no text of the program");
        continue;
      }
      const size_t Size = Program->BytesOf(D.Text).size();
      if (D.NameSpan.Stop > Size || D.Whole.Stop > Size || D.Body.Stop > Size) Fault(D.Name + ": past its text");
      if (D.Whole.Start > D.NameSpan.Start || D.Whole.Stop < D.NameSpan.Stop) Fault(D.Name + ": name outside it");
      for (uint32_t P : Index.ParametersOf(Id))
        if (Index.Declaration(P).Kind != dkParameter || Index.Declaration(P).Function != Id) Fault(D.Name + ": parameters");
    }
    for (uint32_t T = Index.FirstText(); T < Index.EndText(); ++T) {
      const size_t Size = Program->BytesOf(T).size();
      for (const TIndexedUse& Use : Index.Text(T).Uses) {
        if (Use.Span.Stop > Size || Use.Span.Start > Use.Span.Stop) Fault("a use past its text");
        const uint32_t Id = Index.Resolve(Use);
        if (Id != NoDeclaration && Id >= Index.EndDeclaration()) Fault("a use of no declaration");
      }
      for (const TSymbol& S : DocumentSymbols(Index, T))
        if (Index.Declaration(S.Declaration).Text != T) Fault("a symbol of another text");
    }
  }
}

}  // namespace
}  // namespace torvane::test
