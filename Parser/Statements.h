// Statements of a function body.
#pragma once

#include "Scopes.h"

namespace torvane {

// BlockDepth is the depth of the "if" and "loop" blocks being parsed; a block
// that would go deeper than MaxNestingDepth is skipped with one eiNestingTooDeep.
extern TORVANE_CHECK_LOCAL int BlockDepth;

// ParseFunctionBody parses the statements of a function body up to the token
// that ends it (see EndsFunctionBody), which it leaves current. When Returns
// is a type other than nothing and no "return" was seen, it reports the
// missing "return" at that token. Each body starts with a fresh loop depth,
// locals allowed and no withdrawable return diagnostic.
void ParseFunctionBody(TType* Returns);
// ParseStatement parses one statement, or skips one blank line.
void ParseStatement();
// EndsFunctionBody is true for the tokens that end a function body, and with
// it every block inside the body. Token is the current token's kind.
bool EndsFunctionBody(TTokenType Token);
// EndsIfBranch is true for the tokens that end a branch of an "if".
bool EndsIfBranch(TTokenType Token);

// The hooks of a vJass check, all unset for plain JASS:
// BodyEndHook tells whether the identifier at the current token ends a body
// ("endmethod", "endlibrary", ...).
using TStatementHook = bool (*)();
extern TORVANE_CHECK_LOCAL TStatementHook BodyEndHook;
// StatementHook is asked when a statement starts with an unknown name; it
// parses a vJass statement there ("static if") and returns true, or
// returns false having consumed nothing. Locals stay allowed after the
// statement unless it calls CloseLocals.
extern TORVANE_CHECK_LOCAL TStatementHook StatementHook;
void CloseLocals();
// With DebugLinesKept, "debug" before a statement is skipped and the rest
// of the line checked as it stands, whatever it is.
extern TORVANE_CHECK_LOCAL bool DebugLinesKept;
// MemberStatementHook parses a "set" (Set) or "call" statement past its
// keyword when its target is one of vJass ("set p.x = 0", "call .move()",
// "set S(i).x = 0", "call f().m()") and returns true; for a plain JASS
// target it returns false having consumed nothing.
using TMemberStatementHook = bool (*)(bool Set);
extern TORVANE_CHECK_LOCAL TMemberStatementHook MemberStatementHook;
// ElementSetHook parses the rest of a "set" statement whose variable, of
// type Left, is no array but is indexed (a struct's operator []=), past the
// "[" (Opened), or whose element is followed by a dot or an index
// ("set a[i].x = 0"), at that "." or "[".
// NameToken is the variable's name, where a fault of the index is reported.
using TElementSetHook = void (*)(const TTokenInfo& NameToken, TType* Left, bool Opened);
extern TORVANE_CHECK_LOCAL TElementSetHook ElementSetHook;

}  // namespace torvane
