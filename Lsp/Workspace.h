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

struct TOpenDocument {
  std::string Uri;
  std::string Path;  // the local file of a file: URI, else empty
  int64_t Version = 0;
  TDocumentText Text;
  bool Dirty = true;                    // changed since its last check
  std::vector<TFoundProblem> Problems;  // of the last check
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

  TOpenDocument& Open(const std::string& Uri, int64_t Version);
  TOpenDocument* Find(const std::string& Uri);
  void Close(const std::string& Uri);
  void MarkAllDirty();
  std::vector<TOpenDocument*> DirtyDocuments();

  // Checks the document after the standard files (an open standard file only
  // after those before it) and keeps the result in its Problems.
  void Check(TOpenDocument& Document);

 private:
  struct TStandardText {
    int64_t Modified = -1;
    int64_t Size = -1;
    std::string Bytes;
    bool Readable = false;
  };

  void ChooseStandardFiles();
  std::string Absolute(const std::string& Path) const;
  // The file's current text, read again when it changed on disk; nullptr
  // when it cannot be read (logged once until it can again).
  const TStandardText* StandardText(const std::string& Path);

  TLog FLog;
  std::string FRoot;
  std::optional<std::vector<std::string>> FInitial, FConfigured;
  std::vector<std::string> FStandard;
  std::map<std::string, TStandardText> FTexts;
  std::map<std::string, TOpenDocument> FDocuments;
};

// The local path of a "file:" URI with its %-escapes decoded, or an empty
// string for any other URI.
std::string PathFromUri(const std::string& Uri);

// common.j and Blizzard.j in Folder, matched without regard to case, at the
// top level first, then one level down (folders in name order); those found.
std::vector<std::string> FindStandardFiles(const std::string& Folder);

}  // namespace torvane::lsp
