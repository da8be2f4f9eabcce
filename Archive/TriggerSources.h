// A map's vJass program as the editor keeps it: the custom script and the
// text of each trigger written as custom text (war3map.wct), named as the
// list of triggers (war3map.wtg) names them. The map's war3map.j is the
// compiler's output of this program.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "ReaderAnswer.h"

namespace torvane {

inline constexpr const char* TriggerTextsName = "war3map.wct";
inline constexpr const char* TriggerListName = "war3map.wtg";
// The name of the map's custom script among its triggers' sources.
inline constexpr const char* CustomScriptName = "custom script";

// The texts of war3map.wct (format versions 0 and 1): the custom script
// (version 1 only) and one text for each trigger of the list, empty for a
// trigger that has none; each without the NUL that ends it. False, with
// Problem set, when Bytes are not such a file.
struct TTriggerTexts {
  std::string_view Script;
  std::vector<std::string_view> Triggers;
};
bool ReadTriggerTexts(std::string_view Bytes, TTriggerTexts& Texts, std::string& Problem);

// The program out of the two files as the reader took them from an archive
// (Texts: war3map.wct, List: war3map.wtg), files larger than MaxSize bytes
// left: the custom script, then the enabled triggers written as custom text
// in the order of the list, each with a name of its own. A trigger whose
// record in the list cannot be read is named by its place ("trigger 3")
// and taken whether enabled or not, and the note says so once. No sources,
// and a note that says why, when there is no text to check.
TTriggerSources ReadTriggerSources(const TArchiveEntry& Texts, const TArchiveEntry& List,
                                   uint64_t MaxSize);

}  // namespace torvane
