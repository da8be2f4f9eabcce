// What the fuzz targets share: how an input becomes texts, and how a failed
// check ends the run.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace torvane::fuzz {

[[noreturn]] inline void Fail(const std::string& What) {
  std::fprintf(stderr, "fuzz check failed: %s\n", What.c_str());
  std::abort();
}

// The input split at its NUL bytes into at most MaxTexts texts; the last
// one keeps any NUL bytes after that.
inline std::vector<std::string> SplitAtNul(const uint8_t* Data, size_t Size, size_t MaxTexts) {
  std::vector<std::string> Texts;
  size_t Begin = 0;
  for (;;) {
    const void* Nul = Size > Begin ? std::memchr(Data + Begin, 0, Size - Begin) : nullptr;
    size_t End = Nul ? size_t(static_cast<const uint8_t*>(Nul) - Data) : Size;
    Texts.emplace_back(reinterpret_cast<const char*>(Data) + Begin, End - Begin);
    if (!Nul || Texts.size() == MaxTexts) return Texts;
    Begin = End + 1;
  }
}

}  // namespace torvane::fuzz
