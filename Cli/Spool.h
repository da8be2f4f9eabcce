// Bytes put aside to be read back later.
#pragma once

#include <cstddef>
#include <cstdio>
#include <string>
#include <string_view>

#include "Output.h"

namespace torvane::cli {

// Holds what is written in memory up to MemoryLimit bytes, then in a
// temporary file, so that much of it costs no memory; without a temporary
// file it stays in memory. Read it back from the start with Rewind and Read.
class TSpool final : public TSink {
 public:
  explicit TSpool(size_t MemoryLimit = size_t(1) << 20) : FMemoryLimit(MemoryLimit) {}
  ~TSpool() override;
  TSpool(const TSpool&) = delete;
  TSpool& operator=(const TSpool&) = delete;

  void Write(std::string_view Bytes) override;
  void Rewind();
  // Copies the next Size bytes into Into; false at the end or on failure.
  bool Read(void* Into, size_t Size);
  // Empties the spool.
  void Clear();
  // The error number of the first failed write or read, or 0.
  int Error() const { return FError; }
  bool InFile() const { return FFile != nullptr; }

 private:
  size_t FMemoryLimit;
  std::string FMemory;
  size_t FReadFrom = 0;         // in FMemory
  std::FILE* FFile = nullptr;   // once FMemory has grown past the limit
  bool FNoFile = false;         // a temporary file could not be made
  int FError = 0;
};

}  // namespace torvane::cli
