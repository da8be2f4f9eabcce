// The open documents and the standard scripts they are checked after.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "Check.h"
#include "EditLog.h"
#include "Protocol.h"
#include "Text.h"

namespace torvane::lsp {

struct TOpenDocument {
  std::string Uri;
  std::string Path;  // the local file of a file: URI, else empty
  int64_t Version = 0;
  uint64_t Opening = 0;  // tells this opening of the URI from earlier ones
  TDocumentText Text;
  // The text as the last check was asked of it, for the next one while the
  // text has not changed since.
  std::shared_ptr<const TDocumentText> Taken;
  uint64_t TakenEdits = 0;
  bool Dirty = true;  // changed since its last check was asked for
  uint64_t Edits = 0;  // changes applied so far
  // The changes since the text of Analysis was taken; the generation of a
  // change is the count of changes (Edits) once it was made.
  TEditLog EditLog;
  std::shared_ptr<const TAnalysis> Analysis;  // the last completed check
  // Requests that wait for the next check: the first, or one of a change
  // that their answer needs.
  std::vector<json> Waiting;

  // Replaces the bytes [From, To) of the text by Text (UTF-8) and logs it.
  void Change(size_t From, size_t To, std::string_view Text);
  // Whether a vJass block or directive is at the top level of the text
  // (torvane::LooksLikeVJass), known since the last change: after a change
  // to a text without one, only the lines it touched are looked at.
  bool LooksLikeVJass() const;
  // The current text for a check, shared with the last one taken while it
  // has not changed; the document is no longer dirty.
  std::shared_ptr<const TDocumentText> TakeText();
  // Takes a completed check, newer than the one it has, and forgets the
  // changes it covers.
  void Accept(std::shared_ptr<const TAnalysis> Completed);

 private:
  mutable int8_t FLooksVJass = -1;  // -1: not known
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
  // Those of the project file (absolute), used when neither list names any.
  void SetProjectStandardFiles(std::vector<std::string> Files);
  // The standard files in checking order, as absolute paths.
  const std::vector<std::string>& StandardFiles() const { return FStandard; }
  // When none were named and common.j or Blizzard.j was not found: what
  // to tell the user; else empty.
  const std::string& MissingStandardFiles() const { return FMissing; }
  bool IsStandardFile(const std::string& Path) const;
  // Reads the standard file again at the next check, even when its time and
  // size look unchanged, and marks every document to be checked again.
  void StandardFileChanged(const std::string& Path);

  TOpenDocument& Open(const std::string& Uri, int64_t Version);
  TOpenDocument* Find(const std::string& Uri);
  void Close(const std::string& Uri);
  void MarkAllDirty();
  std::vector<TOpenDocument*> Documents();
  std::vector<TOpenDocument*> DirtyDocuments();

  // A check of the document's current text after the standard files (an
  // open standard file only after those before it).
  TCheckJob Job(TOpenDocument& Document);
  // The standard files as read for a check: all of them, or those before
  // the standard file at Before.
  std::vector<TStandardSource> StandardSources(const std::string& Before = "");

 private:
  struct TStandardText {
    int64_t Modified = -1;  // -2 once found unreadable
    int64_t Size = -1;
    std::shared_ptr<const std::string> Bytes;
    bool Readable = false;
    std::string Problem;  // why it cannot be read
  };

  void ChooseStandardFiles();
  std::string Absolute(const std::string& Path) const;
  // Reads the file again when it changed on disk, or notes why it cannot be
  // read (logged once until it can be read again).
  void Reread(const std::string& Path, TStandardText& Text);

  TLog FLog;
  std::string FRoot;
  std::optional<std::vector<std::string>> FInitial, FConfigured;
  std::vector<std::string> FProject;
  std::vector<std::string> FStandard;
  std::string FMissing;
  std::map<std::string, TStandardText> FTexts;
  std::map<std::string, TOpenDocument> FDocuments;
  uint64_t FOpenings = 0;
};

// Path made absolute and without "." or "..", links resolved where it exists:
// one spelling of each file.
std::string NormalPath(const std::string& Path);

// Reads the file at Path whole into Bytes; false when it cannot be read.
bool ReadWholeFile(const std::string& Path, std::string& Bytes);

// The local path of a "file:" URI with its %-escapes decoded, or an empty
// string for any other URI.
std::string PathFromUri(const std::string& Uri);
// The "file:" URI of an absolute local path, with %-escapes where needed.
std::string UriFromPath(const std::string& Path);

// The encoding whose bytes a client's Text of the local file Path stands
// for: Latin-1 when the file on disk is a Latin-1 script (its bytes are not
// UTF-8) and Text has no character that Latin-1 lacks, as an editor that
// shows the file keeps it; else UTF-8, which editors write new files in.
TScriptEncoding SavedEncoding(const std::string& Path, std::string_view Text);

// common.j and Blizzard.j in Folder, matched without regard to case, at the
// top level first, then one level down (folders in name order); those found.
std::vector<std::string> FindStandardFiles(const std::string& Folder);

}  // namespace torvane::lsp
