// How a file's bytes are held in the editor: as UTF-8 or as Latin-1 (one
// character a byte), and which line end a new line gets.
#pragma once

#include <string_view>

#include "ScriptText.h"

namespace torvane {

enum TLineEnd { leCrLf, leLf, leCr };

// The line end Bytes use most; CR LF for a text without any, and on a tie
// CR LF before LF before CR.
TLineEnd MostUsedLineEnd(std::string_view Bytes);

// The line end's name as the status bar shows it: "CR LF", "LF" or "CR".
const char* LineEndName(TLineEnd End);

}  // namespace torvane
