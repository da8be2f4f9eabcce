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
// IndexHook parses the index and "]" after the "[" that follows a variable
// of type Left that is no array (a struct's operator []), and returns the
// type it reads; ParseVariable asks it where plain JASS has only an error.
// NameToken is the variable's name, where a fault of the index is reported.
using TIndexHook = TType* (*)(TRangeInfo& Range, const TTokenInfo& NameToken, TType* Left);
extern TORVANE_CHECK_LOCAL TIndexHook IndexHook;
// CallHook is asked where a call of Function has no argument list (Count
// -1) or Count arguments that do not fit: it takes a vJass operand there (a
// function's member, "F.evaluate(x)", "F.name"; an operator method read as
// a member; the typecast of a type an operator's name hides) and returns
// true with its type in Type, or returns false having consumed nothing.
using TCallHook = bool (*)(TRangeInfo& Range, TFunction* Function, int32_t Count, TType*& Type);
extern TORVANE_CHECK_LOCAL TCallHook CallHook;
// WordNameHook is asked where a word of JASS stands for an operand: it
// takes a vJass member of that name ("type") and returns true with its type
// in Type, or returns false having consumed nothing.
using TWordNameHook = bool (*)(TRangeInfo& Range, TType*& Type);
extern TORVANE_CHECK_LOCAL TWordNameHook WordNameHook;
// CodeHook parses the name after "function" in an expression when a dot
// follows it ("function S.onTimer"), at that name.
using TCodeHook = void (*)(TRangeInfo& Range);
extern TORVANE_CHECK_LOCAL TCodeHook CodeHook;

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
