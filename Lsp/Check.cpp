#include "Check.h"

#include <mutex>

#include "Scanner.h"

namespace torvane::lsp {

namespace {

// The diagnostics of a child and of its own children, all placed on the
// directive [Offset, Offset + Length) of the root text.
void CollectChild(const TDocumentInfo* Child, size_t Offset, size_t Length,
                  std::vector<TFoundProblem>& Found) {
  for (const TErrorInfo* E = Child->Errors; E; E = E->Next) {
    std::string Message = "in " + Child->Name + " at " + std::to_string(uint64_t(E->Line) + 1) +
                          ":" + std::to_string(E->Column()) + ": " + E->ToString();
    Found.push_back({Offset, Length, ErrorTypeNames[E->ErrorType], std::move(Message)});
  }
  for (const TDocumentInfo* Grandchild : Child->ChildrenInTextOrder())
    CollectChild(Grandchild, Offset, Length, Found);
}

}  // namespace

std::vector<TFoundProblem> CollectProblems(const TDocumentInfo* Root, const char* Text) {
  std::vector<TFoundProblem> Found;
  for (const TErrorInfo* E = Root->Errors; E; E = E->Next)
    Found.push_back({size_t(Distance(Text, E->Start)), E->Length, ErrorTypeNames[E->ErrorType],
                     E->ToString()});
  for (const TDocumentInfo* Child : Root->ChildrenInTextOrder())
    CollectChild(Child, size_t(Distance(Text, Child->Start)),
                 size_t(Distance(Child->Start, Child->Stop)), Found);
  return Found;
}

TChecker::TChecker() {
  static std::once_flag Initialized;
  std::call_once(Initialized, [] { Init(); });
  FScope.Init();
}

TChecker::~TChecker() { FScope.Free(); }

void TChecker::Prepare(const std::vector<TStandardSource>& Sources) {
  if (FStandard && FStandard->Sources == Sources) return;
  FScope.Free();
  FScope.Init();
  auto Standard = std::make_shared<TStandardAnalysis>();
  Standard->Sources = Sources;
  CurrentIndex = &Standard->Index;
  for (const TStandardSource& Source : Sources) {
    TDocumentInfo* Root = FScope.AddStandard(Source.Bytes->c_str());
    Standard->Problems.push_back(CollectProblems(Root, Source.Bytes->c_str()));
    Root->Free();
    Standard->Texts.emplace_back().Assign(Latin1ToUtf8(*Source.Bytes));
  }
  CurrentIndex = nullptr;
  FStandard = std::move(Standard);
}

std::shared_ptr<TAnalysis> TChecker::Check(TCheckJob Job) {
  Prepare(Job.Standard);
  auto Analysis = std::make_shared<TAnalysis>();
  Analysis->Uri = std::move(Job.Uri);
  Analysis->Version = Job.Version;
  Analysis->Opening = Job.Opening;
  Analysis->Edits = Job.Edits;
  Analysis->Text = std::move(Job.Text);
  Analysis->Standard = FStandard;
  Analysis->Index = std::make_unique<TIndex>(&FStandard->Index);
  // A text is checked again and again as it is edited: the last check's
  // sizes are a good guess.
  Analysis->Index->Reserve(FDeclarations + FDeclarations / 8, FUses + FUses / 8);
  Analysis->OwnText = FStandard->Index.EndText();
  const char* Text = Analysis->Text.Bytes().c_str();
  CurrentIndex = Analysis->Index.get();
  FScope.CheckAfter(Text, [&](TDocumentInfo* Root) { Analysis->Problems = CollectProblems(Root, Text); });
  CurrentIndex = nullptr;
  const TIndex& Index = *Analysis->Index;
  FDeclarations = Index.EndDeclaration() - Index.FirstDeclaration();
  FUses = Index.Text(Analysis->OwnText).Uses.size();
  return Analysis;
}

}  // namespace torvane::lsp
