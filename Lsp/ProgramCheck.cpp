#include "ProgramCheck.h"

#include <algorithm>
#include <filesystem>
#include <unordered_map>

#include "FailAt.h"
#include "Platform.h"
#include "Preprocessor.h"
#include "Program.h"
#include "Publication.h"
#include "Workspace.h"

namespace torvane::lsp {

namespace {

// A vJass program holds about one looked-up name in 8 bytes and one
// declaration in 60: a first guess for the index.
constexpr size_t BytesPerUse = 8;
constexpr size_t BytesPerDeclaration = 60;


uint64_t Mix(uint64_t Hash, std::string_view Bytes) {
  for (unsigned char C : Bytes) Hash = (Hash ^ C) * 0x100000001b3ULL;
  return (Hash ^ 0xff) * 0x100000001b3ULL;
}

uint64_t Digest(const TAnalysis& Analysis) {
  uint64_t Hash = 0xcbf29ce484222325ULL;
  for (const TNotice& Notice : Analysis.Notices)
    Hash = Mix(Hash, std::to_string(Notice.Offset) + ":" + std::to_string(Notice.Length) + Notice.Message);
  for (const TFoundProblem& P : Analysis.Problems.Kept)
    Hash = Mix(Hash, std::to_string(P.Offset) + ":" + std::to_string(P.Length) + P.Kind + P.Message);
  return Mix(Hash, std::to_string(Analysis.Problems.More));
}

// The diagnostics of a checked program, each in the file where its text was
// written. Files are the program's files and imported files, in the order
// of the index's texts.
class TSorter {
 public:
  TSorter(const std::vector<const TDocumentInfo*>& Files) : FProblems(Files.size()) {
    for (size_t I = 0; I < Files.size(); ++I) FFileOf.emplace(Files[I], I);
  }

  // The diagnostics of Document and of its children; Outer is the file a
  // child that is neither a file nor a vJass document lies in, with the
  // span of its directive there.
  void Add(const TDocumentInfo* Document, size_t Outer, size_t OuterOffset, size_t OuterLength) {
    auto Own = FFileOf.find(Document);
    const bool IsFile = Own != FFileOf.end();
    for (const TErrorInfo* E = Document->Errors; E; E = E->Next) {
      size_t File = Outer, Offset = OuterOffset, Length = OuterLength;
      std::string Message;
      if (IsFile) {
        File = Own->second;
        Offset = size_t(Distance(Document->Input, E->Start));
        Length = E->Length;
      } else if (Document->VJass) {
        const TSourcePlace Place = SourcePlaceOf(Document, E->Start, E->Length, E->Line, E->LineStart);
        auto Found = FFileOf.find(Place.Document);
        if (Found != FFileOf.end()) {
          File = Found->second;
          Offset = Place.Offset;
          Length = Place.Length;
          // An expansion's diagnostic says which one, as the command line does.
          if (Place.Document != Document) Message = "in " + Document->Name + ": ";
        }
      }
      FProblems[File].push_back({Offset, Length, ErrorTypeNames[E->ErrorType], Message + E->ToString(), E->Severity});
    }
    for (const TDocumentInfo* Child : Document->ChildrenInTextOrder()) {
      if (IsFile)
        Add(Child, Own->second, size_t(Distance(Document->Input, Child->Start)),
            size_t(Distance(Child->Start, Child->Stop)));
      else
        Add(Child, Outer, OuterOffset, OuterLength);
    }
  }

  // File's diagnostics in the order of their places.
  std::vector<TFoundProblem> Take(size_t File) {
    std::vector<TFoundProblem>& Found = FProblems[File];
    std::stable_sort(Found.begin(), Found.end(),
                     [](const TFoundProblem& A, const TFoundProblem& B) { return A.Offset < B.Offset; });
    return std::move(Found);
  }

 private:
  std::unordered_map<const TDocumentInfo*, size_t> FFileOf;
  std::vector<std::vector<TFoundProblem>> FProblems;
};

// Frees a program's check, cut short or not, before the scope it declared in.
struct TProgramState {
  TDocument Scope;
  std::unique_ptr<TProgram> Program;

