// What torvane-map-reader answers on its standard output: whether the
// archive opened, then one entry for each name it was asked for.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace torvane {

enum TEntryStatus : char {
  esFound = 'F',     // Text holds the file
  esMissing = 'M',   // no file of that name
  esFailed = 'E',    // Text tells why it could not be read
  esTooLarge = 'L',  // larger than the limit it was read with
};

struct TArchiveEntry {
  TEntryStatus Status = esMissing;
  std::string Text;  // the file, or why it could not be read
};

struct TReaderAnswer {
  bool Opened = false;
  std::string Reason;  // why the archive did not open
  std::vector<TArchiveEntry> Entries;
};

// The answer as the bytes the reader writes.
std::string EncodeAnswer(const TReaderAnswer& Answer);

// Reads an answer that should hold Names entries; false when the bytes are
// not exactly one such answer.
bool DecodeAnswer(std::string_view Bytes, size_t Names, TReaderAnswer& Answer);

}  // namespace torvane
