#include "Workspace.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string_view>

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

// Line and column, both from 1, of a byte offset, lines ended as the checker
// ends them: by LF, CR LF or a lone CR; columns count bytes.
std::string LineAndColumn(std::string_view Text, size_t Offset) {
  size_t Line = 1, Start = 0;
  for (size_t I = 0; I < Offset && I < Text.size(); ++I) {
    if (Text[I] == '\r' && I + 1 < Offset && Text[I + 1] == '\n') ++I;
    if (Text[I] == '\n' || Text[I] == '\r') {
      ++Line;
      Start = I + 1;
    }
  }
  return std::to_string(Line) + ":" + std::to_string(Offset - Start + 1);
}

// The problems of a standard file's text, checked after the texts Before.
std::vector<TNotice> ProblemsOf(const std::string& Path, const std::string& Bytes,
                                const std::vector<const char*>& Before) {
  std::vector<TNotice> Problems;
  std::string Name = "Standard file " + fs::path(Path).filename().string();
  std::vector<TFoundProblem> Found = CheckText(Before, Bytes.c_str());
  if (!Found.empty()) {
    std::string Count = std::to_string(Found.size());
    Problems.push_back(
        {0, 0, false,
         Name + " has " + Count + (Found.size() == 1 ? " error, at " : " errors, the first at ") +
             LineAndColumn(Bytes, Found[0].Offset) + ": " + Latin1ToUtf8(Found[0].Message)});
  }
  size_t Nul = Bytes.find('\0');
  if (Nul != std::string::npos)
    Problems.push_back({0, 0, false,
                        Name + " contains a NUL byte at " + LineAndColumn(Bytes, Nul) +
                            "; the text after it was not checked"});
  return Problems;
}

std::string Normal(const std::string& Path) {
  std::error_code Error;
  fs::path Result = fs::weakly_canonical(fs::path(Path), Error);
  return Error ? fs::path(Path).lexically_normal().string() : Result.string();
}

}  // namespace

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
  return Path;
}

std::string UriFromPath(const std::string& Path) {
  static const char Hex[] = "0123456789ABCDEF";
  std::string Uri = "file://";
  for (char C : Path) {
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

std::vector<std::string> FindStandardFiles(const std::string& Folder) {
  std::vector<std::string> Found;
  if (Folder.empty()) return Found;
  auto Top = Entries(Folder);
  for (const char* Name : {"common.j", "blizzard.j"}) {
    auto Matches = [&](const fs::directory_entry& Entry) {
      std::error_code Error;
      return Lower(Entry.path().filename().string()) == Name && Entry.is_regular_file(Error);
    };
    auto Hit = std::find_if(Top.begin(), Top.end(), Matches);
    if (Hit != Top.end()) {
      Found.push_back(Hit->path().string());
      continue;
    }
    for (const auto& Entry : Top) {
      std::error_code Error;
      if (!Entry.is_directory(Error)) continue;
      auto Inner = Entries(Entry.path());
      auto InnerHit = std::find_if(Inner.begin(), Inner.end(), Matches);
      if (InnerHit != Inner.end()) {
        Found.push_back(InnerHit->path().string());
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

void TWorkspace::SetConfiguredStandardFiles(std::optional<std::vector<std::string>> Files) {
  FConfigured = std::move(Files);
  ChooseStandardFiles();
}

std::string TWorkspace::Absolute(const std::string& Path) const {
  fs::path P(Path);
  if (P.is_relative() && !FRoot.empty()) P = fs::path(FRoot) / P;
  return Normal(P.string());
}

void TWorkspace::ChooseStandardFiles() {
  std::vector<std::string> Chosen;
  if (FConfigured && !FConfigured->empty())
    Chosen = *FConfigured;
  else if (FInitial && !FInitial->empty())
    Chosen = *FInitial;
  else
    Chosen = FindStandardFiles(FRoot);
  FStandard.clear();
  for (const std::string& Path : Chosen) FStandard.push_back(Absolute(Path));
  FTexts.clear();
  MarkAllDirty();
}

bool TWorkspace::IsStandardFile(const std::string& Path) const {
  if (Path.empty()) return false;
  return std::find(FStandard.begin(), FStandard.end(), Normal(Path)) != FStandard.end();
}

TOpenDocument& TWorkspace::Open(const std::string& Uri, int64_t Version) {
  TOpenDocument& Document = FDocuments[Uri];
  Document.Uri = Uri;
  Document.Path = PathFromUri(Uri);
  Document.Version = Version;
  Document.Dirty = true;
  Document.Problems.clear();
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

bool TWorkspace::Reread(const std::string& Path, TStandardText& Text) {
  std::string Reason;
  struct stat Info;
  if (stat(Path.c_str(), &Info) != 0) {
    Reason = std::strerror(errno);
  } else if (!S_ISREG(Info.st_mode)) {
    Reason = "Not a regular file";
  } else {
    int64_t Modified = int64_t(Info.st_mtim.tv_sec) * 1000000000 + Info.st_mtim.tv_nsec;
    if (Text.Readable && Text.Modified == Modified && Text.Size == int64_t(Info.st_size))
      return false;
    errno = 0;
    std::ifstream In(Path, std::ios::binary);
    std::string Bytes((std::istreambuf_iterator<char>(In)), std::istreambuf_iterator<char>());
    if (In.good() || In.eof()) {
      Text = {Modified, int64_t(Info.st_size), std::move(Bytes), true, false, {}};
      return true;
    }
    Reason = std::strerror(errno ? errno : EIO);
  }
  std::string Message = "Cannot read standard file \"" + Path + "\". " + Reason;
  if (!Text.Readable && Text.Modified == -2 && Text.Problems.size() == 1 &&
      Text.Problems[0].Message == Message)
    return false;
  FLog("standard file " + Path + " cannot be read (" + Reason + "); checking without it");
  Text = {-2, -1, "", false, true, {{0, 0, true, Message}}};
  return true;
}

void TWorkspace::RefreshStandardFiles() {
  std::vector<const char*> Before;
  bool Changed = false;  // a file before has changed, so the problems of those after may have
  FStandardProblems.clear();
  for (const std::string& Path : FStandard) {
    TStandardText& Text = FTexts[Path];
    Changed = Reread(Path, Text) || Changed;
    if (Text.Readable) {
      if (Changed || !Text.Summarised) {
        Text.Problems = ProblemsOf(Path, Text.Bytes, Before);
        Text.Summarised = true;
      }
      Before.push_back(Text.Bytes.c_str());
    }
    FStandardProblems.insert(FStandardProblems.end(), Text.Problems.begin(), Text.Problems.end());
  }
}

void TWorkspace::Check(TOpenDocument& Document) {
  RefreshStandardFiles();
  std::vector<const char*> Standard;
  Document.Notices.clear();
  std::string Own = Document.Path.empty() ? "" : Normal(Document.Path);
  for (const std::string& Path : FStandard) {
    if (Path == Own) break;
    const TStandardText& Text = FTexts[Path];
    Document.Notices.insert(Document.Notices.end(), Text.Problems.begin(), Text.Problems.end());
    if (Text.Readable) Standard.push_back(Text.Bytes.c_str());
  }
  const std::string& Bytes = Document.Text.Bytes();
  size_t Nul = Bytes.find('\0');
  if (Nul != std::string::npos)
    Document.Notices.push_back(
        {Nul, 1, true, "contains a NUL byte; the text after it was not checked"});
  Document.Problems = CheckText(Standard, Bytes.c_str());
  Document.Dirty = false;
}

}  // namespace torvane::lsp
