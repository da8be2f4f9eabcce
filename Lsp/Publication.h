// The textDocument/publishDiagnostics notification of a check, as sent.
#pragma once

#include <string>

#include "Check.h"

namespace torvane::lsp {

// Made on the thread that checked, after the check: it only reads the
// analysis and its text, whose lines the check indexed.
std::string PublicationOf(const TAnalysis& Analysis, TPositionEncoding Encoding);

}  // namespace torvane::lsp
