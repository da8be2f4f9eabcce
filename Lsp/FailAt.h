// For the tests, in the builds with test hooks: checks made to throw, as a
// check that runs out of memory would, where the text of the environment
// variable TORVANE_LSP_FAIL_AT shows.
#pragma once

#include <cstdlib>
#include <stdexcept>
#include <string>

#include "Scanner.h"

namespace torvane::lsp {

#ifdef TORVANE_TEST_HOOKS
inline const char* FailMarker() {
  static const char* const Marker = std::getenv("TORVANE_LSP_FAIL_AT");
  return Marker && *Marker ? Marker : nullptr;
}

[[noreturn]] inline void FailHere() { throw std::runtime_error("failed at TORVANE_LSP_FAIL_AT"); }

// A check of Text, while this lives, throws from inside the checker at the
// first line break after the marker, when Text holds it.
class TFailAt {
 public:
  explicit TFailAt(const std::string& Text) {
    const char* Marker = FailMarker();
    const size_t At = Marker ? Text.find(Marker) : std::string::npos;
    if (At == std::string::npos) return;
    ReadPassed = [](void*, const char*) { FailHere(); };
    ReadMark = Text.c_str() + At;
  }
  ~TFailAt() {
    ReadPassed = nullptr;
    ReadMark = nullptr;
  }
  TFailAt(const TFailAt&) = delete;
  TFailAt& operator=(const TFailAt&) = delete;
};

// A rename's check to a new name that holds the marker throws.
struct TFailRename {
  explicit TFailRename(const std::string& NewName) {
    const char* Marker = FailMarker();
    if (Marker && NewName.find(Marker) != std::string::npos) FailHere();
  }
};
#else
struct TFailAt {
  explicit TFailAt(const std::string&) {}
};
struct TFailRename {
  explicit TFailRename(const std::string&) {}
};
#endif

}  // namespace torvane::lsp
