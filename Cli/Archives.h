// Map archives on the command line: an argument whose bytes are an archive
// (whatever its name) stands for the map's script inside it.
#pragma once

#include <cstdint>
#include <deque>
#include <string>

#include "MapArchive.h"
#include "Source.h"

namespace torvane::cli {

// Whether Source, as read, is to be taken as a map archive: by its bytes,
// or by a name ending in .w3x or .w3m (such a file that is no archive is
// refused, never checked as a script).
bool IsArchiveSource(const TSource& Source);

// What a map archive gives beside its script.
struct TMapSources {
  // The map's own scripts\common.j and scripts\Blizzard.j, those it has,
  // when asked for.
  std::deque<TSource> Standard;
  // The vJass program of its triggers (war3map.wct), each named
  // "ARCHIVE:war3map.wct:TRIGGER", when asked for and the map has one.
  std::deque<TSource> Triggers;
  // Why there are no triggers, or which could not be read; else empty.
  std::string TriggersNote;
};

// Replaces Source's text with the map's script and its path with
// "ARCHIVE:NAME" (the name inside the archive), and reads the Parts asked
// for into Sources, each named the same way. False, with Reason, when the
// archive cannot be read.
bool OpenMapArchive(TSource& Source, TMapParts Parts, uint64_t MaxSize, TMapSources& Sources,
                    std::string& Reason);

}  // namespace torvane::cli
