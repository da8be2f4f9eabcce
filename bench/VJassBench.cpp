#include "VJassBench.h"

#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "Program.h"

namespace torvane::bench {

namespace {

bool ReadWhole(const std::string& Path, std::string& Text) {
  std::ifstream In(Path, std::ios::binary);
  if (!In) return false;
  std::ostringstream Out;
  Out << In.rdbuf();
  Text = Out.str();
  return true;
}

size_t CountErrors(const TDocumentInfo* Document) {
  size_t Count = 0;
  for (const TErrorInfo* E = Document->Errors; E; E = E->Next)
    Count += E->ErrorType != eiChildErrors && E->Severity == svError;
  for (const TDocumentInfo* Child : Document->ChildrenInTextOrder()) Count += CountErrors(Child);
  return Count;
}

}  // namespace

TVJassSets LoadVJassSets(const std::string& Manifest, const std::string& Corpus) {
  TVJassSets Sets;
  std::string Text;
  if (!ReadWhole(Manifest, Text)) return Sets;
  const nlohmann::json Json = nlohmann::json::parse(Text, nullptr, false);
  if (!Json.is_object() || !Json.contains("sets")) return Sets;
  const std::string Root = Corpus + "/vjass/nestharus/";
  for (const auto& Entry : Json["sets"]) {
    TVJassSet Set;
    Set.Name = Entry.value("name", "");
    for (const auto& File : Entry["files"]) {
      Set.Paths.push_back(Root + File.get<std::string>());
      if (!ReadWhole(Set.Paths.back(), Set.Texts.emplace_back())) return {};
      Sets.Bytes += Set.Texts.back().size();
    }
    if (Entry.contains("import paths"))
      for (const auto& Folder : Entry["import paths"]) Set.ImportPaths.push_back(Root + Folder.get<std::string>());
    Sets.Sets.push_back(std::move(Set));
  }
  return Sets;
}

size_t CheckVJassSets(const TStandardScope& Standard, TVJassSets& Sets) {
  size_t Errors = 0;
  for (const TVJassSet& Set : Sets.Sets) {
    std::vector<TProgramFile> Files;
    for (size_t I = 0; I < Set.Paths.size(); ++I) Files.push_back({Set.Paths[I], Set.Texts[I].c_str()});
    TProgramOptions Options;
    Options.Imports.ImportPaths = Set.ImportPaths;
    Options.Imports.ReadFile = [&Sets](const std::string& Path, std::string& Text) {
      auto Found = Sets.Imported.find(Path);
      if (Found == Sets.Imported.end()) {
        if (!ReadWhole(Path, Text)) return false;
        Sets.Bytes += Text.size();
        Found = Sets.Imported.emplace(Path, Text).first;
      }
      Text = Found->second;
      return true;
    };
    TDocument Scope;
    Scope.Init();
    Scope.Continue(Standard.Scope);
    {
      std::unique_ptr<TProgram> Program = CheckProgram(&Scope, Files, Options);
      for (const TDocumentInfo* Root : Program->Roots) Errors += CountErrors(Root);
    }
    Scope.Free();
  }
  return Errors;
}

}  // namespace torvane::bench
