// Expressions: a precedence ladder that parses operands and computes their
// static types, plus variable reads and calls. A nil type means "unknown"
// and silences every later check that would involve it.
#include "Expressions.h"

#include "Blocks.h"
#include "Documents.h"
#include "Index.h"
#include "TypesUtils.h"
#include "UnfitForGlobals.h"

namespace torvane {

TORVANE_CHECK_LOCAL bool InConstant = false;
TORVANE_CHECK_LOCAL bool InGlobalInit = false;
TORVANE_CHECK_LOCAL bool InLocalInit = false;
TORVANE_CHECK_LOCAL TVariable* DeclaredVariable = nullptr;
TORVANE_CHECK_LOCAL int ExpressionDepth = 0;
TORVANE_CHECK_LOCAL TMemberHook MemberHook = nullptr;
TORVANE_CHECK_LOCAL TTypeNameHook TypeNameHook = nullptr;
TORVANE_CHECK_LOCAL TIndexHook IndexHook = nullptr;
TORVANE_CHECK_LOCAL TCallHook CallHook = nullptr;
TORVANE_CHECK_LOCAL TCodeHook CodeHook = nullptr;
TORVANE_CHECK_LOCAL TWordNameHook WordNameHook = nullptr;

static TType* ParseComparison(TRangeInfo& Range);
static TType* ParseArithmetic(TRangeInfo& Range);
static TType* ParseFactor(TRangeInfo& Range);
static TType* ParseExpressionAt(TRangeInfo& R);
static int32_t ParseFunctionParameters(TRangeInfo& Range, TFunction* Function);

namespace {

bool IsBoolean(TType* Type) {
  TType* Base = TType::BaseType(Type);
  return Base == BooleanType || Base == BooleanConstantType;
}

bool IsLogicOperator(TTokenType Token) { return Token == ttAnd || Token == ttOr; }

bool IsOrderingOperator(TTokenType Token) {
  return Token == ttLess || Token == ttLessOrEqual || Token == ttGreater ||
         Token == ttGreaterOrEqual;
}

bool IsComparisonOperator(TTokenType Token) {
  return Token == ttAssign || Token == ttEqual || Token == ttNotEqual ||
         IsOrderingOperator(Token);
}

bool IsArithmeticOperator(TTokenType Token) {
  return Token == ttAdd || Token == ttSub || Token == ttMul || Token == ttDiv || Token == ttMod;
}

// TType::BaseType, without a call for a type that knows its base.
TType* BaseOf(TType* Type) { return Type && Type->Base ? Type->Base : TType::BaseType(Type); }

bool IsInteger(TType* Type) {
  TType* Base = BaseOf(Type);
  return Base == IntegerType || Base == IntegerConstantType;
}

bool IsReal(TType* Type) {
  TType* Base = BaseOf(Type);
  return Base == RealType || Base == RealConstantType;
}

// Whether Token continues an expression after an operand.
bool IsOperator(TTokenType Token) {
  return IsArithmeticOperator(Token) || IsComparisonOperator(Token) || IsLogicOperator(Token);
}

// The literals but reals, which ParseFactor takes apart.
bool IsLiteralButReal(TTokenType Token) {
  switch (Token) {
    case ttNumber: case ttOctal: case ttHex: case ttRawId:
    case ttString: case ttTrue: case ttFalse: case ttNull:
      return true;
    default:
      return false;
  }
}

bool IsLiteral(TTokenType Token) { return Token == ttReal || IsLiteralButReal(Token); }

TType* LiteralType(TTokenType Token) {
  switch (Token) {
    case ttReal: return RealConstantType;
    case ttString: return StringConstantType;
    case ttTrue: case ttFalse: return BooleanConstantType;
    case ttNull: return NullType;
    default: return IntegerConstantType;
  }
}

struct TDepthGuard {
  TDepthGuard() { ++ExpressionDepth; }
  ~TDepthGuard() { --ExpressionDepth; }
  TDepthGuard(const TDepthGuard&) = delete;
  TDepthGuard& operator=(const TDepthGuard&) = delete;
};

// Consumes a bracketed group, counting "(" "[" against ")" "]"; stops early,
// without consuming it, at the end of the line or of the text.
void SkipGroup(TRangeInfo& Range) {
  int Balance = 0;
  do {
    switch (CurrentToken.Token) {
      case ttLine: case ttEnd: return;
      case ttParentOpen: case ttSquareOpen: ++Balance; break;
      case ttParentClose: case ttSquareClose: --Balance; break;
      default: break;
    }
    Next(Range);
  } while (Balance > 0);
}

// Consumes one factor without descending into it.
[[gnu::noinline]] void SkipFactor(TRangeInfo& Range) {
  while (CurrentToken.Token == ttNot || CurrentToken.Token == ttAdd ||
         CurrentToken.Token == ttSub)
    Next(Range);
  TTokenType Token = CurrentToken.Token;
  if (Token == ttParentOpen) {
    SkipGroup(Range);
  } else if (Token == ttIdentifier) {
    Next(Range);
    if (CurrentToken.Token == ttParentOpen || CurrentToken.Token == ttSquareOpen)
      SkipGroup(Range);
  } else if (Token == ttFunction) {
    Next(Range);
    if (CurrentToken.Token == ttIdentifier) Next(Range);
  } else if (IsLiteral(Token)) {
    Next(Range);
  } else {
    Expected(ttExpression);
  }
}

TType* ParseNot(TRangeInfo& Range) {
  TRangeInfo U;
  U.Create();
  Next();
  TType* Result = ParseFactor(U);
  if (Result && !IsBoolean(Result)) {
    ReportType(eiBoolean, U, Result);
    Result = nullptr;
  }
  Range.Expand(U);
  return Result;
}

TType* ParseSign(TRangeInfo& Range) {
  TRangeInfo U;
  U.Create();
  Next();
  TType* Result = CompitableArithmetic(ParseFactor(U), U);
  Range.Expand(U);
  return Result;
}

TType* ParseFunctionReference(TRangeInfo& Range) {
  TRangeInfo U;
  U.Create();
  Next();
  if (CurrentToken.Token == ttIdentifier && CodeHook && *CurrentToken.Stop == '.') {
    CodeHook(U);
  } else if (CurrentToken.Token == ttIdentifier) {
    U.Expand();
    TFunction* Function = CurrentScope->FindFunction(false);
    if (Function && (!Function->Header.Parameters.empty() || Function->Native)) {
      // The game cannot run a native as code.
      TErrorInfo* Error =
          TErrorInfo::Create(Function->Header.Parameters.empty() ? eiNativeAsCode : eiCodeParams, U);
      Error->CalledFunction = Function;
      Error->Report();
    }
    Next();
  } else {
    Expected(ttIdentifier);
  }
  Range.Expand(U);
  return CodeConstantType;
}

TType* ParseName(TRangeInfo& Range) {
  TIdentifier* Found = CurrentScope->Find(true);
  if (CurrentIndex) CurrentIndex->Used(CurrentToken, Found);
  if (!Found) {
    ReportWithText(eiUndeclaredIdentifier, CurrentToken);
    Next(Range);
    ParseFunctionParameters(Range, nullptr);
    return nullptr;
  }
  switch (Found->IdentifierType) {
    case itVariable:
      return ParseVariable(Range, static_cast<TVariable*>(Found));
    case itFunction: {
      TType* Result = ParseFunctionCall(Range, static_cast<TFunction*>(Found));
      // vJass: the members or the operator of the call's value.
      if ((CurrentToken.Token == ttDot || CurrentToken.Token == ttSquareOpen) && MemberHook) [[unlikely]]
        Result = MemberHook(Range, Result, false);
      return Result;
    }
    default:
      if (Found->IdentifierType == itType && TypeNameHook)
        return TypeNameHook(Range, static_cast<TType*>(Found));
      UnexpectedIdentifier(Found);
      Next(Range);
      ParseFunctionParameters(Range, nullptr);
      return nullptr;
  }
}

}  // namespace

void ParseRootExpression(TType* Target) {
  TRangeInfo R;
  R.Create();
  TType* Type = ParseExpressionAt(R);
  if (!CanConvertType(Type, Target)) ReportConvert(R, Type, Target);
}

// The operators after the first operand, of type Result, of an expression
// whose range is R. Out of line, so that the common expression without
// operators takes the short way through ParseExpression.
[[gnu::noinline]] static TType* ParseLogicChain(TRangeInfo& R, TType* Result) {
  if (Result && !IsBoolean(Result)) {
    ReportType(eiBoolean, R, Result);
    Result = nullptr;
  }
  do {
    Next(R);
    TType* Operand = ParseComparison(R);
    if (!Operand) {
      Result = nullptr;
    } else if (!IsBoolean(Operand)) {
      ReportType(eiBoolean, R, Operand);
      Result = nullptr;
    } else {
      Result = Operand;
    }
  } while (IsLogicOperator(CurrentToken.Token));
  return Result;
}

// Whether a value of type Right may be compared with one of type Left.
static bool Comparable(TType* Right, TType* Left) {
  TType* Base = TType::BaseType(Right);
  TType* LeftBase = TType::BaseType(Left);
  return CompitableBaseTypes(Base, LeftBase) || CompitableBaseTypes(LeftBase, Base) || Base == LeftBase;
}

// A boolean compared with null: the game runs it, but it is doubtful.
static bool BooleanWithNull(TType* Right, TType* Left) {
  TType* Base = TType::BaseType(Right);
  TType* LeftBase = TType::BaseType(Left);
  return (IsBoolean(Right) && LeftBase == NullType) || (Base == NullType && IsBoolean(Left));
}

// Comparisons chain from left to right, as the game reads them: "a == b !=
// c" compares the boolean that "a == b" gives with c. Left is the first
// operand's type; Chain spans the comparisons so far, R each right operand.
[[gnu::noinline]] static TType* ParseComparisonChain(TRangeInfo& R, TType* Left) {
  TRangeInfo Chain = R;
  do {
    const TTokenType Operator = CurrentToken.Token;
    const bool IsOrdering = IsOrderingOperator(Operator);
    if (Left && IsOrdering) CompitableArithmetic(Left, Chain);
    if (Operator == ttAssign) ReportHere(eiDoubleEquals);
    Next(R);
    R.Create();
    TType* Right = ParseArithmetic(R);
    if (Left && Right) {
      if (IsOrdering) CompitableArithmetic(Right, R);
      if (!Comparable(Right, Left) && !VJassTypesMeet(Right, Left) &&
          !(MixedStructsHook && MixedStructsHook(R, Right, Left))) {
        TErrorInfo* Error = TErrorInfo::Create(eiConvertType, R);
        Error->FromType = Right;
        Error->ToType = Left;
        if (!IsOrdering && BooleanWithNull(Right, Left))
          ReportWarning(Error);
        else
          Error->Report();
      }
    }
    Chain.Expand(R);
    Left = BooleanType;
  } while (IsComparisonOperator(CurrentToken.Token));
  return BooleanType;
}

static TType* ParseComparison(TRangeInfo& Range) {
  TRangeInfo R;
  R.Create();
  TType* Result = ParseArithmetic(R);
  if (IsComparisonOperator(CurrentToken.Token)) Result = ParseComparisonChain(R, Result);
  Range.Expand(R);
  return Result;
}

// The type of a product of Term and a factor of type Factor, as far as "%"
// cares: a real once a factor is, unknown once one is.
static TType* Product(TType* Term, TType* Factor) {
  if (!Factor) return nullptr;
  return IsReal(Factor) ? Factor : Term;
}

// Where a term of an arithmetic chain starts: its first operand's start.
struct TTermStart {
  const char* Start;
  uint32_t Line;
  const char* LineStart;
  TDocumentInfo* Document;
};

// Type, or integer for a type whose arithmetic is an integer's (a vJass struct).
static TType* AsNumber(TType* Type) {
  return ArithmeticHook && Type && !IsNumeric(BaseOf(Type)) && ArithmeticHook(Type) ? IntegerType : Type;
}

// "%" and its right operand, after a left operand of type Left that starts
// at LeftStart and ends with R; the type of the remainder, nullptr when an
// operand is unknown or not an integer.
[[gnu::noinline]] static TType* ParseRemainder(TRangeInfo& R, TType* Left, const TTermStart& LeftStart) {
  if (Left && !IsInteger(Left)) {
    TRangeInfo Range = R;
    if (LeftStart.Document == R.Document) {  // a range stays in one text
      Range.Start = LeftStart.Start;
      Range.Line = LeftStart.Line;
      Range.LineStart = LeftStart.LineStart;
    }
    ReportConvert(Range, Left, IntegerType);
  }
  Next(R);
  R.Create();
  TType* Right = AsNumber(ParseFactor(R));
  if (Right && !IsInteger(Right)) ReportConvert(R, Right, IntegerType);
  return Left && Right && IsInteger(Left) && IsInteger(Right) ? IntegerType : nullptr;
}

// "*" and "/" bind no tighter than "+" and "-": one chain, left to right.
// The chain keeps the type of its first operand, Result, unless a real
// widens it. R is re-created for each operand. "%" takes integers, and
// binds as "*" and "/" do: its left operand is the Term, the operand before
// it or the product that operand ends, which starts at TermStart.
[[gnu::noinline]] static TType* ParseArithmeticChain(TRangeInfo& R, TType* Result) {
  TTokenType Operator = CurrentToken.Token;
  bool IsAdd = Operator == ttAdd;
  TType* Term = Result;
  bool InProduct = false;  // whether TermStart holds the start of Term
  TTermStart TermStart;

  Result = AsNumber(Result);
  Term = Result;
  auto ValidateResult = [&](TType* Type) {
    if (!Type) return;
    Type = AsNumber(Type);
    if (!Result) {
      Result = Type;
      return;
    }
    TType* Base = TType::BaseType(Type);
    bool Allowed = IsNumeric(Base) || (IsAdd && (Base == StringConstantType || Base == StringType));
    if (!Allowed) {
      ReportType(eiArithmetic, R, Type);
      Result = nullptr;
      return;
    }
    TType* ResultBase = TType::BaseType(Result);
    if (CompitableBaseTypes(Base, ResultBase) || CompitableBaseTypes(ResultBase, Base)) return;
    if (ResultBase != Base) {
      if (VJassTypesMeet(Type, Result)) return;
      ReportConvert(R, Type, Result);
      return;
    }
    if (Base == RealType || Base == RealConstantType) Result = Type;
  };

  ValidateResult(Result);
  do {
    // A joined string followed by "-", "*", "/" or "%" restarts the chain.
    if (!IsAdd && TType::BaseType(Result) == StringType) Result = nullptr;
    if (IsAdd || Operator == ttSub) {
      InProduct = false;
      Next(R);
      R.Create();
      Term = AsNumber(ParseFactor(R));
      ValidateResult(Term);
    } else {
      if (!InProduct) {
        TermStart = {R.Start, R.Line, R.LineStart, R.Document};  // the operand before starts the product
        InProduct = true;
      }
      if (Operator == ttMod) [[unlikely]] {
        // A remainder that is not of integers silences the rest of the chain.
        Term = ParseRemainder(R, Term, TermStart);
        if (!Term) Result = nullptr;
      } else {
        Next(R);
        R.Create();
        TType* Operand = AsNumber(ParseFactor(R));
        ValidateResult(Operand);
        Term = Product(Term, Operand);
      }
    }
    Operator = CurrentToken.Token;
    IsAdd = Operator == ttAdd;
  } while (IsArithmeticOperator(CurrentToken.Token));
  return Result;
}

static TType* ParseArithmetic(TRangeInfo& Range) {
  TRangeInfo R;
  R.Create();
  TType* Result = ParseFactor(R);
  if (IsArithmeticOperator(CurrentToken.Token)) Result = ParseArithmeticChain(R, Result);
  Range.Expand(R);
  return Result;
}

// The operators after an expression's first operand, of type Result, whose
// range is A; Created is that range as it was made, before the operand. The
// chains nest as the precedence ladder does: arithmetic inside comparison
// inside logic, each with a range of its own made at the same start.
[[gnu::noinline]] static TType* ParseOperatorChains(const TRangeInfo& Created, TRangeInfo& A,
                                                     TType* Result) {
  if (IsArithmeticOperator(CurrentToken.Token)) Result = ParseArithmeticChain(A, Result);
  TRangeInfo C = Created;
  C.Expand(A);
  if (IsComparisonOperator(CurrentToken.Token)) Result = ParseComparisonChain(C, Result);
  A = Created;
  A.Expand(C);
  if (IsLogicOperator(CurrentToken.Token)) Result = ParseLogicChain(A, Result);
  return Result;
}

// An expression whose range R was just created at its first token; R ends
// at its end. Most expressions are a single operand and take the short way.
static TType* ParseExpressionAt(TRangeInfo& R) {
  const char* FirstStop = R.Stop;
  TType* Result = ParseFactor(R);
  if (IsOperator(CurrentToken.Token)) {
    TRangeInfo Created = R;
    Created.Stop = FirstStop;
    Result = ParseOperatorChains(Created, R, Result);
  }
  return Result;
}

TType* ParseExpression(TRangeInfo& Range) {
  // R is not re-created along the logic chain: a diagnostic about an operand
  // spans from the start of the whole expression.
  TRangeInfo R;
  R.Create();
  TType* Result = ParseExpressionAt(R);
  Range.Expand(R);
  return Result;
}

// A real literal. A "." alone scans as one; the game does not take it for one.
[[gnu::noinline]] static TType* ParseReal(TRangeInfo& Range) {
  if (CurrentToken.Stop - CurrentToken.Start == 1) ReportHere(eiLoneDot);
  Next(Range);
  return RealConstantType;
}

static TType* ParseFactor(TRangeInfo& Range) {
  // Every nesting level (parentheses, unary operators, indexes, arguments)
  // passes through here once; past the limit the factor is skipped flat.
  if (ExpressionDepth >= MaxNestingDepth) {
    ReportHere(eiNestingTooDeep);
    SkipFactor(Range);
    return nullptr;
  }
  TDepthGuard Guard;

  TTokenType Token = CurrentToken.Token;
  if (IsLiteralButReal(Token)) {
    Next(Range);
    return LiteralType(Token);
  }
  switch (Token) {
    case ttParentOpen: {
      Next(Range);
      TType* Result = ParseExpression(Range);
      if (CurrentToken.Token == ttParentClose)
        Next(Range);
      else
        Expected(ttParentClose);
      return Result;
    }
    case ttNot:
      return ParseNot(Range);
    case ttAdd: case ttSub:
      return ParseSign(Range);
    case ttFunction:
      return ParseFunctionReference(Range);
    case ttIdentifier:
      return ParseName(Range);
    case ttReal:
      return ParseReal(Range);
    default:
      // ".x": a member of the method's own instance.
      if (Token == ttDot && MemberHook) return MemberHook(Range, nullptr, true);
      if (TType* Type = nullptr; WordNameHook && Token >= FirstKeyword && WordNameHook(Range, Type)) return Type;
      Expected(ttExpression);
      return nullptr;
  }
}

// "[" index "]" after the name of Variable (nullptr: unknown) at NameToken,
// whose element is of type Element; returns the type read.
[[gnu::noinline]] static TType* ParseIndex(TRangeInfo& Range, const TTokenInfo& NameToken, TVariable* Variable,
                                           TType* Element) {
  Next(Range);
  if (Variable && !Variable->Has(vfArray)) [[unlikely]] {
    // vJass: a value indexed through its type's operator.
    if (IndexHook) return IndexHook(Range, NameToken, Element);
    ReportIdentifier(eiVariableNotArray, NameToken, Variable);
  }
  TRangeInfo Index;
  Index.Create();
  TType* IndexType = ParseExpressionAt(Index);
  if (IndexType != IntegerType && IndexType != IntegerConstantType && !CanConvertType(IndexType, IntegerType))
    ReportType(eiArrayIndex, Index, IndexType);
  Range.Expand(Index);
  if (CurrentToken.Token == ttSquareClose)
    Next(Range);
  else
    Expected(ttSquareClose);
  return Element;
}

TType* ParseVariable(TRangeInfo& Range, TVariable* Variable, bool Dots) {
  TTokenInfo NameToken = CurrentToken;
  if (Variable) {
    if (Variable == DeclaredVariable) {
      // vJass: a local's initial value sees the name the local hides.
      if (LocalShadowing && Variable->Has(vfLocal)) [[unlikely]]
        if (TIdentifier* Hidden = CurrentScope->FindAbove(); Hidden && Hidden->IdentifierType == itVariable)
          return ParseVariable(Range, static_cast<TVariable*>(Hidden), Dots);
      ReportIdentifier(eiUsedInDeclaration, CurrentToken, Variable);
    } else if (!Variable->Initialized) {
      if (Variable->Has(vfLocal))
        ReportIdentifier(eiUninitializedVariable, CurrentToken, Variable);
      // A global without a value stops the thread that sets the globals.
      else if (InGlobalInit)
        ReportIdentifier(eiGlobalNotSet, CurrentToken, Variable);
    }
  }
  Next(Range);
  TType* Result = Variable ? Variable->VariableType : nullptr;
  if (CurrentToken.Token == ttSquareOpen) {
    Result = ParseIndex(Range, NameToken, Variable, Result);
    // vJass: the members or the operator of the element.
    if (Dots && (CurrentToken.Token == ttDot || CurrentToken.Token == ttSquareOpen) && MemberHook)
      Result = MemberHook(Range, Result, false);
  } else if (Variable && Variable->Has(vfArray)) {
    ReportIdentifier(eiVariableArray, NameToken, Variable);
  } else if (Dots && CurrentToken.Token == ttDot && MemberHook) {
    // vJass: the members of the variable's value.
    Result = MemberHook(Range, Result, false);
  }
  return Result;
}

// A call of Function, which is not constant, in a constant function or
// initialiser. A constant global that a native initialises runs in the
// game: only a warning there.
[[gnu::noinline]] static void ReportNotConstant(TFunction* Function) {
  TErrorInfo* Error = TErrorInfo::Create(eiFunctionInConstant);
  Error->CalledFunction = Function;
  if (InGlobalInit && Function->Native)
    ReportWarning(Error);
  else
    Error->Report();
}

// Whether a global's initial value may not call Function.
[[gnu::noinline]] static bool FailsInGlobals(const TFunction* Function) {
  return !Function->Native || UnfitForGlobals(Function->NameHash, Function->Name);
}

// A call of Function at the current token in a global's initial value:
// of a user function, or of a native that fails there.
[[gnu::noinline]] static void ReportCallInGlobals(TFunction* Function) {
  ReportCalled(Function->Native ? eiNativeInGlobals : eiFunctionInGlobal, CurrentToken, Function);
}

// What is wrong with the Count arguments (-1: no list) of a call of
// Function (nullptr: unknown) at NameToken.
[[gnu::noinline]] static void ReportArguments(const TTokenInfo& NameToken, TFunction* Function, int32_t Count) {
  if (Count == -1) {
    TErrorInfo::Create(eiNoFunctionParams, NameToken)->Report();
  } else if (Function && size_t(Count) != Function->Header.Parameters.size()) {
    TErrorInfo* Error = TErrorInfo::Create(eiParameterCount, NameToken);
    Error->CalledFunction = Function;
    Error->ParameterCount = Count;
    Error->Report();
  } else {
    TErrorInfo* Error = TErrorInfo::Create(eiTooManyArguments, NameToken);
    Error->ParameterCount = Count;
    Error->Report();
  }
}

TType* ParseFunctionCall(TRangeInfo& Range, TFunction* Function) {
  TTokenInfo NameToken = CurrentToken;
  if (Function) {
    if (InGlobalInit && FailsInGlobals(Function))
      ReportCallInGlobals(Function);
    else if (InConstant && !Function->Constant)
      ReportNotConstant(Function);
    else if (InLocalInit && Function == CurrentFunction)
      ReportHere(eiRecursiveLocals);
  }
  // The parameter types are read only after the first argument is parsed:
  // start loading them now.
  if (Function) Prefetch(Function->Header.ParameterTypes.data());
  Next(Range);
  TType* Result = Function ? Function->Header.Returns : nullptr;
  int32_t Count = ParseFunctionParameters(Range, Function);
  // One comparison for no list (-1) and for too many arguments.
  if (uint32_t(Count) > uint32_t(MaxArguments) || (Function && size_t(Count) != Function->Header.Parameters.size())) {
    // vJass: a member of the function where its list would be, or an operator.
    if (CallHook && CallHook(Range, Function, Count, Result)) return Result;
    ReportArguments(NameToken, Function, Count);
  }
  return Result;
}

// Returns the number of arguments, or -1 when no "(" follows. Arguments
// beyond the declared parameters are parsed and counted, not checked.
static int32_t ParseFunctionParameters(TRangeInfo& Range, TFunction* Function) {
  if (CurrentToken.Token != ttParentOpen) return -1;
  Next(Range);
  int32_t Count = 0;
  if (CurrentToken.Token != ttParentClose) {
    TType* const* ParameterTypes = nullptr;
    size_t Declared = 0;
    if (Function) {
      ParameterTypes = Function->Header.ParameterTypes.data();
      Declared = Function->Header.ParameterTypes.size();
    }
    TRangeInfo Argument;
    for (;;) {
      Argument.Create();
      TType* Type = ParseExpressionAt(Argument);
      TType* ParameterType = size_t(Count) < Declared ? ParameterTypes[Count] : nullptr;
      if (!CanConvertType(Type, ParameterType)) ReportConvert(Argument, Type, ParameterType);
      ++Count;
      if (!Accept(ttComma)) break;
    }
    Range.Expand(Argument);
  }
  if (CurrentToken.Token == ttParentClose)
    Next(Range);
  else
    Expected(ttParentClose);
  return Count;
}

}  // namespace torvane
