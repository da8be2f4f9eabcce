// The check of a vJass program: the workspace's vJass files (or one vJass
// document alone) checked as one after the standard files, as torvane-check
// checks the files of a run. Each diagnostic goes to the file where its text
// was written: the file, an imported file, or the file that defines the text
// macro whose expansion it is in.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "Check.h"

namespace torvane::lsp {

// A file of a program's check.
struct TProgramSource {
  std::string Path;  // absolute: imports are found next to it
  std::string Uri;
  // An open document's text as the check was asked of it, or the file's bytes.
  std::shared_ptr<const TDocumentText> Text;
  bool Open = false;
  // An open document's:
  int64_t Version = 0;
  uint64_t Opening = 0;
  uint64_t Edits = 0;
};

struct TProgramAnalysis;

// What a check of a program is given.
struct TProgramJob {
  uint64_t Asked = 0;  // counts the checks asked for, as TCheckJob's
  // Which program: empty for the workspace's, else the URI of the one
  // document that is a program alone.
  std::string Key;
  std::vector<TProgramSource> Files;  // in the program's order
  std::vector<TStandardSource> Standard;
  std::string MissingStandard;
  std::vector<std::string> ImportPaths;  // absolute
  // The workspace folder: files below it are named from it in messages
  // ("inc/x.j has errors"), as torvane-check run there names them.
  std::string Root;
  // Files by path for "//! import": the open documents as the editor holds
  // them, and the closed files as last read; any other file is read.
  std::map<std::string, TProgramSource> Known;
  TLineBreaks LineBreaks = TLineBreaks::Any;  // of the files read for imports
  size_t MostProblems = 0;
  TPositionEncoding Encoding = TPositionEncoding::Utf16;
  bool PublishClosed = false;  // the closed files' diagnostics are published too
  // Gets the completed check, on the server's thread.
  std::function<void(std::shared_ptr<const TProgramAnalysis>)> Deliver;
};

// One file of a checked program.
struct TProgramFileResult {
  std::string Path;
  std::string Uri;
  bool Open = false;
  int64_t Version = 0;
  uint64_t Opening = 0;
  // Its diagnostics and the program's index, with the file as OwnText: an
  // open document's requests are answered from it.
  std::shared_ptr<const TAnalysis> Analysis;
  // Its publishDiagnostics notification, when one is to be sent: an open
  // file's new version or opening, diagnostics that changed, or a closed
  // file's diagnostics taken back; else empty.
  std::string Publication;
};

struct TProgramAnalysis {
  uint64_t Asked = 0;
  std::string Key;
  std::vector<TProgramFileResult> Files;  // the program's files, then the imported ones
  std::shared_ptr<const TProgramTexts> Texts;
  std::shared_ptr<const TIndex> Index;
  std::shared_ptr<const TStandardAnalysis> Standard;
  std::string MissingStandard;  // when told to some file of it
  std::string Failure;          // why the check failed; empty when it did not

  // The file with that URI, or nullptr.
  const TProgramFileResult* Find(const std::string& Uri) const;
};

// The checks of one program, one at a time on any thread.
class TProgramChecker {
 public:
  // Checks Job's files after Standard into a new analysis. An exception
  // that cuts the check short goes on to the caller.
  std::shared_ptr<TProgramAnalysis> Check(const TProgramJob& Job, std::shared_ptr<const TStandardAnalysis> Standard);
  // The analysis that tells every open file of Job that the check failed.
  std::shared_ptr<TProgramAnalysis> Failed(const TProgramJob& Job, const std::string& Why);

 private:
  struct TPublished {
    uint64_t Digest = 0;
    bool Open = false;
    int64_t Version = 0;
    uint64_t Opening = 0;
  };

  // Sets File's publication when what the client was last told of it differs.
  void Publish(TProgramFileResult& File, bool PublishClosed, TPositionEncoding Encoding);

  std::map<std::string, TPublished> FPublished;  // by URI: what the client was told
};

}  // namespace torvane::lsp
