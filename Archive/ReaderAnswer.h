// What torvane-map-reader answers on its standard output: whether the
// archive opened, then one entry for each name it was asked for.
#pragma once

#include <cstdint>
#include <functional>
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

// The answer as the bytes the reader writes, handed to Write in pieces: a
// file's text is not copied.
void EncodeAnswer(const TReaderAnswer& Answer, const std::function<bool(std::string_view)>& Write);
std::string EncodeAnswer(const TReaderAnswer& Answer);

// Reads an answer that should hold Names entries from Read, which fills
// exactly the bytes asked for or fails. A text longer than MaxText is
// refused before anything is allocated for it. False when the bytes are not
// such an answer.
bool DecodeAnswer(const std::function<bool(char* Into, size_t Size)>& Read, size_t Names,
                  uint64_t MaxText, TReaderAnswer& Answer);
// The same over bytes that must hold one answer and nothing after it.
bool DecodeAnswer(std::string_view Bytes, size_t Names, TReaderAnswer& Answer);

}  // namespace torvane
