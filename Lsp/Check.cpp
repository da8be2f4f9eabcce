#include "Check.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <string_view>

#include "Blocks.h"
#include "ChildMessage.h"
#include "FailAt.h"
#include "LineTable.h"
#include "Platform.h"
#include "Scanner.h"

namespace torvane::lsp {

namespace {

// The texts are compared this many bytes at a time.
constexpr size_t Chunk = 64;

// Real map scripts hold about one looked-up name in 12 bytes and one
// declaration in 100 to 130: a first guess for the index.
constexpr size_t BytesPerUse = 10;
constexpr size_t BytesPerDeclaration = 100;
// The standard files declare more and look up less: common.j one name in
// 55 bytes (natives and their parameters), Blizzard.j one in 120; each
// looks a name up in 50 to 90. Their index is kept for the server's life.
constexpr size_t StandardBytesPerDeclaration = 75;

// "LINE:COLUMN", both from 1, of a byte offset, in the checker's lines;
// columns count bytes.
std::string PositionText(std::string_view Text, size_t Offset) {
  const TLineColumn At = LineAndColumn(Text, Offset);
  return std::to_string(At.Line + 1) + ":" + std::to_string(At.Column + 1);
}

// What a standard file's own diagnostics (Found) and a NUL byte in it say
// to the user of each document checked after it.
std::vector<TNotice> NoticesOf(const std::string& Path, const std::string& Bytes,
                               const TFoundProblems& Found) {
  std::vector<TNotice> Notices;
  std::string Name = "Standard file " + Utf8FromPath(PathFromUtf8(Path).filename());
  if (!Found.Kept.empty()) {
    const size_t All = Found.Kept.size() + Found.More;
    const TFoundProblem& First = Found.Kept[0];
    Notices.push_back(
        {0, 0, false,
         Name + " has " + std::to_string(All) + (All == 1 ? " error, at " : " errors, the first at ") +
             PositionText(Bytes, First.Offset) + ": " + ScriptToUtf8(First.Message, EncodingOf(Bytes))});
  }
  size_t Nul = Bytes.find('\0');
  if (Nul != std::string::npos)
    Notices.push_back({0, 0, false,
                       Name + " contains a NUL byte at " + PositionText(Bytes, Nul) +
                           "; the text after it was not checked"});
  return Notices;
}

// Takes diagnostics up to a number, and counts those after it; a message
// is rendered only for a diagnostic that is kept.
class TCollector {
 public:
  explicit TCollector(size_t Most) : FMost(Most) {}

  template <class TMessage>
  void Add(size_t Offset, size_t Length, const TErrorInfo* E, TMessage Message) {
    if (FMost && FFound.Kept.size() == FMost) {
      if (!FFound.More++) {
        FFound.MoreOffset = Offset;
        FFound.MoreLength = Length;
      }
      return;
    }
    FFound.Kept.push_back({Offset, Length, ErrorTypeNames[E->ErrorType], Message(), E->Severity});
  }

  // The diagnostics of a child and of its own children, all placed on the
  // directive [Offset, Offset + Length) of the root text.
  void AddChild(const TDocumentInfo* Child, size_t Offset, size_t Length) {
    for (const TErrorInfo* E = Child->Errors; E; E = E->Next)
      Add(Offset, Length, E, [&] {
        std::string Message;
        AppendChildMessagePrefix(Message, Child->Name, uint64_t(E->Line) + 1, E->Column());
        return Message + E->ToString();
      });
    for (const TDocumentInfo* Grandchild : Child->ChildrenInTextOrder())
      AddChild(Grandchild, Offset, Length);
  }

  TFoundProblems Take() { return std::move(FFound); }

