// Documentation of declarations for hovers and completions: the comment
// lines above a declaration, and the "/** */" blocks of the annotated
// scripts of a folder (the setting torvane.documentation).
#pragma once

#include <string>
#include <unordered_map>

#include "View.h"

namespace torvane::lsp {

class TDocumentation {
 public:
  // Reads the blocks of every ".j" file in Folder and below; an empty
  // Folder forgets them. Returns how many declarations they document.
  size_t Load(const std::string& Folder, const TLog& Log);
  // The block for declarations named Name, or nullptr.
  const std::string* Find(const std::string& Name) const;

  // Markdown for the declaration Id: its comment lines, then its block.
  std::string Of(const TView& View, uint32_t Id) const;

 private:
  std::unordered_map<std::string, std::string> FBlocks;
};

}  // namespace torvane::lsp
