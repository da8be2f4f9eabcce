// Reading named files out of an archive with StormLib, in this process: the
// work of torvane-map-reader, and of the fuzz target.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "ReaderAnswer.h"

namespace torvane {

// Opens the archive at Path read-only and reads each of the Question's
// names by its name (never from a listing: protected maps delete their
// listfile), writing the answer to Writer as it goes, a file in pieces;
// then, when asked, the triggers' sources, for which their two files are
// read whole. A file larger than MaxSize bytes is not read.
void ReadArchiveEntries(const std::filesystem::path& Path, const TReaderQuestion& Question, uint64_t MaxSize,
                        TAnswerWriter& Writer);

}  // namespace torvane
