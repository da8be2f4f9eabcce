// The open documents and the standard scripts they are checked after.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "Check.h"
#include "Text.h"

namespace torvane::lsp {

// A problem that is not one of the checker's diagnostics: a NUL byte in the
// text, or a standard file that cannot be read or has diagnostics of its own.
struct TNotice {
  size_t Offset = 0;
  size_t Length = 0;
  bool Error = true;  // else a warning
  std::string Message;

  bool operator==(const TNotice&) const = default;
};

struct TOpenDocument {
  std::string Uri;
  std::string Path;  // the local file of a file: URI, else empty
  int64_t Version = 0;
  TDocumentText Text;
  bool Dirty = true;                    // changed since its last check
  std::vector<TFoundProblem> Problems;  // of the last check
  std::vector<TNotice> Notices;         // of the last check
};

using TLog = std::function<void(const std::string&)>;

class TWorkspace {
 public:
  explicit TWorkspace(TLog Log) : FLog(std::move(Log)) {}

  // The workspace folder, where common.j and Blizzard.j are looked for.
  void SetRoot(const std::string& Path);
  // Lists given at start (initialization options) and later (settings);
  // nullopt or an empty list means none given. Relative paths are taken
  // from the workspace folder.
  void SetInitialStandardFiles(std::optional<std::vector<std::string>> Files);
  void SetConfiguredStandardFiles(std::optional<std::vector<std::string>> Files);
  // The standard files in checking order, as absolute paths.
  const std::vector<std::string>& StandardFiles() const { return FStandard; }
  bool IsStandardFile(const std::string& Path) const;
  // Reads the standard file again at the next check, even when its time and
  // size look unchanged, and marks every document to be checked again.
  void StandardFileChanged(const std::string& Path);
  // One notice per standard file that could not be read or has problems of
  // its own, in checking order, as of the last check.
  const std::vector<TNotice>& StandardProblems() const { return FStandardProblems; }

  TOpenDocument& Open(const std::string& Uri, int64_t Version);
  TOpenDocument* Find(const std::string& Uri);
  void Close(const std::string& Uri);
  void MarkAllDirty();
  std::vector<TOpenDocument*> DirtyDocuments();

  // Checks the document after the standard files (an open standard file only
  // after those before it) and keeps the result in its Problems and Notices:
  // the standard files' problems on its first line, a NUL byte where it is.
  void Check(TOpenDocument& Document);

 private:
  struct TStandardText {
    int64_t Modified = -1;  // -2 once found unreadable
    int64_t Size = -1;
    std::string Bytes;
    bool Readable = false;
    bool Summarised = false;        // Problems are those of the current text
    std::vector<TNotice> Problems;  // why it cannot be read, or its own problems
  };

  void ChooseStandardFiles();
  std::string Absolute(const std::string& Path) const;
  // Reads the file again when it changed on disk; true when it was read
  // again or became unreadable (logged once until it can be read again).
  bool Reread(const std::string& Path, TStandardText& Text);
  // Brings every standard file and its problems up to date; a file's
  // problems depend on the files before it.
  void RefreshStandardFiles();

  TLog FLog;
  std::string FRoot;
  std::optional<std::vector<std::string>> FInitial, FConfigured;
  std::vector<std::string> FStandard;
  std::map<std::string, TStandardText> FTexts;
  std::vector<TNotice> FStandardProblems;
  std::map<std::string, TOpenDocument> FDocuments;
};

// The local path of a "file:" URI with its %-escapes decoded, or an empty
// string for any other URI.
std::string PathFromUri(const std::string& Uri);
// The "file:" URI of an absolute local path, with %-escapes where needed.
std::string UriFromPath(const std::string& Path);

// common.j and Blizzard.j in Folder, matched without regard to case, at the
// top level first, then one level down (folders in name order); those found.
std::vector<std::string> FindStandardFiles(const std::string& Folder);

}  // namespace torvane::lsp
