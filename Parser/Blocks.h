// Top of the parser: the document loop, globals, type declarations, natives
// and functions.
#pragma once

#include "Scopes.h"

namespace torvane {

extern TORVANE_CHECK_LOCAL TScope* CurrentScope;   // where names are declared and looked up
extern TORVANE_CHECK_LOCAL TScope* GlobalScope;    // the document being checked, while it is
extern TORVANE_CHECK_LOCAL TFunction* CurrentFunction;  // the function whose body is parsed, or nullptr

// ParseDocument checks a whole script. Document's Info must be the root
// returned by Parse.
void ParseDocument(TDocument* Document);
// CheckText checks Text in Scope, the global scope it shares with the texts
// checked in it before, and returns the root of its document tree, which
// the caller frees; Scope keeps no pointer to it. Text is NUL-terminated and
// must outlive the tree; Init must have run.
TDocumentInfo* CheckText(TDocument* Scope, const char* Text);
// CheckFunctionBody checks again the body of Function, declared in Scope by
// an earlier check, in Text: a new version of that check's text that
// differs from it only inside the body. The body starts at the line break
// at offset Start, on line Line (from 0), and must end at the
// "endfunction" at offset Stop. The function's locals are declared anew;
// what the text declared after the function is out of sight meanwhile, as
// it was when the function was first checked. Returns a root with the
// body's diagnostics, which the caller frees, or nullptr when the body
// does not end at Stop: its locals then do not match the text, and the
// text must be checked whole.
TDocumentInfo* CheckFunctionBody(TDocument* Scope, TFunction* Function, const char* Text,
                                 uint32_t Start, uint32_t Stop, uint32_t Line);
// CheckedEnd is, right after CheckText or ParseDocument, the NUL at which the
// check stopped: the text's terminating NUL, or a NUL inside the text, after
// which nothing was checked.
const char* CheckedEnd();
// ParseGlobals parses a "globals" block up to and including "endglobals".
void ParseGlobals();
// ParseGlobal parses one global, ["constant"] type-name ["array"] name
// ["=" expression] line-end, declaring it in Into; its names are looked up
// from CurrentScope. Returns the variable.
TVariable* ParseGlobal(TScope* Into);
// When set, called after the name of a global array when "[" follows it: a
// vJass check parses the array's size there.
using TArraySizeHook = void (*)();
extern TORVANE_CHECK_LOCAL TArraySizeHook ArraySizeHook;
// Whether the text being checked has declared a function: a native after
// one is reported (a vJass check moves its natives ahead of its functions).
extern TORVANE_CHECK_LOCAL bool FunctionDeclared;
// The vJass type "key" while a vJass check runs: its constants need no value.
extern TORVANE_CHECK_LOCAL TType* KeyType;
// ParseFunctionHeading parses ["constant"] ("native" | "function") name
// "takes" ... "returns" ..., declares the function in Into and leaves
// CurrentFunction and CurrentScope on it for its body; LeaveFunction(Outer)
// ends it (CurrentScope back to Outer) and its line. ParseFunctionEnd, in
// between, matches the "endfunction" after the body.
TFunction* ParseFunctionHeading(TScope* Into);
// ParseHeading parses "takes" ... "returns" ... of Function, just declared,
// and leaves CurrentFunction and CurrentScope on it (a vJass method's).
void ParseHeading(TFunction* Function);
void ParseFunctionEnd();
void LeaveFunction(TScope* Outer);
// ParseType parses "type" name "extends" type-name line-end.
void ParseType();

// MatchLineEnd consumes a line break and the empty lines after it; it reports
// anything else (and accepts the end of the text).
void MatchLineEnd();

// ParseHeader parses "takes" ... "returns" type into Header, declaring the
// parameters in CurrentScope.
void ParseHeader(TFunctionHeader& Header);

// While FunctionTaker is set (CheckTextOnThreads), ParseFunction offers it
// each function that is not a native, right after its name, the header's
// first token current. Take returns true when it takes the header and the
// body, and leaves the scanner at the "endfunction" that ends the body.
// BeforeGlobals is called before each "globals" block, whose initialisers
// may read the headers of the functions taken.
class TFunctionTaker {
 public:
  virtual bool Take(TFunction* Function) = 0;
  virtual void BeforeGlobals() = 0;

 protected:
  ~TFunctionTaker() = default;
};
extern TORVANE_CHECK_LOCAL TFunctionTaker* FunctionTaker;

}  // namespace torvane
