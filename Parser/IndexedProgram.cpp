#include "IndexedProgram.h"

#include <algorithm>
#include <unordered_map>

#include "Program.h"

namespace torvane {

namespace {

using TTextNumbers = std::unordered_map<const TDocumentInfo*, uint32_t>;

void Collect(const TDocumentInfo* Document, const TTextNumbers& Numbers, std::vector<TProgramProblem>& Found) {
  for (const TErrorInfo* E = Document->Errors; E; E = E->Next) {
    if (E->ErrorType == eiChildErrors) continue;
    const TSourcePlace Place = SourcePlaceOf(Document, E->Start, E->Length, E->Line, E->LineStart);
    auto Number = Numbers.find(Place.Document);
    if (Number == Numbers.end()) continue;
    Found.push_back({Number->second, {Place.Offset, Place.Offset + Place.Length}, E->ErrorType, E->Severity,
                     E->ToString()});
  }
  for (const TDocumentInfo* Child : Document->ChildrenInTextOrder()) Collect(Child, Numbers, Found);
}

}  // namespace

std::unique_ptr<TIndexedProgram> CheckIndexedProgram(const TStandardScope& Scope, const TIndex& Standard,
                                                     const std::vector<TProgramSource>& Files,
                                                     const TImportOptions& Imports) {
  auto Result = std::make_unique<TIndexedProgram>(&Standard);
  std::vector<TProgramFile> Given;
  for (const TProgramSource& File : Files) Given.push_back({File.Name, File.Text.c_str()});
  TProgramOptions Options;
  Options.Imports = Imports;

  struct TLater {
    TDocument Scope;
    TIndex* Saved = CurrentIndex;
    ~TLater() {
      CurrentIndex = Saved;
      Scope.Free();
    }
  } Later;
  Later.Scope.Init();
  Later.Scope.Continue(Scope.Scope);
  CurrentIndex = &Result->Index;
  {
    std::unique_ptr<TProgram> Program = CheckProgram(&Later.Scope, Given, Options);
    CurrentIndex = Later.Saved;
    // The texts as the index numbered them: each document once, in this order.
    TTextNumbers Numbers;
    for (const TDocumentInfo* File : ProgramFiles(*Program)) {
      if (!Numbers.emplace(File, Result->Index.FirstText() + uint32_t(Result->Bytes.size())).second) continue;
      Result->Bytes.emplace_back(File->Input ? File->Input : "");
      const bool Imported = std::find(Program->Roots.begin(), Program->Roots.end(), File) == Program->Roots.end();
      Result->Imported.push_back(Imported);
      Result->Paths.push_back(Imported && File->VJass ? File->VJass->Path : File->Name);
    }
    for (const TDocumentInfo* Root : Program->Roots) Collect(Root, Numbers, Result->Problems);
  }
  return Result;
}

namespace {

bool IsBlock(TDeclarationKind Kind) {
  return Kind == dkLibrary || Kind == dkScope || Kind == dkStruct || Kind == dkInterface || Kind == dkModule;
}

}  // namespace

std::vector<TSymbol> DocumentSymbols(const TIndex& Index, uint32_t Text) {
  const TIndexedText& T = Index.Text(Text);
  std::vector<uint32_t> Shown;
  for (uint32_t Id : T.ByPosition) {
    const TIndexedDeclaration& D = Index.Declaration(Id);
    if (D.Has(dfImplicit) || D.Rejected || D.Function != NoDeclaration || D.Kind == dkFile ||
        D.Kind == dkParameter || D.Kind == dkLocal || D.Kind == dkKeyword)
      continue;
    // A macro's names stand at its body once for every run: shown once.
    if (!Shown.empty() && Index.Declaration(Shown.back()).NameSpan == D.NameSpan) continue;
    Shown.push_back(Id);
  }
  // Each entry under the innermost shown block of this text around it.
  std::unordered_map<uint32_t, size_t> Slot;
  std::vector<TSymbol> Flat(Shown.size());
  std::vector<size_t> Parent(Shown.size(), SIZE_MAX);
  for (size_t I = 0; I < Shown.size(); ++I) {
    Flat[I].Declaration = Shown[I];
    Slot[Shown[I]] = I;
  }
  for (size_t I = 0; I < Shown.size(); ++I) {
    const TIndexedDeclaration& D = Index.Declaration(Shown[I]);
    for (uint32_t Up = D.Container; Up != NoDeclaration; Up = Index.Declaration(Up).Container) {
      auto Found = Slot.find(Up);
      if (Found != Slot.end() && IsBlock(Index.Declaration(Up).Kind)) {
        Parent[I] = Found->second;
        break;
      }
    }
  }
  // Children after their parents in text order: build from the last.
  std::vector<TSymbol> Top;
  for (size_t I = Shown.size(); I-- > 0;) {
    std::reverse(Flat[I].Children.begin(), Flat[I].Children.end());
    if (Parent[I] == SIZE_MAX)
      Top.push_back(std::move(Flat[I]));
    else
      Flat[Parent[I]].Children.push_back(std::move(Flat[I]));
  }
  std::reverse(Top.begin(), Top.end());
  return Top;
}

TSemanticKind SemanticKindOf(const TIndexedDeclaration& D) {
  switch (D.Kind) {
    case dkType: return skTypeName;
    case dkNative: return skNativeName;
    case dkFunction: return skFunctionName;
    case dkGlobal: return skGlobalName;
    case dkConstant: return skConstantName;
    case dkParameter: return skParameterName;
    case dkLocal: return skLocalName;
    case dkLibrary: case dkScope: return skLibraryName;
    case dkStruct: case dkInterface: case dkFunctionInterface: return skStructName;
    case dkModule: return skModuleName;
    case dkMember: return D.Has(dfStatic) ? skStaticMemberName : skMemberName;
    case dkMethod: return skMethodName;
    case dkMacro: return skMacroName;
    case dkFile: case dkKeyword: return skOtherName;
  }
  return skOtherName;
}

}  // namespace torvane
