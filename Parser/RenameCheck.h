// Renaming a declaration of a checked text: the clashes the index shows at
// once, and the whole proof that a rename is sound. A rename is sound when
// the renamed text, checked after the same standard texts, has the same
// diagnostics at the same places (naming the new name where they named the
// old one) and every name in it stands for the declaration it stood for.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Index.h"
#include "IndexedProgram.h"
#include "StandardScope.h"

namespace torvane {

enum TRenameProblemKind : uint8_t {
  rpDeclaredInFunction,  // Other, a parameter or local of Function, has the new name
  rpDeclared,            // Other, declared outside any function, has the new name
  rpWouldHide,           // the renamed local would hide Other where Function uses it
  rpReported,            // the renamed text would get the diagnostic Message at Offset
  rpNoLongerReported,    // the diagnostic Message at Offset would be gone
  rpRebound,             // the name at Offset would stand for another declaration, or be declared otherwise
};

// Why a rename is refused. Offset is in the text as it is.
struct TRenameProblem {
  TRenameProblemKind Kind = rpRebound;
  uint32_t Other = NoDeclaration;
  uint32_t Function = NoDeclaration;
  uint32_t Offset = 0;
  std::string Message;
};

// A clash of the new name with a declaration the index holds: one the
// renamed name would be declared twice with, or one that it would hide, or
// be hidden by, where it is used or declared. Id is a declaration of Text.
std::optional<TRenameProblem> FindRenameClash(const TIndex& Index, uint32_t Text, uint32_t Id,
                                              std::string_view NewName);

struct TRenameCheck {
  std::vector<TSpan> Places;  // of the renamed name, its declaration's among them, in text order
  std::optional<TRenameProblem> Problem;  // the first difference the rename makes
};

// Renames the declaration whose name starts at NameOffset of Text to
// NewName: checks Text and the renamed text after the standard texts of
// Scope, whose index is Standard, and compares the two. Scope and Standard
// are only read (TStandardScope::CheckAfter): any number of threads may
// check renames and other texts after them at once.
TRenameCheck CheckRename(const TStandardScope& Scope, const TIndex& Standard, const std::string& Text,
                         uint32_t NameOffset, const std::string& NewName);

// Renaming a declaration of a vJass program, in all its files: where the
// name is written in each text, and why the rename is refused when it is
// (Problem, at ProblemText; Message tells it to a person).
struct TProgramRename {
  std::vector<std::pair<uint32_t, std::vector<TSpan>>> Places;  // by text, each in text order
  std::optional<TRenameProblem> Problem;
  uint32_t ProblemText = NoText;
  std::string Message;
};

// Renames what the name at NameOffset of the program's text Text stands for
// (texts numbered as CheckIndexedProgram numbers them) to NewName. Refused
// for a standard text's name, one the compiler declares, an imported file,
// one written in a text macro (its body or a run's line: renaming it would
// change the macro), a new name that is no name or that a declaration
// holds where the name is declared or used (scopes, private and public
// names, a struct's members and those it extends); otherwise the renamed
// program is checked and compared to the program, as CheckRename does.
TProgramRename CheckProgramRename(const TStandardScope& Scope, const TIndex& Standard,
                                  const std::vector<TProgramSource>& Files, const TImportOptions& Imports,
                                  uint32_t Text, uint32_t NameOffset, const std::string& NewName);
// The same over Program, a check of Files already made (CheckIndexedProgram
// with the same Scope, Standard and Imports): one check fewer.
TProgramRename CheckProgramRename(const TStandardScope& Scope, const TIndex& Standard, const TIndexedProgram& Program,
                                  const std::vector<TProgramSource>& Files, const TImportOptions& Imports,
                                  uint32_t Text, uint32_t NameOffset, const std::string& NewName);

// Whether the name at NameOffset of Program's text Text may be renamed, and
// where it is written (Places), before a new name is chosen; refused as
// CheckProgramRename refuses a name it cannot rename whatever the new one.
TProgramRename PrepareProgramRename(const TIndexedProgram& Program, uint32_t Text, uint32_t NameOffset);

}  // namespace torvane
