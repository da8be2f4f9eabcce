// Top of the parser: the document loop, globals, type declarations, natives
// and functions.
#pragma once

#include "Scopes.h"

namespace torvane {

extern TScope* CurrentScope;   // where names are declared and looked up
extern TScope* GlobalScope;    // the document being checked, while it is
extern TFunction* CurrentFunction;  // the function whose body is parsed, or nullptr

// ParseDocument checks a whole script. Document's Info must be the root
// returned by Parse.
void ParseDocument(TDocument* Document);
// CheckText checks Text in Scope, the global scope it shares with the texts
// checked in it before, and returns the root of its document tree, which
// the caller frees; Scope keeps no pointer to it. Text is NUL-terminated and
// must outlive the tree; Init must have run.
TDocumentInfo* CheckText(TDocument* Scope, const char* Text);
// CheckedEnd is, right after CheckText or ParseDocument, the NUL at which the
// check stopped: the text's terminating NUL, or a NUL inside the text, after
// which nothing was checked.
const char* CheckedEnd();
// ParseGlobals parses a "globals" block up to and including "endglobals".
void ParseGlobals();
// ParseType parses "type" name "extends" type-name line-end.
void ParseType();

// MatchLineEnd consumes a line break and the empty lines after it; it reports
// anything else (and accepts the end of the text).
void MatchLineEnd();

}  // namespace torvane
