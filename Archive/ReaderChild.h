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

// Writes all of [At, At + Left) to Fd, going on after interruptions; false
// on an error.
bool WriteAll(int Fd, const char* At, size_t Left);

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
