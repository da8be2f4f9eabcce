// The editor's list of a map's triggers (war3map.wtg): each trigger's name,
// whether it is enabled and whether it is written as custom text.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace torvane {

struct TListedTrigger {
  bool Known = false;  // whether its record was read; the rest holds only then
  std::string Name;
  bool Enabled = false;
  bool CustomText = false;
};

struct TTriggerList {
  // As many as war3map.wct has texts once the list is known to count as
  // many; else none.
  std::vector<TListedTrigger> Triggers;
  std::string Problem;  // why some are not Known, or ""
};

// Reads the list of triggers in Bytes (format versions 4 and 7), for a
// war3map.wct that has a text for each of Texts triggers (empty where it has
// none). A trigger made of the editor's own blocks cannot be read past, as
// how many parameters each block has is in the editor's tables and not in
// the file: the triggers after it are read back from the end of the file as
// far as their records can be told apart.
TTriggerList ReadTriggerList(std::string_view Bytes, const std::vector<std::string_view>& Texts);

}  // namespace torvane
