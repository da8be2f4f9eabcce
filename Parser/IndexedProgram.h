// A vJass program checked after the standard texts with an index of its
// names, and the answers an editor wants from it that are not a plain JASS
// text's: the outline of a file, the kind of a name for colouring. Each of
// the program's files (and each file it imports) is one text of the index;
// everything is in byte offsets of those texts.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "Index.h"
#include "Preprocessor.h"
#include "StandardScope.h"

namespace torvane {

// A file of a program: its name (imports are found next to it) and its text.
struct TProgramSource {
  std::string Name;
  std::string Text;
};

// A diagnostic, at the place of the author's file it was written at.
struct TProgramProblem {
  uint32_t Text = NoText;
  TSpan Span;
  TErrorType Kind = eiInvalidChars;
  TSeverity Severity = svError;
  std::string Message;

  bool operator==(const TProgramProblem&) const = default;
};

struct TIndexedProgram {
  explicit TIndexedProgram(const TIndex* Standard) : Index(Standard) {}

  TIndex Index;  // on the standard texts' index
  // The bytes of each of the program's texts (given files first, each
  // followed by what it imports, as the index numbers them), and the path
  // an imported one was read from (a given file's: its name).
  std::vector<std::string> Bytes;
  std::vector<std::string> Paths;
  std::vector<bool> Imported;
  // Every diagnostic, by text, then in the order the checker reports them.
  std::vector<TProgramProblem> Problems;

  std::string_view BytesOf(uint32_t Text) const { return Bytes.at(Text - Index.FirstText()); }
  // The number of the text named Name (a given file's name, or an imported
  // file's as the index names it), or NoText.
  uint32_t TextNamed(const std::string& Name) const { return Index.TextNamed(Name); }
};

// Checks Files as one vJass program after the standard texts of Scope,
// whose index is Standard. Scope and Standard are only read: any number of
// threads may check programs after them at once.
std::unique_ptr<TIndexedProgram> CheckIndexedProgram(const TStandardScope& Scope, const TIndex& Standard,
                                                     const std::vector<TProgramSource>& Files,
                                                     const TImportOptions& Imports);

// An entry of a file's outline: a library or scope with what it holds, a
// struct, module or interface with its members and methods, a free
// function or global, a text macro.
struct TSymbol {
  uint32_t Declaration = NoDeclaration;
  std::vector<TSymbol> Children;
};

// The outline of the program's text Text, in text order; what the compiler
// declares (a struct's create, allocate, ...) and parameters and locals left out.
std::vector<TSymbol> DocumentSymbols(const TIndex& Index, uint32_t Text);

// What a name is, for colouring it.
enum TSemanticKind : uint8_t {
  skNativeName,
  skFunctionName,
  skParameterName,
  skLocalName,
  skGlobalName,
  skConstantName,
  skTypeName,
  skStructName,     // a struct or interface
  skMethodName,
  skMemberName,
  skStaticMemberName,
  skLibraryName,    // a library or scope
  skModuleName,
  skMacroName,
  skOtherName,      // an imported file, a keyword name
};
TSemanticKind SemanticKindOf(const TIndexedDeclaration& Declaration);

}  // namespace torvane
