// The scanner of a vJass check: the handlers that take the place of the
// JASS ones while it runs, and the saved states the check's passes resume
// scanning from.
#pragma once

#include "CheckLocal.h"
#include "Scanner.h"

namespace torvane {

class TPreprocessor;

// From BeginVJassScan to EndVJassScan the scanner reads vJass: "/*" opens
// a nested delimited comment, "//!" at the start of a line is a directive
// of the current document (passing over a block, entering an import's or a
// macro run's child document, expanding the run the first time through
// Preprocessor), and "." not followed by a digit is ttDot.
void BeginVJassScan(TPreprocessor* Preprocessor);
void EndVJassScan();
// The preprocessor of the vJass scan under way, or nullptr: the JASS
// handlers test it where plain JASS has only an error or a directive.
extern TORVANE_CHECK_LOCAL TPreprocessor* VJassScanning;
// The handlers' vJass parts: Cursor on the "*" of "/*", or past the "//"
// of a directive. Both return false: no token.
bool VJassDelimitedComment();
bool VJassDirective();

// Goes on scanning at the start of Child, a text read inline (a module's
// pasted text), with its first token; at its end the scanner goes back to
// the owner after Child's line, as it does from a directive's child.
void EnterInline(TDocumentInfo* Child);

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
