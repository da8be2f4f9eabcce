// Words about indexed declarations for a reader: a declaration as JASS, the
// comment lines above it, and the documentation blocks of annotated scripts.
#pragma once

#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "Index.h"

namespace torvane {

// The declaration as it would be written, on one line:
// "native CreateUnit takes player id, integer unitid returns unit",
// "constant integer bj_MAX_PLAYERS = 12", "integer count = 0", "local unit u".
std::string DeclarationText(const TIndex& Index, uint32_t Id);

// Where a declaration is, for a reader: "common.j:2871", the name of its
// file and the line (from 1) of its name; "line 12" without a file name.
std::string WhereDeclared(std::string_view FileName, uint64_t Line);

// The run of "//" comment lines right above the line of Offset, without
// their slashes (a third one too, "///"), when the line holds nothing but
// blanks before Offset; otherwise, or without such lines, an empty string.
// Directives ("//!"), a blank line and a row of marks alone ("//=====",
// "//*") end the run; empty comment lines at its ends are left out.
std::string CommentAbove(std::string_view Text, uint32_t Offset);
// Where that run begins: the start of its first line, or Offset.
uint32_t CommentAboveStart(std::string_view Text, uint32_t Offset);
// The documentation of a declaration whose line holds Offset: the run of
// "//" lines above the line (CommentAbove of its first word), else the
// "/** ... */" block that ends on the line above it, as Markdown.
std::string DocumentationAbove(std::string_view Text, uint32_t Offset);

// A "/** ... */" block of an annotated script and the name it documents:
// that of the declaration on the first line after the block.
struct TDocumentationBlock {
  std::string Name;
  std::string Markdown;  // the block's lines; "@param NAME TEXT" lines as a list
};

// Every documented declaration of an annotated script, in text order.
std::vector<TDocumentationBlock> DocumentationBlocks(std::string_view Text);

// The types declared in an index and its bases, by name.
class TTypeTree {
 public:
  explicit TTypeTree(const TIndex& Index);
  // Whether a value of type From may stand where To is expected: From is To
  // or extends it, or an integer stands for a real; an unknown (empty) type
  // fits anything.
  bool Fits(const std::string& From, const std::string& To) const;

 private:
  std::unordered_map<std::string, std::string> FExtends;
};

}  // namespace torvane
