// The scanner of a vJass check: the handlers that take the place of the
// JASS ones while it runs, and the saved states the check's passes resume
// scanning from.
#pragma once

#include "Scanner.h"

namespace torvane {

class TPreprocessor;

// Swaps in the vJass handlers: "/" also scans nested delimited comments and
// takes "//!" at the start of a line as a directive of the current
// document (passing over a block, entering an import's or a macro run's
// child document, expanding the run the first time through Preprocessor);
// "." not followed by a digit is ttDot. EndVJassScan puts the JASS
// handlers back.
void BeginVJassScan(TPreprocessor* Preprocessor);
void EndVJassScan();

// Where the scanner stands: enough to go on from there later.
struct TScanState {
  TTokenInfo Token;
  const char* Cursor = nullptr;
  TDocumentInfo* Document = nullptr;
};

inline TScanState SaveScan() { return {CurrentToken, Cursor, CurrentDocumentInfo}; }
inline void RestoreScan(const TScanState& State) {
  CurrentToken = State.Token;
  Cursor = State.Cursor;
  CurrentDocumentInfo = State.Document;
}

}  // namespace torvane
