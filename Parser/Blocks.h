// Top of the parser: the document loop, globals, type declarations, natives
// and functions.
#pragma once

#include "Scopes.h"

namespace torvane {

extern TScope* CurrentScope;   // where names are declared and looked up
extern TScope* GlobalScope;
extern TFunction* CurrentFunction;

// Checks a whole script. Document's Info must be the root returned by Parse.
void ParseDocument(TDocument* Document);
void ParseGlobals();
void ParseType();

// Consumes a line break and the empty lines after it; reports anything else
// (nothing at the end of the text).
void MatchLineEnd();

}  // namespace torvane
