// The workspace's vJass program: its files, found as torvane.json at the
// root says (else every script below the root), whether open or not, in
// their order; the closed files' texts as last read from disk.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "Dialect.h"
#include "Project.h"
#include "ProgramCheck.h"
#include "Workspace.h"

namespace torvane::lsp {

class TWorkspaceProgram {
 public:
  explicit TWorkspaceProgram(TLog Log) : FLog(std::move(Log)) {}

  // The workspace folder, absolute; empty for none. Reads its project file
  // and finds the program's files.
  void SetRoot(const std::string& Root);
  // The dialect of the settings, which the project file's gives way to
  // only when the settings name none (Auto).
  // Both true when the setting changed.
  bool SetDialect(TDialect Dialect);
  bool SetImportPaths(std::vector<std::string> Paths);
  // How the client counts lines, for the closed files' positions.
  void SetLineBreaks(TLineBreaks LineBreaks);
  // Reads the project file again and finds the files again.
  void Reload();

  const TProject& Project() const { return FProject; }
  const std::string& Root() const { return FRoot; }
  TDialect Dialect() const { return FDialect != TDialect::Auto ? FDialect : FProject.Dialect; }
  // The folders "//! import" looks in after the importing file's: the
  // settings', then the project's; absolute.
  std::vector<std::string> ImportPaths() const;
  // Whether the file at Path (empty: no file) with Text is vJass.
  bool IsVJass(const std::string& Path, std::string_view Text) const;
  // The same for an open document, by its name and its text.
  bool IsVJass(const TOpenDocument& Document) const;
  // Whether the file at Path (normalised) is one of the program's.
  bool Contains(const std::string& Path) const;

  // A file below the root was created, changed (Deleted false) or deleted:
  // true when the program changed.
  bool FileChanged(const std::string& Path, bool Deleted);
  // The standard files, which are never the program's (normalised).
  void SetStandardFiles(const std::vector<std::string>& Files);

  // The files of the program in order, the open documents' texts in place
  // of their files'; Open holds them by normalised path.
  std::vector<TProgramSource> Sources(const std::map<std::string, TOpenDocument*>& Open);
  // The program's files and any other script below the root, as Sources
  // gives them, by path: for "//! import".
  std::map<std::string, TProgramSource> Known(const std::vector<TProgramSource>& Sources,
                                              const std::map<std::string, TOpenDocument*>& Open) const;

 private:
  struct TClosed {
    std::shared_ptr<const TDocumentText> Text;  // a vJass file's; nullptr for JASS or unreadable
    bool VJass = false;
  };

  // The closed file's text, read when not yet read.
  TClosed& Closed(const std::string& Path);
  void FindFiles();

  TLog FLog;
  std::string FRoot;
  TProject FProject;
  TDialect FDialect = TDialect::Auto;
  TLineBreaks FLineBreaks = TLineBreaks::Any;
  std::vector<std::string> FImportPaths;  // of the settings, as given
  std::vector<std::string> FStandard;
  std::vector<std::string> FFiles;  // the scripts the project names, normalised, in order
  std::map<std::string, TClosed> FClosed;
};

}  // namespace torvane::lsp
