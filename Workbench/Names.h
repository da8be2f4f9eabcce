// What the workbench tells of names from a check's index: what the name at
// a place stands for, the words a hover shows about a declaration, and the
// names that may be written at a caret.
#pragma once

#include <QString>

#include <cstdint>
#include <string_view>
#include <vector>

#include "CheckRun.h"
#include "Index.h"

namespace torvane {

// The bytes of a script as characters: UTF-8 when they are valid UTF-8,
// Latin-1 otherwise.
QString ScriptCharacters(std::string_view Bytes);

// "common.j:2871": the name of the file that declares Id and the line of
// its name. OwnName stands for the checked text's file; without one, only
// "line 12".
QString PlaceOf(const TCheckRun& Run, uint32_t Id, const QString& OwnName);

// A hover's words on the declaration Id: the declaration as JASS, the
// comment lines above it, and where it is.
QString DescribeDeclaration(const TCheckRun& Run, uint32_t Id, const QString& OwnName);

struct TCompletion {
  QString Name;
  QString Signature;  // the declaration as JASS; empty for a keyword
};

// At most this many completions are offered.
inline constexpr size_t MostCompletions = 500;

// What may be written at a caret, best first: the declarations the checker
// would find there that fit the line's context and match the word before
// the caret, then the keywords. Before is the current text up to the caret;
// Checked is the caret's offset in Run's text.
std::vector<TCompletion> CompletionsAt(const TCheckRun& Run, std::string_view Before, uint32_t Checked);

}  // namespace torvane
