// Statements of a function body.
#pragma once

#include "Scopes.h"

namespace torvane {

extern int32_t LoopDepth;
extern TErrorInfo* LastReturnError;       // the previous return's conversion error
extern bool LocalsClosed;
extern bool ReturnMissing;

// Depth of nested "if" and "loop" blocks; bounded by MaxNestingDepth.
extern int BlockDepth;

void ParseStatement();
// The tokens that end a function body, and every block inside it.
bool EndsFunctionBody(TTokenType Token);

}  // namespace torvane
