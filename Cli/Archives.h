// Map archives on the command line: an argument whose bytes are an archive
// (whatever its name) stands for the map's script inside it.
#pragma once

#include <cstdint>
#include <deque>
#include <string>

#include "Source.h"

namespace torvane::cli {

// Whether Source, as read, is to be taken as a map archive: by its bytes,
// or by a name ending in .w3x or .w3m (such a file that is no archive is
// refused, never checked as a script).
bool IsArchiveSource(const TSource& Source);

// Replaces Source's text with the map's script and its path with
// "ARCHIVE:NAME" (the name inside the archive). With MapStandard, the map's
// own scripts\common.j and scripts\Blizzard.j, those it has, go to Standard,
// named the same way. False, with Reason, when the archive cannot be read.
bool OpenMapArchive(TSource& Source, bool MapStandard, uint64_t MaxSize,
                    std::deque<TSource>& Standard, std::string& Reason);

}  // namespace torvane::cli
