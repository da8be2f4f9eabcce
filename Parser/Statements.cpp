#include "Statements.h"

#include "Blocks.h"
#include "Documents.h"
#include "Expressions.h"
#include "Index.h"
#include "TypesUtils.h"

namespace torvane {

TORVANE_CHECK_LOCAL int BlockDepth = 0;

namespace {

// What the statements of the function body being parsed know about it.
struct TFunctionBody {
  int32_t LoopDepth = 0;        // "loop" blocks around the current statement
  bool LocalsClosed = false;    // a statement other than a local has begun
  bool ReturnMissing = true;    // no "return" seen yet, at any depth
  // The statements parsed last, of the block being parsed, cannot be left
  // by reaching their end: they end with a return, on every path. Each
  // statement sets it; a blank line or a stray token leaves it.
  bool EndsWithReturn = false;
  bool ExitSeen = false;        // an "exitwhen" of the innermost loop
  TErrorInfo* LastReturnError = nullptr;  // the previous return's conversion error
};

TORVANE_CHECK_LOCAL TFunctionBody Body;

}  // namespace

TORVANE_CHECK_LOCAL TStatementHook BodyEndHook = nullptr;
TORVANE_CHECK_LOCAL TStatementHook StatementHook = nullptr;
TORVANE_CHECK_LOCAL bool DebugLinesKept = false;
TORVANE_CHECK_LOCAL TMemberStatementHook MemberStatementHook = nullptr;
TORVANE_CHECK_LOCAL TElementSetHook ElementSetHook = nullptr;

bool EndsFunctionBody(TTokenType Token) {
  return Token == ttEnd || Token == ttGlobals || Token == ttFunction ||
         Token == ttEndFunction || Token == ttNative ||
         (Token == ttIdentifier && BodyEndHook && BodyEndHook());
}

bool EndsIfBranch(TTokenType Token) {
  return EndsFunctionBody(Token) || Token == ttEndIf || Token == ttElse || Token == ttElseIf;
}

// A condition of "if", "elseif" or "exitwhen": an expression that must be boolean.
static void ParseCondition() { ParseRootExpression(BooleanType); }

// ["constant"] ["local"] type ["array"] name ["=" expression] line-end.
// Type is the already resolved type name at the current token, or nullptr.
static void ParseLocal(TType* Type) {
  Body.EndsWithReturn = false;
  if (CurrentIndex) CurrentIndex->StartDeclaration();
  if (CurrentToken.Token == ttConstant) {
    ReportHere(eiConstantLocal);
    Next();
  }
  if (Body.LocalsClosed) ReportHere(eiLostLocal);
  Match(ttLocal);

  TType* LocalType;
  if (Type) {
    Next();
    LocalType = Type;
  } else {
    LocalType = CurrentScope->FindType(true);
  }

  bool IsArray = Accept(ttArray);

  TTokenInfo NameToken;
  if (IsArray) NameToken = CurrentToken;
  if (IsArray && TType::BaseType(LocalType) == CodeType)
    TErrorInfo::Create(eiCodeArray, NameToken)->Report();

  TVariable* Variable = CurrentScope->DeclareVariable();
  Variable->VariableType = LocalType;
  Variable->Flags = FlagOf(vfLocal);
  if (IsArray) {
    Variable->Include(vfArray);
    Variable->Initialized = true;
  }

  if (Accept(ttAssign)) {
    if (IsArray)
      ReportIdentifier(eiArrayInitiation, NameToken, Variable);
    Variable->Initialized = true;
    InLocalInit = true;
    DeclaredVariable = Variable;
    ParseRootExpression(LocalType);
    DeclaredVariable = nullptr;
    InLocalInit = false;
  }
  if (CurrentIndex) CurrentIndex->EndDeclaration(Variable);
  MatchLineEnd();
}

// ["set"] name ["[" expression "]"] "=" expression line-end.
static void ParseSet(TVariable* Variable) {
  Body.EndsWithReturn = false;
  Match(ttSet);
  if (!Variable && MemberStatementHook && MemberStatementHook(true)) return;

  TTokenInfo NameToken = CurrentToken;
  if (Variable)
    Next();
  else
    Variable = CurrentScope->FindVariable(true);

  if (Variable && InConstant && !Variable->Has(vfLocal) && !Variable->Has(vfParameter))
    ReportIdentifier(eiVariableAssignmentInConstant, NameToken, Variable);

  if (Accept(ttSquareOpen)) {
    if (Variable && !Variable->Has(vfArray)) {
      // vJass: an element set through the type's operator []=.
      if (ElementSetHook) [[unlikely]] return ElementSetHook(NameToken, Variable->VariableType, true);
      ReportIdentifier(eiVariableNotArray, NameToken, Variable);
    }
    ParseRootExpression(IntegerType);
    Match(ttSquareClose);
    // vJass: a member or the operator of the element.
    if ((CurrentToken.Token == ttDot || CurrentToken.Token == ttSquareOpen) && ElementSetHook) [[unlikely]]
      return ElementSetHook(NameToken, Variable ? Variable->VariableType : nullptr, false);
  } else if (Variable && Variable->Has(vfArray)) {
    ReportIdentifier(eiVariableArray, NameToken, Variable);
  }

  Match(ttAssign);

  ParseRootExpression(Variable ? Variable->VariableType : nullptr);
  // A global keeps what it had when the globals were set; a standard text's,
  // which the checks after it share, is never written.
  if (Variable && Variable->Has(vfLocal)) Variable->Initialized = true;
  MatchLineEnd();
}

// ["call"] name "(" arguments ")" line-end.
static void ParseCall(TFunction* Function) {
  Body.EndsWithReturn = false;
  Match(ttCall);
  if (!Function && MemberStatementHook && MemberStatementHook(false)) return;
  if (!Function) Function = CurrentScope->FindFunction(false);
  TRangeInfo Scratch;
  Scratch.Create();
  ParseFunctionCall(Scratch, Function);
  MatchLineEnd();
}

// "return" [expression] line-end. A return of the wrong type followed by
// another return is the old return bug, which the game no longer lets
// through: the later return turns the conversion error of the one before
// into an eiReturnBug.
static void ParseReturn() {
  TTokenInfo ReturnToken = CurrentToken;
  if (Body.LastReturnError) {
    Body.LastReturnError->ErrorType = eiReturnBug;
    Body.LastReturnError = nullptr;
  }
  Body.ReturnMissing = false;
  Body.EndsWithReturn = true;
  // "returns" where a statement starts is taken for a misspelt "return": it
  // is reported, and the statement goes on as a return.
  if (!Accept(ttReturn)) Expected(ttReturn, true);

  TType* Returns = CurrentFunction->Header.Returns;
  if (CurrentToken.Token == ttLine) {
    if (Returns != NothingType) ReportWrongReturn(ReturnToken, CurrentFunction);
  } else if (Returns == NothingType) {
    ReportWrongReturn(ReturnToken, CurrentFunction);
    ParseRootExpression(nullptr);
  } else {
    TRangeInfo Range;
    Range.Create();
    TType* ValueType = ParseExpression(Range);
    TType* ReturnsBase = TType::BaseType(Returns);
    if (ValueType == NullType && (ReturnsBase == IntegerType || ReturnsBase == CodeType)) {
      // Null converts to an integer and to code elsewhere, but the game
      // refuses to return it as one.
      TErrorInfo* Error = TErrorInfo::Create(eiReturnNull, Range);
      Error->CalledFunction = CurrentFunction;
      Error->ToType = Returns;
      Error->Report();
    } else if (!CanConvertType(ValueType, Returns) &&
               !(MixedStructsHook && MixedStructsHook(Range, ValueType, Returns))) {
      TErrorInfo* Error = TErrorInfo::Create(eiConvertType, Range);
      Error->FromType = ValueType;
      Error->ToType = Returns;
      if (Error->Report()) Body.LastReturnError = Error;
    }
  }
  MatchLineEnd();
}

// Counts the block it is in; refuses to enter one beyond MaxNestingDepth.
struct TBlockGuard {
  bool Entered;
  TBlockGuard() : Entered(BlockDepth < MaxNestingDepth) {
    if (Entered) ++BlockDepth;
  }
  ~TBlockGuard() {
    if (Entered) --BlockDepth;
  }
};

// Skips a block nested too deeply without recursion: the opening keyword at
// the current token, everything up to its matching end keyword, and the line
// end after it. Only Open and Close are counted. Stops, without consuming,
// at a token that ends a function body.
static void SkipBlock(TTokenType Open, TTokenType Close) {
  ReportHere(eiNestingTooDeep);
  // What the block holds is not known: no missing return is reported for it.
  Body.EndsWithReturn = true;
  int Depth = 0;
  while (!EndsFunctionBody(CurrentToken.Token)) {
    if (ChildrenLeft) HandOverChildren(Body.LastReturnError);
    TTokenType Token = CurrentToken.Token;
    Next();
    if (Token == Open) {
      ++Depth;
    } else if (Token == Close && --Depth == 0) {
      MatchLineEnd();
      return;
    }
  }
}

// "if" condition "then" line-end statements {"elseif" ...} ["else" ...] "endif" line-end.
static void ParseIf() {
  TBlockGuard Guard;
  if (!Guard.Entered) return SkipBlock(ttIf, ttEndIf);

  Match(ttIf);
  ParseCondition();
  Match(ttThen);
  MatchLineEnd();
  // Every branch ends with a return, and there is an "else": the "if"
  // cannot be left by reaching "endif".
  bool AllReturn = true;
  const auto ParseBranch = [&AllReturn] {
    Body.EndsWithReturn = false;
    while (!EndsIfBranch(CurrentToken.Token)) ParseStatement();
    AllReturn = AllReturn && Body.EndsWithReturn;
  };
  ParseBranch();

  bool ElseSeen = false;
  while (CurrentToken.Token == ttElseIf || CurrentToken.Token == ttElse) {
    if (CurrentToken.Token == ttElseIf) {
      if (ElseSeen) Unexpected(false);
      Next();
      ParseCondition();
      Match(ttThen);
    } else {
      if (ElseSeen) Unexpected(false);
      ElseSeen = true;
      Next();
    }
    MatchLineEnd();
    ParseBranch();
  }
  Body.EndsWithReturn = ElseSeen && AllReturn;
  Match(ttEndIf);
  MatchLineEnd();
}

// "loop" line-end statements "endloop" line-end.
static void ParseLoop() {
  TBlockGuard Guard;
  if (!Guard.Entered) return SkipBlock(ttLoop, ttEndLoop);

  Match(ttLoop);
  MatchLineEnd();
  ++Body.LoopDepth;
  const bool OuterExitSeen = Body.ExitSeen;
  Body.ExitSeen = false;
  while (!EndsFunctionBody(CurrentToken.Token) && CurrentToken.Token != ttEndLoop) ParseStatement();
  // A loop that no "exitwhen" leaves is never left but by a return.
  Body.EndsWithReturn = !Body.ExitSeen;
  Body.ExitSeen = OuterExitSeen;
  --Body.LoopDepth;
  Match(ttEndLoop);
  MatchLineEnd();
}

// "exitwhen" condition line-end.
static void ParseExitWhen() {
  if (Body.LoopDepth <= 0) ReportHere(eiExitWhen);
  Body.ExitSeen = true;
  Body.EndsWithReturn = false;
  Match(ttExitwhen);
  ParseCondition();
  MatchLineEnd();
}

// A statement that begins with a name: a local without "local", an assignment
// without "set", or a call without "call".
// LocalsWereClosed: whether locals were closed before the statement.
static void ParseIdentifier(bool LocalsWereClosed) {
  TIdentifier* Found = CurrentScope->Find(true);
  if (!Found && StatementHook) {
    // A vJass statement closes the locals if it says so; one it knows
    // ("static if") names nothing.
    Body.LocalsClosed = LocalsWereClosed;
    if (StatementHook()) return;
    Body.LocalsClosed = true;
  }
  if (CurrentIndex) CurrentIndex->Used(CurrentToken, Found);
  if (!Found) return Unexpected(true);
  switch (Found->IdentifierType) {
    case itType:
      ParseLocal(static_cast<TType*>(Found));
      break;
    case itVariable:
      ParseSet(static_cast<TVariable*>(Found));
      break;
    case itFunction:
      ParseCall(static_cast<TFunction*>(Found));
      break;
    default:
      UnexpectedIdentifier(Found, true);
      break;
  }
}

// The statements that may follow "debug"; false when the current token starts none.
static bool ParseDebuggable() {
  switch (CurrentToken.Token) {
    case ttSet:
      ParseSet(nullptr);
      return true;
    case ttCall:
      ParseCall(nullptr);
      return true;
    case ttIf:
      ParseIf();
      return true;
    case ttLoop:
      ParseLoop();
      return true;
    default:
      return false;
  }
}

static void ParseDebug() {
  TTokenInfo DebugToken = CurrentToken;
  Next();
  // The debug build keeps the line: what follows the word is checked as it is.
  if (DebugLinesKept) return;
  if (ParseDebuggable()) return;
  TErrorInfo* Error = TErrorInfo::Create(eiUnexpectedToken, DebugToken);
  Error->UnexpectedToken = ttDebug;
  Error->Report();
}

void ParseStatement() {
  if (ChildrenLeft) HandOverChildren(Body.LastReturnError);
  // A statement other than a local closes the locals; a name does too, even
  // one that turns out to start a local without "local".
  switch (CurrentToken.Token) {
    case ttLine:
      Next();
      break;
    case ttIdentifier: {
      const bool LocalsWereClosed = Body.LocalsClosed;
      Body.LocalsClosed = true;
      ParseIdentifier(LocalsWereClosed);
      break;
    }
    case ttSet:
      Body.LocalsClosed = true;
      ParseSet(nullptr);
      break;
    case ttCall:
      Body.LocalsClosed = true;
      ParseCall(nullptr);
      break;
    case ttReturn:
    case ttReturns:
      Body.LocalsClosed = true;
      ParseReturn();
      break;
    case ttIf:
      Body.LocalsClosed = true;
      ParseIf();
      break;
    case ttLoop:
      Body.LocalsClosed = true;
      ParseLoop();
      break;
    case ttExitwhen:
      Body.LocalsClosed = true;
      ParseExitWhen();
      break;
    case ttDebug:
      if (!DebugLinesKept) Body.LocalsClosed = true;
      ParseDebug();
      break;
    case ttLocal:
    case ttConstant:
      ParseLocal(nullptr);
      break;
    default:
      Unexpected(true);
      break;
  }
}

void CloseLocals() { Body.LocalsClosed = true; }

void ParseFunctionBody(TType* Returns) {
  Body = TFunctionBody();
  while (!EndsFunctionBody(CurrentToken.Token)) ParseStatement();
  if (!Returns || Returns == NothingType) return;
  if (Body.ReturnMissing)
    Match(ttReturn);
  else if (!Body.EndsWithReturn)
    ReportCalled(eiMissingReturn, CurrentToken, CurrentFunction);
}

}  // namespace torvane
