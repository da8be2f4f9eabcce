// Reading named files out of an archive with StormLib, in this process: the
// work of torvane-map-reader, and of the fuzz target.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "ReaderAnswer.h"

namespace torvane {

// Opens the archive at Path read-only and reads each of Names by its name
// (never from a listing: protected maps delete their listfile). A file
// larger than MaxSize bytes is not read; BeforeRead, when given, hears the
// size of each file about to be read.
TReaderAnswer ReadArchiveEntries(const char* Path, const std::vector<std::string>& Names,
                                 uint64_t MaxSize, void (*BeforeRead)(uint64_t Size) = nullptr);

}  // namespace torvane
