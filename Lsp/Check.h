// One check of a document after the standard scripts, in one global scope,
// as torvane-check checks its files in order.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace torvane::lsp {

// A diagnostic of the checked document, as byte offsets into its text. A
// child document's diagnostic lies on the directive that opened the child,
// and its message tells where it is inside the child.
struct TFoundProblem {
  size_t Offset;
  size_t Length;
  std::string Kind;     // the TErrorType name
  std::string Message;  // bytes as the checker renders them
};

// Checks the NUL-terminated Standard texts, then Text, and returns Text's
// diagnostics. Uses the library's process-wide state: one call at a time.
std::vector<TFoundProblem> CheckText(const std::vector<const char*>& Standard, const char* Text);

}  // namespace torvane::lsp