  TProgramState() { Scope.Init(); }
  ~TProgramState() {
    Program.reset();
    if (Scope.Info) Scope.Info->Free();
    Scope.Info = nullptr;
    Scope.Free();
  }
};

// The name of the file at Path in messages: from Root when it is below it.
std::string NameFrom(const std::string& Root, const std::string& Path) {
  if (Root.empty() || Path.empty()) return Path;
  const std::filesystem::path Relative = PathFromUtf8(Path).lexically_relative(PathFromUtf8(Root));
  if (Relative.empty() || *Relative.begin() == "..") return Path;
  return Utf8FromPath(Relative);
}

// The path of a file named Name in messages.
std::string PathOf(const std::string& Root, const std::string& Name) {
  const std::filesystem::path Path = PathFromUtf8(Name);
  if (Root.empty() || Path.is_absolute()) return NormalPath(Name);
  return NormalPath(Utf8FromPath(PathFromUtf8(Root) / Path));
}

}  // namespace

const TProgramFileResult* TProgramAnalysis::Find(const std::string& Uri) const {
  for (const TProgramFileResult& File : Files)
    if (File.Uri == Uri) return &File;
  return nullptr;
}

std::shared_ptr<TProgramAnalysis> TProgramChecker::Check(const TProgramJob& Job,
                                                         std::shared_ptr<const TStandardAnalysis> Standard) {
  auto Result = std::make_shared<TProgramAnalysis>();
  Result->Asked = Job.Asked;
  Result->Key = Job.Key;
  Result->Standard = Standard;

  size_t Size = 0;
  std::vector<TProgramFile> Files;
  for (const TProgramSource& Source : Job.Files) {
    Files.push_back({NameFrom(Job.Root, Source.Path), Source.Text->Bytes().c_str()});
    Size += Source.Text->Bytes().size();
  }
  // The imported files' texts, by path, kept with the analysis.
  std::unordered_map<std::string, std::shared_ptr<const TDocumentText>> Imported;
  TProgramOptions Options;
  for (const std::string& Folder : Job.ImportPaths) Options.Imports.ImportPaths.push_back(NameFrom(Job.Root, Folder));
  Options.Imports.ReadFile = [&](const std::string& Name, std::string& Text) {
    const std::string Path = PathOf(Job.Root, Name);
    std::shared_ptr<const TDocumentText> Found;
    auto Known = Job.Known.find(Path);
    if (Known != Job.Known.end()) {
      Found = Known->second.Text;
    } else {
      std::string Bytes;
      if (!ReadWholeFile(Path, Bytes)) return false;
      auto Read = std::make_shared<TDocumentText>();
      Read->SetLineBreaks(Job.LineBreaks);
      Read->AssignBytes(Bytes, EncodingOf(Bytes));
      Found = std::move(Read);
    }
    Text = Found->Bytes();
    Imported[Path] = std::move(Found);
    return true;
  };

  auto Index = std::make_shared<TIndex>(&Standard->Index);
  Index->Reserve(Size / BytesPerDeclaration, Size / BytesPerUse);
  TProgramState State;
  State.Scope.Continue(Standard->Scope.Scope);
  {
    TIndexing Indexing(Index.get());
    State.Program = CheckProgram(&State.Scope, Files, Options);
  }
#ifdef TORVANE_TEST_HOOKS
  // The tests' way to make a program's check fail, once it holds its trees.
  if (const char* Marker = FailMarker())
    for (const TProgramSource& Source : Job.Files)
      if (Source.Text->Bytes().find(Marker) != std::string::npos) FailHere();
#endif
  const std::vector<const TDocumentInfo*> Documents = ProgramFiles(*State.Program);

  auto Texts = std::make_shared<TProgramTexts>();
  Texts->FirstText = Standard->Index.EndText();
  std::vector<const TProgramSource*> SourceOf;
  for (const TDocumentInfo* Document : Documents) {
    TProgramText& Text = Texts->Files.emplace_back();
    auto Root = std::find(State.Program->Roots.begin(), State.Program->Roots.end(), Document);
    if (Root != State.Program->Roots.end()) {
      const TProgramSource& Source = Job.Files[size_t(Root - State.Program->Roots.begin())];
      SourceOf.push_back(&Source);
      Text = {Source.Path, Source.Uri, Source.Text, Source.Open, false};
      continue;
    }
    Text.Path = PathOf(Job.Root, Document->VJass->Path);
    auto Known = Job.Known.find(Text.Path);
    SourceOf.push_back(Known != Job.Known.end() ? &Known->second : nullptr);
    Text.Uri = Known != Job.Known.end() ? Known->second.Uri : UriFromPath(Text.Path);
    Text.Open = Known != Job.Known.end() && Known->second.Open;
    Text.Imported = true;
    auto Found = Imported.find(Text.Path);
    if (Found != Imported.end()) {
      Text.Text = Found->second;
    } else {
      auto Read = std::make_shared<TDocumentText>();
      Read->SetLineBreaks(Job.LineBreaks);
      Read->AssignBytes(Document->Input, EncodingOf(Document->Input));
      Text.Text = std::move(Read);
    }
  }

  TSorter Sorter(Documents);
  for (const TDocumentInfo* Root : State.Program->Roots) Sorter.Add(Root, 0, 0, 0);
  // Messages name the checker's records: rendered above, before they go.
  State.Program.reset();

  Result->Texts = Texts;
  Result->Index = Index;
  for (size_t I = 0; I < Documents.size(); ++I) {
    const TProgramText& Text = Texts->Files[I];
    auto Analysis = std::make_shared<TAnalysis>();
    Analysis->Asked = Job.Asked;
    Analysis->Uri = Text.Uri;
    Analysis->Text = Text.Text;
    Analysis->MostProblems = Job.MostProblems;
    Analysis->Problems.Kept = Sorter.Take(I);
    Analysis->Problems.Cut(Job.MostProblems);
    Analysis->Notices = Standard->Notices;
    const std::vector<TFoundProblem>& Found = Analysis->Problems.Kept;
    if (!Job.MissingStandard.empty() && std::any_of(Found.begin(), Found.end(), [](const TFoundProblem& P) {
          return P.Kind == ErrorTypeNames[eiUndeclaredIdentifier];
        })) {
      Analysis->MissingStandard = Result->MissingStandard = Job.MissingStandard;
      Analysis->Notices.push_back({0, 0, false, Job.MissingStandard});
    }
    Analysis->Standard = Standard;
    Analysis->Index = Index;
    Analysis->OwnText = Texts->FirstText + uint32_t(I);
    Analysis->Program = Texts;
    TProgramFileResult& File = Result->Files.emplace_back();
    File.Path = Text.Path;
    File.Uri = Text.Uri;
    if (const TProgramSource* Source = SourceOf[I]; Source && Source->Open) {
      File.Open = true;
      File.Version = Analysis->Version = Source->Version;
      File.Opening = Analysis->Opening = Source->Opening;
      Analysis->Edits = Source->Edits;
    }
    // An imported file read for this check only; the others' lines were
    // indexed before the check was asked for.
    if (Text.Imported) Text.Text->IndexLines();
    File.Analysis = Analysis;
    Publish(File, Job.PublishClosed, Job.Encoding);
  }
  return Result;
}

void TProgramChecker::Publish(TProgramFileResult& File, bool PublishClosed, TPositionEncoding Encoding) {
  const TAnalysis& Analysis = *File.Analysis;
  const uint64_t Sum = Digest(Analysis);
  auto Told = FPublished.find(File.Uri);
  const bool Shown = File.Open || PublishClosed;
  if (!Shown) {
    // A closed file's diagnostics that were published are taken back.
    if (Told == FPublished.end()) return;
    FPublished.erase(Told);
    TAnalysis Empty;
    Empty.Uri = File.Uri;
    Empty.Text = Analysis.Text;
    File.Publication = PublicationOf(Empty, Encoding);
    return;
  }
  const TPublished Now{Sum, File.Open, File.Version, File.Opening};
  if (Told != FPublished.end() && Told->second.Digest == Sum && Told->second.Open == Now.Open &&
      Told->second.Version == Now.Version && Told->second.Opening == Now.Opening)
    return;
  // A closed file without diagnostics, never told any, needs no word.
  if (!File.Open && Told == FPublished.end() && Analysis.Problems.Kept.empty() && Analysis.Notices.empty())
    return;
  FPublished[File.Uri] = Now;
  File.Publication = PublicationOf(Analysis, Encoding);
}

std::shared_ptr<TProgramAnalysis> TProgramChecker::Failed(const TProgramJob& Job, const std::string& Why) {
  auto Result = std::make_shared<TProgramAnalysis>();
  Result->Asked = Job.Asked;
  Result->Key = Job.Key;
  Result->Failure = Why;
  for (const TProgramSource& Source : Job.Files) {
    if (!Source.Open) continue;
    auto Analysis = std::make_shared<TAnalysis>();
    Analysis->Asked = Job.Asked;
    Analysis->Uri = Source.Uri;
    Analysis->Version = Source.Version;
    Analysis->Opening = Source.Opening;
    Analysis->Edits = Source.Edits;
    Analysis->Text = Source.Text;
    Fail(*Analysis, Why);
    TProgramFileResult& File = Result->Files.emplace_back();
    File.Path = Source.Path;
    File.Uri = Source.Uri;
    File.Open = true;
    File.Version = Source.Version;
    File.Opening = Source.Opening;
    File.Analysis = Analysis;
    File.Publication = PublicationOf(*Analysis, Job.Encoding);
    FPublished.erase(Source.Uri);
  }
  return Result;
}

}  // namespace torvane::lsp
