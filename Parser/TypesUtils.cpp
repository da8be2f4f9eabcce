#include "TypesUtils.h"

#include "Documents.h"

namespace torvane {

bool CompitableBaseTypes(TType* From, TType* To) {
  if (From == NullType)
    return To == HandleType || To == StringType || To == StringConstantType ||
           To == IntegerType || To == IntegerConstantType || To == CodeType;
  if (From == CodeConstantType) return To == CodeType;
  if (From == BooleanConstantType) return To == BooleanType;
  if (From == StringConstantType) return To == StringType;
  if (From == IntegerConstantType)
    return To == IntegerType || To == RealConstantType || To == RealType;
  if (From == RealConstantType) return To == RealType;
  if (From == IntegerType) return To == RealConstantType || To == RealType;
  return false;
}

bool IsNumeric(TType* Base) {
  return Base == IntegerConstantType || Base == IntegerType || Base == RealConstantType ||
         Base == RealType;
}

TORVANE_CHECK_LOCAL TConvertHook ConvertHook = nullptr;
TORVANE_CHECK_LOCAL TArithmeticHook ArithmeticHook = nullptr;

TType* CompitableArithmetic(TType* T, const TRangeInfo& Range) {
  if (!T) return nullptr;
  if (IsNumeric(TType::BaseType(T))) return T;
  if (ArithmeticHook && ArithmeticHook(T)) return T;
  ReportType(eiArithmetic, Range, T);
  return nullptr;
}

static bool JassConverts(TType* From, TType* To) {
  // A base type (a literal's, for one) has no other type on its chain.
  if (From->Base == From) return CompitableBaseTypes(From, TType::BaseType(To));
  if (TType::OnChain(From, To)) return true;
  return CompitableBaseTypes(TType::BaseType(From), TType::BaseType(To));
}

bool CanConvertDistinctTypes(TType* From, TType* To) {
  return JassConverts(From, To) || (ConvertHook && ConvertHook(From, To));
}


}  // namespace torvane
