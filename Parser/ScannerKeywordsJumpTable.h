// Words: identifiers and the 31 keywords, told apart by one table slot,
// chosen by the word's byte sum and second byte.
#pragma once

namespace torvane {

// Handler for letters and "_": scans a word, sets its Hash, NameHash and kind.
bool IdentifierProc();
// The hash dispatch needs no set-up.
void InitKeywords();

}  // namespace torvane
