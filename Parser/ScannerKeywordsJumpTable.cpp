/*
 * Scans words through the inline ScanWordToken, which always yields a keyword or identifier token.
 */
#include "ScannerKeywordsJumpTable.h"

namespace torvane {

void InitKeywords() {}

bool IdentifierProc() {
  ScanWordToken();
  return true;
}

}  // namespace torvane
