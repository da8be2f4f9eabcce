// The library's answers over a vJass program of about a megabyte: the
// nestharus corpus's libraries (one file for each library name) after
// common.j and Blizzard.j. Prints the time to check and index the program,
// and the median time of each request an editor makes over it.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "Completion.h"
#include "Describe.h"
#include "IndexedProgram.h"
#include "RenameCheck.h"
#include "Scanner.h"

namespace fs = std::filesystem;
using nlohmann::json;
using namespace torvane;

namespace {

bool ReadAll(const fs::path& Path, std::string& Text) {
  std::ifstream In(Path, std::ios::binary);
  if (!In) return false;
  Text.assign(std::istreambuf_iterator<char>(In), std::istreambuf_iterator<char>());
  return true;
}

double Milliseconds(const std::function<void()>& Work) {
  const auto Start = std::chrono::steady_clock::now();
  Work();
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - Start).count();
}

double Median(int Runs, const std::function<void()>& Work) {
  std::vector<double> Times;
  for (int I = 0; I < Runs; ++I) Times.push_back(Milliseconds(Work));
  std::sort(Times.begin(), Times.end());
  return Times[Times.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  const fs::path Corpus = argc > 1 ? fs::path(argv[1]) : fs::path(TORVANE_CORPUS);
  const fs::path Nestharus = Corpus / "vjass" / "nestharus";
  std::string Manifest;
  if (!ReadAll(TORVANE_VJASS_SETS, Manifest) || !fs::is_directory(Nestharus)) {
    std::printf("vJass requests: no nestharus corpus at %s\n", Nestharus.string().c_str());
    return 0;
  }
  // One file for each library name, until a megabyte.
  // The sets that check clean first (those nestharus-known.json does not record).
  const json Sets = json::parse(Manifest);
  std::string KnownText;
  ReadAll(TORVANE_VJASS_KNOWN, KnownText);
  const json Known = json::parse(KnownText, nullptr, false);
  std::vector<json> Ordered;
  for (const json& Set : Sets["sets"])
    if (!Known.is_object() || !Known["sets"].contains(Set["name"].get<std::string>())) Ordered.push_back(Set);
  const size_t Clean = Ordered.size();
  for (const json& Set : Sets["sets"])
    if (Known.is_object() && Known["sets"].contains(Set["name"].get<std::string>())) Ordered.push_back(Set);
  std::vector<TProgramSource> Files;
  std::set<std::string> Taken, Paths;
  TImportOptions Imports;
  size_t Bytes = 0;
  size_t FromClean = 0;
  for (size_t I = 0; I < Ordered.size(); ++I) {
    const json& Set = Ordered[I];
    if (I < Clean) FromClean = Files.size();
    std::unordered_map<std::string, std::vector<std::string>> LibrariesOf;
    for (const auto& [Name, File] : Set["libraries"].items()) LibrariesOf[File.get<std::string>()].push_back(Name);
    for (const json& File : Set["files"]) {
      const std::string Path = File.get<std::string>();
      const std::vector<std::string>& Names = LibrariesOf[Path];
      if (Names.empty() || Paths.count(Path) ||
          std::any_of(Names.begin(), Names.end(), [&](const std::string& N) { return Taken.count(N) > 0; }))
        continue;
      TProgramSource Source{(Nestharus / Path).string(), ""};
      if (!ReadAll(Source.Name, Source.Text)) continue;
      Paths.insert(Path);
      Taken.insert(Names.begin(), Names.end());
      Bytes += Source.Text.size();
      Files.push_back(std::move(Source));
      if (I < Clean) FromClean = Files.size();
    }
    if (Set.contains("import paths"))
      for (const json& Dir : Set["import paths"]) Imports.ImportPaths.push_back((Nestharus / Dir.get<std::string>()).string());
    if (Bytes >= 1 << 20) break;
  }
  Imports.ReadFile = [](const std::string& Path, std::string& Text) { return ReadAll(Path, Text); };

  Init();
  TStandardScope Scope;
  Scope.Init();
  TIndex Standard;
  std::string Common, Blizzard;
  ReadAll(Corpus / "std" / "common.j", Common);
  ReadAll(Corpus / "std" / "Blizzard.j", Blizzard);
  CurrentIndex = &Standard;
  Scope.AddStandard(Common.c_str())->Free();
  Scope.AddStandard(Blizzard.c_str())->Free();
  CurrentIndex = nullptr;

  std::unique_ptr<TIndexedProgram> Program;
  const double Open = Median(5, [&] { Program = CheckIndexedProgram(Scope, Standard, Files, Imports); });
  const TIndex& Index = Program->Index;

  // The most used member or method, and a use of it.
  std::unordered_map<uint32_t, size_t> Count;
  TTextSpan AUse{};
  for (uint32_t T = Index.FirstText(); T < Index.EndText(); ++T)
    for (const TIndexedUse& Use : Index.Text(T).Uses)
      if (const uint32_t Id = Index.Resolve(Use); Id != NoDeclaration) ++Count[Id];
  uint32_t Member = NoDeclaration;
  for (const auto& [Id, N] : Count) {
    const TDeclarationKind Kind = Index.Declaration(Id).Kind;
    if ((Kind == dkMember || Kind == dkMethod) && (Member == NoDeclaration || N > Count[Member])) Member = Id;
  }
  for (uint32_t T = Index.FirstText(); T < Index.EndText() && !AUse.Span.Stop; ++T)
    for (const TIndexedUse& Use : Index.Text(T).Uses)
      if (Index.Resolve(Use) == Member) {
        AUse = {T, Use.Span};
        break;
      }
  // A local of a struct type, for completion after ".".
  uint32_t Local = NoDeclaration;
  for (uint32_t Id = Index.FirstDeclaration(); Id < Index.EndDeclaration() && Local == NoDeclaration; ++Id) {
    const TIndexedDeclaration& D = Index.Declaration(Id);
    if (D.Kind == dkLocal && D.TypeOf != NoDeclaration && !D.Has(dfMacro)) Local = Id;
  }
  if (Member == NoDeclaration || Local == NoDeclaration) {
    std::printf("vJass requests: no member or struct-typed local in the program\n");
    return 0;
  }
  const TIndexedDeclaration& L = Index.Declaration(Local);
  const std::string_view LocalText = Program->BytesOf(L.Text);
  std::string Current(LocalText);
  const std::string Typed = "\ncall " + L.Name + ".";
  Current.insert(L.Whole.Stop, Typed);
  const uint32_t Caret = uint32_t(L.Whole.Stop + Typed.size());

  size_t Sink = 0;
  const int Runs = 101;
  const double Definition = Median(Runs, [&] { Sink += Index.TargetAt(AUse.Text, AUse.Span.Start); });
  const double References = Median(Runs, [&] { Sink += Index.References(Member, true).size(); });
  const double Completion = Median(Runs, [&] {
    Sink += CompletionsAt(Index, L.Text, Current, Caret, L.Whole.Stop).Offered.size();
  });
  std::string InBody(LocalText);
  InBody.insert(L.Whole.Stop, "\ncall ");
  const uint32_t BodyCaret = uint32_t(L.Whole.Stop + 6);
  const double BodyCompletion = Median(Runs, [&] {
    Sink += CompletionsAt(Index, L.Text, InBody, BodyCaret, L.Whole.Stop).Offered.size();
  });
  const double Hover = Median(Runs, [&] {
    const uint32_t Id = Index.TargetAt(AUse.Text, AUse.Span.Start);
    const TIndexedDeclaration& D = Index.Declaration(Id);
    Sink += DeclarationText(Index, Id).size() + DocumentationAbove(Program->BytesOf(D.Text), D.Whole.Start).size();
  });
  const double Symbols = Median(Runs, [&] { Sink += DocumentSymbols(Index, AUse.Text).size(); });
  const double Rename = Median(3, [&] {
    Sink += CheckProgramRename(Scope, Standard, *Program, Files, Imports, AUse.Text, AUse.Span.Start, "renamedMember")
                .Places.size();
  });

  size_t Uses = 0;
  for (uint32_t T = Index.FirstText(); T < Index.EndText(); ++T) Uses += Index.Text(T).Uses.size();
  std::printf("vJass requests over %zu files, %zu bytes (%u texts with imports), after common.j and Blizzard.j:\n"
              "%zu files from the sets that check clean; %u declarations, %zu uses, %zu diagnostics\n",
              Files.size(), Bytes, Index.EndText() - Index.FirstText(), FromClean, Index.EndDeclaration() - Index.FirstDeclaration(),
              Uses, Program->Problems.size());
  std::printf("  %-56s %10.4f ms\n", "check and index the program (median of 5)", Open);
  std::printf("  %-56s %10.4f ms\n", "definition", Definition);
  std::printf("  %-56s %10.4f ms\n", ("references of '" + Index.Declaration(Member).Name + "' (" +
                                     std::to_string(Count[Member]) + " uses)").c_str(),
              References);
  const size_t Offered = CompletionsAt(Index, L.Text, Current, Caret, L.Whole.Stop).Offered.size();
  std::printf("  %-56s %10.4f ms\n", ("completion after '" + L.Name + ".' (" + std::to_string(Offered) + " offered)").c_str(),
              Completion);
  std::printf("  %-56s %10.4f ms\n", "completion after 'call ' in a method body", BodyCompletion);
  std::printf("  %-56s %10.4f ms\n", "hover (declaration and documentation)", Hover);
  std::printf("  %-56s %10.4f ms\n", "document symbols of a file", Symbols);
  std::printf("  %-56s %10.4f ms\n", "rename with its proof, the program checked (median of 3)", Rename);
  std::printf("Medians of %d runs but where told.%s\n", Runs, Sink ? "" : " ");
  Scope.Free();
  return 0;
}
