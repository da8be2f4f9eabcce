// Expressions with their static types, variable references and calls.
#pragma once

#include "Scopes.h"

namespace torvane {

extern bool InConstant;     // a constant function or constant global is being parsed
extern bool InGlobalInit;   // a global's initialiser is being parsed
extern bool InLocalInit;    // a local's initialiser is being parsed
extern TVariable* DeclaredVariable;  // the variable whose initialiser is parsed

// Deepest nesting of parentheses, unary operators, indexes and call
// arguments that is parsed; deeper input gets one eiNestingTooDeep.
inline constexpr int MaxNestingDepth = 2000;
extern int ExpressionDepth;

// Parses an expression that must convert to Target (nullptr: anything).
void ParseRootExpression(TType* Target);
// Parses an expression; moves Range.Stop to its end; returns its type.
TType* ParseExpression(TRangeInfo& Range);
TType* ParseVariable(TRangeInfo& Range, TVariable* Variable);
TType* ParseFunctionCall(TRangeInfo& Range, TFunction* Function);

}  // namespace torvane
