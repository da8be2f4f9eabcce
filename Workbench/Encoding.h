// How a file's bytes are held in the editor: as UTF-8 or as Latin-1 (one
// character a byte), and which line end a new line gets.
#pragma once

#include <string_view>

namespace torvane {

// IsUtf8WithNonAscii tells whether Bytes are valid UTF-8 (shortest forms, no
// surrogates, at most U+10FFFF) with at least one byte of 0x80 or more.
bool IsUtf8WithNonAscii(std::string_view Bytes);

enum TLineEnd { leCrLf, leLf, leCr };

// The line end Bytes use most; CR LF for a text without any, and on a tie
// CR LF before LF before CR.
TLineEnd MostUsedLineEnd(std::string_view Bytes);

// The line end's name as the status bar shows it: "CR LF", "LF" or "CR".
const char* LineEndName(TLineEnd End);

}  // namespace torvane