 private:
  size_t FMost;
  TFoundProblems FFound;
};

}  // namespace

void TFoundProblems::Cut(size_t Most) {
  if (!Most || Kept.size() <= Most) return;
  More += Kept.size() - Most;
  MoreOffset = Kept[Most].Offset;
  MoreLength = Kept[Most].Length;
  Kept.resize(Most);
}

TFoundProblems CollectProblems(const TDocumentInfo* Root, const char* Text, size_t Most) {
  TCollector Found(Most);
  for (const TErrorInfo* E = Root->Errors; E; E = E->Next)
    Found.Add(size_t(Distance(Text, E->Start)), E->Length, E, [&] { return E->ToString(); });
  for (const TDocumentInfo* Child : Root->ChildrenInTextOrder())
    Found.AddChild(Child, size_t(Distance(Text, Child->Start)), size_t(Distance(Child->Start, Child->Stop)));
  return Found.Take();
}

TStandardAnalysis::~TStandardAnalysis() {
  // A check of them cut short leaves its tree with the scope.
  if (Scope.Scope.Info) Scope.Scope.Info->Free();
  Scope.Scope.Info = nullptr;
  Scope.Free();
}

std::shared_ptr<const TStandardAnalysis> AnalyseStandard(const std::vector<TStandardSource>& Given,
                                                         TLineBreaks LineBreaks) {
  static std::once_flag Initialized;
  std::call_once(Initialized, [] { Init(); });
  auto Standard = std::make_shared<TStandardAnalysis>();
  Standard->Given = Given;
  Standard->LineBreaks = LineBreaks;
  size_t Size = 0;
  for (const TStandardSource& Source : Given) Size += Source.Bytes ? Source.Bytes->size() : 0;
  Standard->Index.Reserve(Size / StandardBytesPerDeclaration, 0);
  TIndexing Indexing(&Standard->Index);
  for (const TStandardSource& Source : Given) {
    if (!Source.Bytes) {
      Standard->Notices.push_back({0, 0, true, Source.Problem});
      continue;
    }
    const std::string& Bytes = *Source.Bytes;
    TDocumentInfo* Root = Standard->Scope.AddStandard(Bytes.c_str());
    // Only the first is told.
    TFoundProblems Found = CollectProblems(Root, Bytes.c_str(), 1);
    Root->Free();
    for (TNotice& Notice : NoticesOf(Source.Path, Bytes, Found)) Standard->Notices.push_back(std::move(Notice));
    Standard->Sources.push_back(Source);
    if (Source.Text && Source.Text->LineBreaks() == LineBreaks) {
      Standard->Texts.push_back(Source.Text);
      continue;
    }
    auto Text = std::make_shared<TDocumentText>();
    Text->SetLineBreaks(LineBreaks);
    Text->AssignBytes(Bytes, EncodingOf(Bytes));
    Standard->Texts.push_back(std::move(Text));
  }
  Standard->Index.ShrinkToFit();
  return Standard;
}

std::shared_ptr<TAnalysis> BeginAnalysis(TCheckJob& Job) {
  auto Analysis = std::make_shared<TAnalysis>();
  Analysis->Asked = Job.Asked;
  Analysis->Uri = std::move(Job.Uri);
  Analysis->Version = Job.Version;
  Analysis->Opening = Job.Opening;
  Analysis->Edits = Job.Edits;
  Analysis->Text = std::move(Job.Text);
  Analysis->MostProblems = Job.MostProblems;
  return Analysis;
}

void Fail(TAnalysis& Analysis, const std::string& Why) {
  Analysis.Problems = TFoundProblems();
  Analysis.MissingStandard.clear();
  Analysis.Index = nullptr;
  Analysis.BodyOnly = false;
  Analysis.Failure = Why;
  Analysis.Notices = {{0, 0, true, "The check of this document failed: " + Why}};
}

void TDocumentChecker::Forget() {
  // A check cut short leaves its tree with the scope.
  if (FScope.Info) FScope.Info->Free();
  FScope.Info = nullptr;
  FScope.Free();
  FKept = nullptr;
  FStandard = nullptr;
}

void TDocumentChecker::Check(const std::shared_ptr<TAnalysis>& Analysis,
                             std::shared_ptr<const TStandardAnalysis> Standard, const std::string& MissingStandard) {
  Analysis->Standard = Standard;
  Analysis->OwnText = Standard->Index.EndText();
  try {
    if (!CheckBody(*Analysis)) {
      Forget();
      FStandard = std::move(Standard);
      FScope.Continue(FStandard->Scope.Scope);
      CheckWhole(*Analysis);
    }
    Analysis->Notices = Analysis->Standard->Notices;
    const std::vector<TFoundProblem>& Found = Analysis->Problems.Kept;
    if (!MissingStandard.empty() && std::any_of(Found.begin(), Found.end(), [](const TFoundProblem& P) {
          return P.Kind == ErrorTypeNames[eiUndeclaredIdentifier];
        })) {
      Analysis->MissingStandard = MissingStandard;
      Analysis->Notices.push_back({0, 0, false, Analysis->MissingStandard});
    }
    const std::string& Bytes = Analysis->Text->Bytes();
    size_t Nul = Bytes.find('\0');
    if (Nul != std::string::npos)
      Analysis->Notices.push_back({Nul, 1, true, "contains a NUL byte; the text after it was not checked"});
    FKept = Analysis;
  } catch (...) {
    Forget();
    throw;
  }
}

TRenameCheck CheckRename(const TAnalysis& Analysis, uint32_t NameOffset, const std::string& NewName) {
  TFailRename Failing(NewName);
  return torvane::CheckRename(Analysis.Standard->Scope, Analysis.Standard->Index, Analysis.Text->Bytes(),
                              NameOffset, NewName);
}

void TDocumentChecker::CheckWhole(TAnalysis& Analysis) {
  auto Index = std::make_shared<TIndex>(&FStandard->Index);
  // A text is checked again and again as it is edited: the last check's
  // sizes are a good guess, and the size of the text a first one.
  const size_t Size = Analysis.Text->Bytes().size();
  if (FDeclarations)
    Index->Reserve(FDeclarations + FDeclarations / 8, FUses + FUses / 8);
  else
    Index->Reserve(Size / BytesPerDeclaration, Size / BytesPerUse);
  const char* Text = Analysis.Text->Bytes().c_str();
  TDocumentInfo* Root;
  {
    TIndexing Indexing(Index.get());
    Root = CheckText(&FScope, Text);
  }
  struct TFree {
    TDocumentInfo* Root;
    ~TFree() { Root->Free(); }
  } Free{Root};
  Analysis.Problems = CollectProblems(Root, Text, Analysis.MostProblems);
  FDirectives.clear();
  for (const TDocumentInfo* Child : Root->ChildrenInTextOrder())
    FDirectives.push_back(uint32_t(Distance(Text, Child->Start)));
  FDeclarations = Index->EndDeclaration() - Index->FirstDeclaration();
  FUses = Index->Text(Analysis.OwnText).Uses.size();
  Analysis.Index = std::move(Index);
}

bool TDocumentChecker::CheckBody(TAnalysis& Analysis) {
  if (!FKept || FKept->Uri != Analysis.Uri || FKept->Opening != Analysis.Opening ||
      FKept->Standard != Analysis.Standard)
    return false;
  const std::string& Old = FKept->Text->Bytes();
  const std::string& New = Analysis.Text->Bytes();
  // The changes lie between the bytes both texts begin and end with.
  const size_t Shorter = std::min(Old.size(), New.size());
  size_t Same = 0;
  while (Same + Chunk <= Shorter && std::memcmp(&Old[Same], &New[Same], Chunk) == 0) Same += Chunk;
  while (Same < Shorter && Old[Same] == New[Same]) ++Same;
  size_t Tail = 0;
  while (Tail + Chunk <= Shorter - Same &&
         std::memcmp(&Old[Old.size() - Tail - Chunk], &New[New.size() - Tail - Chunk], Chunk) == 0)
    Tail += Chunk;
  while (Tail < Shorter - Same && Old[Old.size() - 1 - Tail] == New[New.size() - 1 - Tail]) ++Tail;
  const int64_t Delta = int64_t(New.size()) - int64_t(Old.size());
  const TIndex& Kept = *FKept->Index;
  if (Same == Old.size() && Same == New.size() && FKept->MostProblems == Analysis.MostProblems) {
    Analysis.Problems = FKept->Problems;
    Analysis.Index = FKept->Index;
    Analysis.BodyOnly = true;
    return true;
  }
  // The body's diagnostics replace those of the old body among all of them.
  if (FKept->Problems.More) return false;
  const uint32_t Function = Kept.FunctionAt(Analysis.OwnText, uint32_t(Same));
  if (Function == NoDeclaration) return false;
  const TIndexedDeclaration& F = Kept.Declaration(Function);
  const uint32_t Start = F.Body.Start, Stop = F.Body.Stop;
  if (F.Rejected || Same <= Start || Old.size() - Tail > Stop || (Old[Start] != '\n' && Old[Start] != '\r'))
    return false;
  for (uint32_t Directive : FDirectives)
    if (Directive > Start && Directive <= Stop) return false;
  const std::string_view NewBody = std::string_view(New).substr(Start, size_t(Stop + Delta - Start));
  if (NewBody.find("//!") != std::string::npos) return false;
  // A child's text, and so its diagnostics, depend on the line of its
  // directive: those after the body are derived again when its lines change.
  const bool ChildAfter = std::any_of(FDirectives.begin(), FDirectives.end(),
                                      [&](uint32_t Directive) { return Directive > Stop; });
  if (ChildAfter && CountLineBreaks(NewBody) != CountLineBreaks(std::string_view(Old).substr(Start, Stop - Start)))
    return false;

  TIndex Body(&FStandard->Index);
  const uint32_t Line = uint32_t(Analysis.Text->LineOf(Start));
  TDocumentInfo* Root;
  {
    TIndexing Indexing(&Body);
    Root = CheckFunctionBody(&FScope, reinterpret_cast<TFunction*>(F.Key), New.c_str(), Start,
                             uint32_t(Stop + Delta), Line);
  }
  // Without a root the function's locals no longer match its text: the
  // text is checked whole.
  if (!Root) return false;
  const std::vector<TFoundProblem> Found = CollectProblems(Root, New.c_str(), 0).Kept;
  Root->Free();

  // The body's diagnostics take the place of those in (Start, Stop]; the
  // markers of child documents, and the children's diagnostics after them,
  // stay at the end, moved with their directives, whose lines are the same.
  const std::vector<TFoundProblem>& Before = FKept->Problems.Kept;
  auto Children = std::find_if(Before.begin(), Before.end(),
                               [](const TFoundProblem& P) { return P.Kind == "eiChildErrors"; });
  auto Moved = [&](TFoundProblem P) {
    if (P.Offset > Stop) P.Offset = size_t(int64_t(P.Offset) + Delta);
    return P;
  };
  std::vector<TFoundProblem> Problems;
  Problems.reserve(Before.size() + Found.size());
  for (auto P = Before.begin(); P != Children; ++P)
    if (P->Offset <= Start) Problems.push_back(*P);
  Problems.insert(Problems.end(), Found.begin(), Found.end());
  for (auto P = Before.begin(); P != Children; ++P)
    if (P->Offset > Stop) Problems.push_back(Moved(*P));
  for (auto P = Children; P != Before.end(); ++P) Problems.push_back(Moved(*P));
  Analysis.Problems.Kept = std::move(Problems);
  Analysis.Problems.Cut(Analysis.MostProblems);

  auto Index = std::make_shared<TIndex>(&FStandard->Index);
  Index->SpliceBody(Kept, Function, Body, Delta);
  Analysis.Index = std::move(Index);
  for (uint32_t& Directive : FDirectives)
    if (Directive > Stop) Directive = uint32_t(int64_t(Directive) + Delta);
  Analysis.BodyOnly = true;
  return true;
}

}  // namespace torvane::lsp
