// Words: identifiers and the 31 keywords, told apart by a dispatch on the
// word's byte-sum hash.
#pragma once

namespace torvane {

// Handler for letters and "_": scans a word, sets its Hash and its kind.
bool IdentifierProc();
// The hash dispatch needs no set-up.
void InitKeywords();

}  // namespace torvane
