// The stretches of a script an editor can fold: functions, globals blocks,
// "if" and "loop" blocks (by the keywords that begin their lines), and runs
// of comment lines; in vJass also libraries, scopes, structs, interfaces,
// modules, methods, "static if" blocks and text macros.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

namespace torvane {

struct TFold {
  uint32_t Start;  // the start of the block's first line
  uint32_t Stop;   // the start of its last line
  bool Comment;    // a run of comment lines
};

// The folds of Text, in the order their first lines appear.
std::vector<TFold> Folds(std::string_view Text, bool VJass = false);

}  // namespace torvane
