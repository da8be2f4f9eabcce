// The natives that must not be called in a globals block.
#pragma once

namespace torvane {

// Whether the native Name crashes the game, or returns nothing useful, when
// a global's initial value calls it: the globals are set before the game has
// loaded what these natives need.
bool UnfitForGlobals(const char* Name);

}  // namespace torvane
