#include "Archives.h"

#include <cstring>

#include "MapArchive.h"

namespace torvane::cli {

namespace {

bool Take(TSource& Source, const std::string& Archive, const TMapFile& File, std::string& Reason) {
  int Error = 0;
  if (Source.Text.Assign(File.Text.data(), File.Text.size(), Error)) {
    Source.Path = Archive + ":" + File.Name;
    Source.Archive = Archive;
    Source.Entry = File.Name;
    return true;
  }
  Reason = Error == ENOMEM ? "not enough memory to read it" : std::strerror(Error);
  return false;
}

}  // namespace

bool IsArchiveSource(const TSource& Source) {
  return (Source.Text.size() > 0 && IsMapArchive(Source.Text.data(), Source.Text.size() - 1)) ||
         HasMapExtension(Source.Path);
}

bool OpenMapArchive(TSource& Source, bool MapStandard, uint64_t MaxSize,
                    std::deque<TSource>& Standard, std::string& Reason) {
  if (Source.Path == "<stdin>") {
    // Standard input is read as text, up to its first NUL byte.
    Reason = "a map archive is read from a file, not from standard input";
    return false;
  }
  TMapArchive Map;
  if (!ReadMapArchive(Source.Text.data(), Source.Text.size() - 1, {.Standard = MapStandard}, MaxSize, Map,
                      Reason))
    return false;
  const std::string Archive = Source.Path;
  for (std::optional<TMapFile>* File : {&Map.Common, &Map.Blizzard}) {
    if (!*File) continue;
    if (!Take(Standard.emplace_back(), Archive, **File, Reason)) return false;
  }
  return Take(Source, Archive, Map.Script, Reason);
}

}  // namespace torvane::cli
