/*
 * Decides which scripts make up the workspace's vJass program and supplies their texts. Reload
 * reads the project, or falls back to a default one, and FindFiles turns it into FFiles, the
 * ordered list without the standard files. Sources walks that list, taking an open document's text
 * where there is one and otherwise the disk copy that Closed reads once and keeps in FClosed.
 * Settings that affect how a closed file is read empty that cache, and FileChanged drops single
 * entries. FFiles, FStandard and the cache are matched by exact string, so their paths must be
 * normalised alike.
 */
#include "WorkspaceProgram.h"

#include <algorithm>
#include <cerrno>
#include <filesystem>

#include "Platform.h"
#include "ScriptText.h"

namespace torvane::lsp {

void TWorkspaceProgram::SetRoot(const std::string& Root) {
  FRoot = Root.empty() ? "" : NormalPath(Root);
  Reload();
}

// The file list stays as it is, since FindFiles does not use this setting; only the verdicts on
// closed files depend on it.
bool TWorkspaceProgram::SetDialect(TDialect Dialect) {
  if (Dialect == FDialect) return false;
  FDialect = Dialect;
  // Which closed .j files are vJass may have changed: they are read again.
  FClosed.clear();
  return true;
}

bool TWorkspaceProgram::SetImportPaths(std::vector<std::string> Paths) {
  if (Paths == FImportPaths) return false;
  FImportPaths = std::move(Paths);
  return true;
}

void TWorkspaceProgram::SetLineBreaks(TLineBreaks LineBreaks) {
  if (LineBreaks == FLineBreaks) return;
  FLineBreaks = LineBreaks;
  FClosed.clear();
}

void TWorkspaceProgram::SetStandardFiles(const std::vector<std::string>& Files) {
  if (Files == FStandard) return;
  FStandard = Files;
  // A file that stops being standard may belong to the program again, so the list is searched anew
  // rather than just filtered.
  FindFiles();
}

void TWorkspaceProgram::Reload() {
  // Starts from an empty project so that nothing of the former one, such as its dialect or import
  // paths, outlives a change of root.
  FProject = TProject();
  FClosed.clear();
  if (FRoot.empty()) {
    FFiles.clear();
    return;
  }
  const std::string File = Utf8FromPath(PathFromUtf8(FRoot) / ProjectFileName);
  TFileStatus Status;
  if (StatusOf(File, Status)) {
    TProjectError Error;
    if (!ReadProject(File, FProject, Error)) {
      FLog(Error.ToString() + "; every script in the workspace folder is taken instead");
      // Replaces whatever ReadProject filled in before it failed.
      FProject = DefaultProject(FRoot);
    }
  } else {
    FProject = DefaultProject(FRoot);
  }
  FindFiles();
}

void TWorkspaceProgram::FindFiles() {
  FFiles.clear();
  if (FRoot.empty()) return;
  TProjectFiles Found = ProjectFiles(FProject);
  for (const TProjectNote& Note : Found.Notes) FLog(Note.Path + ": " + Note.Message);
  for (const std::string& Path : Found.Files) {
    std::string Normal = NormalPath(Path);
    if (std::find(FStandard.begin(), FStandard.end(), Normal) == FStandard.end()) FFiles.push_back(Normal);
  }
}

std::vector<std::string> TWorkspaceProgram::ImportPaths() const {
  std::vector<std::string> Paths;
  for (const std::string& Path : FImportPaths) {
    std::filesystem::path P = PathFromUtf8(Path);
    if (P.is_relative() && !FRoot.empty()) P = PathFromUtf8(FRoot) / P;
    Paths.push_back(NormalPath(Utf8FromPath(P)));
  }
  for (const std::string& Path : FProject.ImportPaths) Paths.push_back(NormalPath(Path));
  return Paths;
}

bool TWorkspaceProgram::IsVJass(const std::string& Path, std::string_view Text) const {
  return IsVJassScript(Path.empty() ? "untitled.j" : Path, Dialect(), [&] { return Text; });
}

bool TWorkspaceProgram::IsVJass(const TOpenDocument& Document) const {
  // A document without a file is judged as if named "untitled.j". The text is consulted only when
  // the name leaves it open, and then through the answer the document remembers, which spares a
  // full scan after most small edits.
  const TScriptDialect ByName = DialectByName(Document.Path.empty() ? "untitled.j" : Document.Path, Dialect());
  return ByName == TScriptDialect::VJass || (ByName == TScriptDialect::ByText && Document.LooksLikeVJass());
}

bool TWorkspaceProgram::Contains(const std::string& Path) const {
  return std::find(FFiles.begin(), FFiles.end(), Path) != FFiles.end();
}

bool TWorkspaceProgram::FileChanged(const std::string& Path, bool Deleted) {
  const std::string Normal = NormalPath(Path);
  const bool Was = Contains(Normal);
  // Dropped before anything else, so the next Sources reads the file from disk again.
  FClosed.erase(Normal);
  if (Deleted) {
    if (Was) FFiles.erase(std::find(FFiles.begin(), FFiles.end(), Normal));
    return Was;
  }
  if (Was) return true;
  // These cheap tests keep unrelated files from setting off a search of the whole project.
  if (FRoot.empty() || !IsScriptName(Normal) || !IsProjectFile(FProject, Normal) ||
      std::find(FStandard.begin(), FStandard.end(), Normal) != FStandard.end())
    return false;
  // A new file: its place among the others is the search's.
  FindFiles();
  return Contains(Normal);
}

TWorkspaceProgram::TClosed& TWorkspaceProgram::Closed(const std::string& Path) {
  auto Found = FClosed.find(Path);
  if (Found != FClosed.end()) return Found->second;
  // The entry is made before reading, so a failure is remembered too: an unreadable file is logged
  // once and not tried again until FileChanged or a cleared cache removes the entry.
  TClosed& File = FClosed[Path];
  std::string Bytes;
  if (!ReadWholeFile(Path, Bytes)) {
    FLog("cannot read " + Path + ": " + ErrorText(errno));
    return File;
  }
  auto Text = std::make_shared<TDocumentText>();
  Text->SetLineBreaks(FLineBreaks);
  Text->AssignBytes(Bytes, EncodingOf(Bytes));
  // A JASS file's text is not kept: it is not the program's.
  File.VJass = IsVJass(Path, Text->Bytes());
  if (File.VJass) File.Text = std::move(Text);
  return File;
}

std::vector<TProgramSource> TWorkspaceProgram::Sources(const std::map<std::string, TOpenDocument*>& Open) {
  std::vector<TProgramSource> Sources;
  for (const std::string& Path : FFiles) {
    auto Document = Open.find(Path);
    if (Document != Open.end()) {
      TOpenDocument& D = *Document->second;
      // The open text decides, even if the copy on disk would be judged otherwise; the disk copy
      // is not looked at.
      if (!IsVJass(D)) continue;
      // TakeText also clears the document's Dirty mark, so calling Sources counts as asking for
      // its check.
      Sources.push_back({Path, D.Uri, D.TakeText(), true, D.Version, D.Opening, D.Edits});
      continue;
    }
    TClosed& File = Closed(Path);
    if (!File.Text || !File.VJass) continue;
    // The zeros stand for a file that is not open; real openings are numbered from 1.
    Sources.push_back({Path, UriFromPath(Path), File.Text, false, 0, 0, 0});
  }
  return Sources;
}

std::map<std::string, TProgramSource> TWorkspaceProgram::Known(const std::vector<TProgramSource>& Sources,
                                                               const std::map<std::string, TOpenDocument*>& Open) const {
  std::map<std::string, TProgramSource> Known;
  // emplace keeps the first entry for a path, so the order of the three loops is the precedence:
  // the program's sources, then open documents, then cached closed files.
  for (const TProgramSource& Source : Sources) Known.emplace(Source.Path, Source);
  // Reuses a snapshot that is still current and otherwise copies the text. TakeText would clear
  // Dirty on documents that Sources left out, and they would miss their own check.
  for (const auto& [Path, Document] : Open)
    if (!Known.count(Path))
      Known.emplace(Path, TProgramSource{Path, Document->Uri,
                                         Document->Taken && Document->TakenEdits == Document->Edits
                                             ? Document->Taken
                                             : std::make_shared<const TDocumentText>(Document->Text),
                                         true, Document->Version, Document->Opening, Document->Edits});
  for (const auto& [Path, File] : FClosed)
    if (File.Text && !Known.count(Path))
      Known.emplace(Path, TProgramSource{Path, UriFromPath(Path), File.Text, false, 0, 0, 0});
  return Known;
}

}  // namespace torvane::lsp
