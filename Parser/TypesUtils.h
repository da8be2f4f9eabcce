// Type rules: which base types convert, which take arithmetic.
#pragma once

#include "Scopes.h"

namespace torvane {

// True for the base types that take arithmetic: integer, real and their constants.
bool IsNumeric(TType* Base);
// True exactly for the fifteen convertible (From, To) pairs of base types.
bool CompitableBaseTypes(TType* From, TType* To);
// T when its base type is integer or real (or their constant types); else
// reports eiArithmetic over Range and returns nullptr. nullptr passes silently.
TType* CompitableArithmetic(TType* T, const TRangeInfo& Range);
// The type rules of a vJass check, asked only where the JASS rules refuse:
// ConvertHook tells whether a value of From may stand where To is expected
// (a struct and an integer), ArithmeticHook whether Type takes arithmetic.
using TConvertHook = bool (*)(TType* From, TType* To);
using TArithmeticHook = bool (*)(TType* Type);
extern TORVANE_CHECK_LOCAL TConvertHook ConvertHook;
extern TORVANE_CHECK_LOCAL TArithmeticHook ArithmeticHook;
// Whether the vJass rules let A and B meet in an arithmetic or a comparison.
inline bool VJassTypesMeet(TType* A, TType* B) { return ConvertHook && (ConvertHook(A, B) || ConvertHook(B, A)); }

// CanConvertDistinctTypes is CanConvertType for two known types that differ.
bool CanConvertDistinctTypes(TType* From, TType* To);
// Whether a value of type From may stand where To is expected; an unknown
// (nullptr) type on either side converts.
inline bool CanConvertType(TType* From, TType* To) {
  return From == To || !From || !To || CanConvertDistinctTypes(From, To);
}

}  // namespace torvane
