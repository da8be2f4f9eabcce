// The project file, torvane.json at the root of a workspace: which files
// are the program, in which dialect, after which standard files, and where
// "//! import" looks. torvane-check --project and the language server read
// it here, and find its files here.
//
//   {"dialect": "auto", "standardFiles": ["std/common.j", "std/Blizzard.j"],
//    "files": ["src/**/*.j", "!src/old/**"], "importPaths": ["lib"]}
//
// Every field may be left out. Paths and patterns are relative to the
// project file's folder (the root).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "Dialect.h"

namespace torvane {

inline constexpr const char* ProjectFileName = "torvane.json";

// Folders deeper than this below where a search starts are not searched.
inline constexpr int MostFolderDepth = 32;

struct TProject {
  std::string File;   // the project file, as given; empty for a default project
  std::string Root;   // its folder, as given ("" for the working folder)
  TDialect Dialect = TDialect::Auto;
  // The paths below are the root's joined with those written, in the
  // system's form.
  std::vector<std::string> StandardFiles;
  std::vector<std::string> ImportPaths;
  // The patterns of "files" as written; one that starts with '!' leaves
  // out what it matches. Without any but those, every .j, .vj and .vjass
  // file below the root is the program's.
  std::vector<std::string> Files;
};

// Where the project file is wrong: its Line and Column (from 1, the column
// in characters), and Offset, the byte in its text; all 0 when the file
// could not be read.
struct TProjectError {
  std::string File;
  uint64_t Line = 0, Column = 0;
  size_t Offset = 0;
  std::string Message;

  // "FILE:LINE:COLUMN: MESSAGE", or "FILE: MESSAGE".
  std::string ToString() const;
};

// Reads the project file File; false, with Error, when it cannot be read or
// is not a project file.
bool ReadProject(const std::string& File, TProject& Project, TProjectError& Error);
// The same for its Text, read already (an editor's unsaved text).
bool ParseProject(const std::string& File, std::string_view Text, TProject& Project, TProjectError& Error);

// The project of a root without a project file: every script below it, in
// the dialect Auto, without standard files.
TProject DefaultProject(const std::string& Root);

// What a search for the project's files found beside them: a folder it did
// not look into, a pattern that matches nothing. Path is the folder or the
// project file.
struct TProjectNote {
  std::string Path;
  std::string Message;
};

struct TProjectFiles {
  std::vector<std::string> Files;  // the root's path joined with each file's, in the system's form
  std::vector<TProjectNote> Notes;
};

// The program's files: those of each pattern in turn, each pattern's in the
// order of their paths (name by name, in byte order), each file once and
// none of the standard files. A pattern that names a folder stands for the
// scripts in it. Symbolic links are followed, but not into a folder that
// holds them; folders are searched MostFolderDepth deep at most.
TProjectFiles ProjectFiles(const TProject& Project);

// Whether the file Path is one of the program's files, by the patterns: for
// a file that is new, or that changed, without searching again.
bool IsProjectFile(const TProject& Project, const std::string& Path);

}  // namespace torvane
