// Expressions with their static types, variable references and calls.
#pragma once

#include "Scopes.h"

namespace torvane {

extern TORVANE_CHECK_LOCAL bool InConstant;     // a constant function or constant global is being parsed
extern TORVANE_CHECK_LOCAL bool InGlobalInit;   // a global's initialiser is being parsed
extern TORVANE_CHECK_LOCAL bool InLocalInit;    // a local's initialiser is being parsed
extern TORVANE_CHECK_LOCAL TVariable* DeclaredVariable;  // the variable whose initialiser is parsed

// Deepest nesting of parentheses, unary operators, indexes and call
// arguments that is parsed; deeper input gets one eiNestingTooDeep.
inline constexpr int MaxNestingDepth = 2000;
extern TORVANE_CHECK_LOCAL int ExpressionDepth;

// The member access of a vJass check. MemberHook parses the dots after an
// operand of type Left (nullptr: unknown) at the current ttDot, or with
// Leading the dot that starts an operand, and returns the type of what they
// reach; ParseVariable asks it when a dot follows the variable. TypeNameHook
// parses an operand that starts with the name of Type.
using TMemberHook = TType* (*)(TRangeInfo& Range, TType* Left, bool Leading);
using TTypeNameHook = TType* (*)(TRangeInfo& Range, TType* Type);
extern TORVANE_CHECK_LOCAL TMemberHook MemberHook;
extern TORVANE_CHECK_LOCAL TTypeNameHook TypeNameHook;

// ParseRootExpression parses an expression that must convert to Target
// (nullptr: anything) and reports eiConvertType over the whole of it if not.
void ParseRootExpression(TType* Target);
// ParseExpression parses an expression, moves Range.Stop to its end and
// returns its type (nullptr: unknown).
TType* ParseExpression(TRangeInfo& Range);
// ParseVariable parses a read of Variable (nullptr: unknown) at the current
// name, with its index if one follows, and returns the variable's type;
// with Dots, a vJass check's member access after it too.
TType* ParseVariable(TRangeInfo& Range, TVariable* Variable, bool Dots = true);
// ParseFunctionCall parses a call of Function (nullptr: unknown) at the
// current name with its argument list, and returns the function's return type.
TType* ParseFunctionCall(TRangeInfo& Range, TFunction* Function);

}  // namespace torvane
