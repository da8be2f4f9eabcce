#include "Workspace.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string_view>

#include "Dialect.h"
#include "Platform.h"

namespace torvane::lsp {

namespace fs = std::filesystem;

namespace {

std::string Lower(std::string Text) {
  for (char& C : Text)
    if (C >= 'A' && C <= 'Z') C = char(C - 'A' + 'a');
  return Text;
}

int HexValue(char C) {
  if (C >= '0' && C <= '9') return C - '0';
  if (C >= 'a' && C <= 'f') return C - 'a' + 10;
  if (C >= 'A' && C <= 'F') return C - 'A' + 10;
  return -1;
}

// Entries of Folder in name order; nothing when it cannot be listed.
std::vector<fs::directory_entry> Entries(const fs::path& Folder) {
  std::vector<fs::directory_entry> Result;
  std::error_code Error;
  fs::directory_iterator It(Folder, Error), End;
  for (; !Error && It != End; It.increment(Error)) Result.push_back(*It);
  std::sort(Result.begin(), Result.end(),
            [](const auto& A, const auto& B) { return A.path().filename() < B.path().filename(); });
  return Result;
}

std::string Normal(const std::string& Path) {
  std::error_code Error;
  fs::path Result = fs::weakly_canonical(PathFromUtf8(Path), Error);
  std::string Normalised = Utf8FromPath(Error ? PathFromUtf8(Path).lexically_normal() : Result);
#ifdef _WIN32
  // One spelling of the drive letter, which names from URIs write in lower case.
  if (Normalised.size() >= 2 && Normalised[1] == ':' && Normalised[0] >= 'a' &&
      Normalised[0] <= 'z')
    Normalised[0] = char(Normalised[0] - 'a' + 'A');
#endif
  return Normalised;
}

// What to tell of the standard files not among Found, those found in the
// workspace folder Root; empty when both were found.
std::string MissingMessage(const std::string& Root, const std::vector<std::string>& Found) {
  std::vector<std::string> Missing;
  for (const char* Name : {"common.j", "Blizzard.j"}) {
    auto Named = [&](const std::string& Path) {
      return Lower(Utf8FromPath(PathFromUtf8(Path).filename())) == Lower(Name);
    };
    if (std::none_of(Found.begin(), Found.end(), Named)) Missing.push_back(Name);
  }
  if (Missing.empty()) return "";
  const std::string Names = Missing.size() == 2 ? "common.j and Blizzard.j" : Missing[0];
  const std::string Where = Root.empty() ? "no workspace folder is open to look for " + Names + " in"
                                         : Names + (Missing.size() == 2 ? " are" : " is") +
                                               " not in the workspace folder or a folder in it";
  return "Standard files not found: " + Where +
         ", so the names they declare are undeclared. Set torvane.standardFiles to where they are.";
}

}  // namespace

std::string NormalPath(const std::string& Path) { return Normal(Path); }

bool ReadWholeFile(const std::string& Path, std::string& Bytes) {
  std::ifstream In(PathFromUtf8(Path), std::ios::binary);
  if (!In) return false;
  Bytes.assign(std::istreambuf_iterator<char>(In), std::istreambuf_iterator<char>());
  return !In.bad();
}

std::string PathFromUri(const std::string& Uri) {
  static const std::string Scheme = "file://";
  if (Uri.size() < Scheme.size() || Lower(Uri.substr(0, Scheme.size())) != Scheme) return "";
  std::string Rest = Uri.substr(Scheme.size());
  size_t Slash = Rest.find('/');
  if (Slash == std::string::npos) return "";
  std::string Host = Lower(Rest.substr(0, Slash));
  if (!Host.empty() && Host != "localhost") return "";
  std::string Path;
  for (size_t I = Slash; I < Rest.size(); ++I) {
    if (Rest[I] == '%' && I + 2 < Rest.size() && HexValue(Rest[I + 1]) >= 0 &&
        HexValue(Rest[I + 2]) >= 0) {
      Path += char(HexValue(Rest[I + 1]) * 16 + HexValue(Rest[I + 2]));
      I += 2;
    } else if (Rest[I] == '?' || Rest[I] == '#') {
      break;
    } else {
      Path += Rest[I];
    }
  }
  if (Path.find('\0') != std::string::npos) return "";
#ifdef _WIN32
  // "/c:/folder" is the path c:/folder.
  if (Path.size() >= 3 && Path[0] == '/' && Path[2] == ':' &&
      ((Path[1] >= 'a' && Path[1] <= 'z') || (Path[1] >= 'A' && Path[1] <= 'Z')))
    Path.erase(0, 1);
#endif
  return Path;
}

std::string UriFromPath(const std::string& Path) {
  static const char Hex[] = "0123456789ABCDEF";
  std::string Uri = "file://";
  std::string Generic = Path;
#ifdef _WIN32
  // C:\folder is file:///c%3A/folder, as VS Code writes it.
  std::replace(Generic.begin(), Generic.end(), '\\', '/');
  if (Generic.size() >= 2 && Generic[1] == ':') {
    Generic[0] = Lower(Generic.substr(0, 1))[0];
    Uri += '/';
  }
#endif
  for (char C : Generic) {
    auto Byte = static_cast<unsigned char>(C);
    if ((Byte >= 'a' && Byte <= 'z') || (Byte >= 'A' && Byte <= 'Z') ||
        (Byte >= '0' && Byte <= '9') ||
        std::string_view("/-._~").find(C) != std::string_view::npos) {
      Uri += C;
    } else {
      Uri += '%';
      Uri += Hex[Byte >> 4];
      Uri += Hex[Byte & 15];
    }
  }
  return Uri;
}

TScriptEncoding SavedEncoding(const std::string& Path, std::string_view Text) {
  // A character above U+00FF starts with a byte of 0xC4 or more.
  const bool Latin1Fits = std::none_of(Text.begin(), Text.end(),
                                       [](char C) { return static_cast<unsigned char>(C) >= 0xC4; });
  if (Path.empty() || !Latin1Fits) return TScriptEncoding::Utf8;
  std::ifstream In(PathFromUtf8(Path), std::ios::binary);
  if (!In) return TScriptEncoding::Utf8;
  const std::string Bytes((std::istreambuf_iterator<char>(In)), std::istreambuf_iterator<char>());
  const bool Latin1 = EncodingOf(Bytes) == TScriptEncoding::Latin1 &&
                      std::any_of(Bytes.begin(), Bytes.end(),
                                  [](char C) { return static_cast<unsigned char>(C) >= 0x80; });
  return Latin1 ? TScriptEncoding::Latin1 : TScriptEncoding::Utf8;
}

std::vector<std::string> FindStandardFiles(const std::string& Folder) {
  std::vector<std::string> Found;
  if (Folder.empty()) return Found;
  auto Top = Entries(PathFromUtf8(Folder));
  for (const char* Name : {"common.j", "blizzard.j"}) {
    auto Matches = [&](const fs::directory_entry& Entry) {
      std::error_code Error;
      return Lower(Utf8FromPath(Entry.path().filename())) == Name &&
             Entry.is_regular_file(Error);
    };
    auto Hit = std::find_if(Top.begin(), Top.end(), Matches);
    if (Hit != Top.end()) {
      Found.push_back(Utf8FromPath(Hit->path()));
      continue;
    }
    for (const auto& Entry : Top) {
      std::error_code Error;
      if (!Entry.is_directory(Error)) continue;
      auto Inner = Entries(Entry.path());
      auto InnerHit = std::find_if(Inner.begin(), Inner.end(), Matches);
      if (InnerHit != Inner.end()) {
        Found.push_back(Utf8FromPath(InnerHit->path()));
        break;
      }
    }
  }
  return Found;
}

void TWorkspace::SetRoot(const std::string& Path) {
  FRoot = Path;
  ChooseStandardFiles();
}

void TWorkspace::SetInitialStandardFiles(std::optional<std::vector<std::string>> Files) {
  FInitial = std::move(Files);
  ChooseStandardFiles();
}

void TWorkspace::SetProjectStandardFiles(std::vector<std::string> Files) {
  if (Files == FProject) return;
  FProject = std::move(Files);
  ChooseStandardFiles();
}

void TWorkspace::SetConfiguredStandardFiles(std::optional<std::vector<std::string>> Files) {
  FConfigured = std::move(Files);
  ChooseStandardFiles();
}

std::string TWorkspace::Absolute(const std::string& Path) const {
  fs::path P = PathFromUtf8(Path);
  if (P.is_relative() && !FRoot.empty()) P = PathFromUtf8(FRoot) / P;
  return Normal(Utf8FromPath(P));
}

void TWorkspace::ChooseStandardFiles() {
  std::vector<std::string> Chosen;
  FMissing.clear();
  if (FConfigured && !FConfigured->empty()) {
    Chosen = *FConfigured;
  } else if (FInitial && !FInitial->empty()) {
    Chosen = *FInitial;
  } else if (!FProject.empty()) {
    Chosen = FProject;
  } else {
    Chosen = FindStandardFiles(FRoot);
    FMissing = MissingMessage(FRoot, Chosen);
  }
  FStandard.clear();
  for (const std::string& Path : Chosen) FStandard.push_back(Absolute(Path));
  FTexts.clear();
  MarkAllDirty();
}

bool TWorkspace::IsStandardFile(const std::string& Path) const {
  if (Path.empty()) return false;
  return std::find(FStandard.begin(), FStandard.end(), Normal(Path)) != FStandard.end();
}

void TOpenDocument::Change(size_t From, size_t To, std::string_view Inserted) {
  const size_t Before = Text.Bytes().size();
  Text.Replace(From, To, Inserted);
  To = std::min(To, Before);
  From = std::min(From, To);
  EditLog.Replace(++Edits, From, To - From, Text.Bytes().size() + (To - From) - Before);
  Dirty = true;
  if (FLooksVJass == 0) {
    // Only the lines the change touched can have become a vJass block's.
    const std::string& Now = Text.Bytes();
    const size_t End = std::min(Now.size(), From + (Text.Bytes().size() + (To - From) - Before));
    size_t Start = From;
    while (Start > 0 && Now[Start - 1] != '\n' && Now[Start - 1] != '\r') --Start;
    size_t Stop = End;
    while (Stop < Now.size() && Now[Stop] != '\n' && Now[Stop] != '\r') ++Stop;
    if (torvane::LooksLikeVJass(std::string_view(Now).substr(Start, Stop - Start))) FLooksVJass = 1;
  } else {
    FLooksVJass = -1;
  }
}

bool TOpenDocument::LooksLikeVJass() const {
  if (FLooksVJass < 0) FLooksVJass = torvane::LooksLikeVJass(Text.Bytes()) ? 1 : 0;
  return FLooksVJass == 1;
}

void TOpenDocument::Accept(std::shared_ptr<const TAnalysis> Completed) {
  if (Analysis && Analysis->Edits > Completed->Edits) return;
  Analysis = std::move(Completed);
  EditLog.Forget(Analysis->Edits);
}

TOpenDocument& TWorkspace::Open(const std::string& Uri, int64_t Version) {
  TOpenDocument& Document = FDocuments[Uri];
  Document = TOpenDocument();
  Document.Uri = Uri;
  Document.Path = PathFromUri(Uri);
  Document.Version = Version;
  Document.Opening = ++FOpenings;
  return Document;
}

TOpenDocument* TWorkspace::Find(const std::string& Uri) {
  auto It = FDocuments.find(Uri);
  return It == FDocuments.end() ? nullptr : &It->second;
}

void TWorkspace::Close(const std::string& Uri) { FDocuments.erase(Uri); }

void TWorkspace::MarkAllDirty() {
  for (auto& [Uri, Document] : FDocuments) Document.Dirty = true;
}

std::vector<TOpenDocument*> TWorkspace::Documents() {
  std::vector<TOpenDocument*> Result;
  for (auto& [Uri, Document] : FDocuments) Result.push_back(&Document);
  return Result;
}

std::vector<TOpenDocument*> TWorkspace::DirtyDocuments() {
  std::vector<TOpenDocument*> Result;
  for (auto& [Uri, Document] : FDocuments)
    if (Document.Dirty) Result.push_back(&Document);
  return Result;
}

void TWorkspace::StandardFileChanged(const std::string& Path) {
  FTexts.erase(Normal(Path));
  MarkAllDirty();
}

void TWorkspace::Reread(const std::string& Path, TStandardText& Text) {
  std::string Reason;
  TFileStatus Info;
  if (!StatusOf(Path, Info)) {
    Reason = ErrorText(errno);
  } else if (!Info.Regular) {
    Reason = "Not a regular file";
  } else {
    int64_t Modified = Info.Modified;
    if (Text.Readable && Text.Modified == Modified && Text.Size == int64_t(Info.Size)) return;
    errno = 0;
    std::ifstream In(PathFromUtf8(Path), std::ios::binary);
    std::string Bytes((std::istreambuf_iterator<char>(In)), std::istreambuf_iterator<char>());
    if (In.good() || In.eof()) {
      Text = {Modified, int64_t(Info.Size), std::make_shared<const std::string>(std::move(Bytes)),
              true, ""};
      return;
    }
    Reason = ErrorText(errno ? errno : EIO);
  }
  std::string Message = "Cannot read standard file \"" + Path + "\". " + Reason;
  if (!Text.Readable && Text.Modified == -2 && Text.Problem == Message) return;
  FLog("standard file " + Path + " cannot be read (" + Reason + "); checking without it");
  Text = {-2, -1, nullptr, false, Message};
}

std::vector<TStandardSource> TWorkspace::StandardSources(const std::string& Before) {
  std::vector<TStandardSource> Sources;
  std::string Own = Before.empty() ? "" : Normal(Before);
  for (const std::string& Path : FStandard) {
    if (Path == Own) break;
    TStandardText& Text = FTexts[Path];
    Reread(Path, Text);
    Sources.push_back({Path, Text.Bytes, Text.Problem});
  }
  return Sources;
}

std::shared_ptr<const TDocumentText> TOpenDocument::TakeText() {
  if (!Taken || TakenEdits != Edits) {
    Taken = std::make_shared<const TDocumentText>(Text);
    TakenEdits = Edits;
  }
  Dirty = false;
  return Taken;
}

TCheckJob TWorkspace::Job(TOpenDocument& Document) {
  TCheckJob Job;
  Job.Standard = StandardSources(Document.Path);
  Job.MissingStandard = FMissing;
  Job.Uri = Document.Uri;
  Job.Version = Document.Version;
  Job.Opening = Document.Opening;
  Job.Edits = Document.Edits;
  Job.Text = Document.TakeText();
  return Job;
}

}  // namespace torvane::lsp
