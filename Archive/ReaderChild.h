// Running torvane-map-reader over an archive's bytes and taking its answer.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "ReaderAnswer.h"

namespace torvane {

// Starts the reader at ReaderPath on a copy of [Bytes, Bytes + Size) and
// decodes its answer to Question. False, with Reason set, when it cannot be
// started or does not end with a well-formed answer (a crash, or a hang:
// a reader still running after Seconds is ended).
bool RunMapReader(const std::string& ReaderPath, int Seconds, const char* Bytes, size_t Size,
                  const TReaderQuestion& Question, uint64_t MaxSize,
                  TReaderAnswer& Answer, std::string& Reason);

// The memory the reader of an archive of ArchiveSize bytes may take. A
// damaged archive's tables may claim gigabytes, which the library then
// allocates and clears; the reader holds a file a piece at a time (but for
// the triggers' two files, which a real map keeps within a few megabytes),
// so a margin plus a few times the archive's size fits any archive's tables
// and a file's sector table, and a larger allocation fails, and with it the
// opening or the read.
inline uint64_t ReaderMemoryLimit(uint64_t ArchiveSize) { return (uint64_t(256) << 20) + 4 * ArchiveSize; }

struct TMapArchive;
struct TMapParts;

// What a reader is asked for: the two places of the script, then the
// map's own standard files, and the triggers' sources, as Parts asks.
TReaderQuestion MapReaderQuestion(TMapParts Parts);

// The map in a reader's answer to MapReaderQuestion(Parts), as
// ReadMapArchive gives it; the texts are moved out of Answer.
bool MapFromAnswer(TReaderAnswer& Answer, TMapParts Parts, uint64_t MaxSize, TMapArchive& Map,
                   std::string& Reason);

}  // namespace torvane
