// Writing the diagnostics of checked documents as text or JSON.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "Scanner.h"

namespace torvane::cli {

struct TCheckedFile {
  std::string Path;
  TDocumentInfo* Root;
};

// Diagnostics of Document and of all its children.
size_t CountErrors(const TDocumentInfo* Document);

// PATH:LINE:COLUMN: error: MESSAGE lines, appended to Out.
void WriteText(std::string& Out, const TCheckedFile& File);
// {"files": [...]} for all files, appended to Out, with a final line break.
void WriteJson(std::string& Out, const std::vector<TCheckedFile>& Files);

// Text as a JSON string literal: bytes 0x80 to 0xFF stand for the characters
// U+0080 to U+00FF.
void AppendJsonString(std::string& Out, std::string_view Text);

// "N errors in M files", singular where a count is 1.
std::string Summary(size_t Errors, size_t Files);

}  // namespace torvane::cli
