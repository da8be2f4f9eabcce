#include "Blocks.h"

#include "Documents.h"
#include "Expressions.h"
#include "Index.h"
#include "Statements.h"

namespace torvane {

TORVANE_CHECK_LOCAL TScope* CurrentScope = nullptr;
TORVANE_CHECK_LOCAL TScope* GlobalScope = nullptr;
TORVANE_CHECK_LOCAL TFunction* CurrentFunction = nullptr;
TORVANE_CHECK_LOCAL TFunctionTaker* FunctionTaker = nullptr;
// Whether the text being checked has declared a function: the game takes no
// native after one.
TORVANE_CHECK_LOCAL bool FunctionDeclared = false;

void MatchLineEnd() {
  if (CurrentToken.Token == ttEnd) return;
  Match(ttLine);
  while (CurrentToken.Token == ttLine) Next();
}

TORVANE_CHECK_LOCAL TArraySizeHook ArraySizeHook = nullptr;
TORVANE_CHECK_LOCAL TType* KeyType = nullptr;

TVariable* ParseGlobal(TScope* Into) {
  if (CurrentIndex) CurrentIndex->StartDeclaration();
  bool IsConstant = Accept(ttConstant);
  InConstant = IsConstant;

  TType* VarType = CurrentScope->FindType(true);

  bool IsArray = Accept(ttArray);

  TTokenInfo NameToken;
  if (IsArray || IsConstant) NameToken = CurrentToken;

  if (IsArray && TType::BaseType(VarType) == CodeType)
    TErrorInfo::Create(eiCodeArray, NameToken)->Report();

  TVariable* Variable = Into->DeclareVariable();
  Variable->VariableType = VarType;
  if (IsArray) Variable->Include(vfArray);
  if (IsConstant) Variable->Include(vfConstant);
  // Whether the global has a value when the globals are set: an array's
  // elements have one.
  Variable->Initialized = IsArray || CurrentToken.Token == ttAssign;
  if (IsArray && CurrentToken.Token == ttSquareOpen && ArraySizeHook) ArraySizeHook();

  if (Accept(ttAssign)) {
    if (IsArray)
      ReportIdentifier(eiArrayInitiation, NameToken, Variable);
    DeclaredVariable = Variable;
    InGlobalInit = true;
    ParseRootExpression(VarType);
    InGlobalInit = false;
    DeclaredVariable = nullptr;
  } else if (IsConstant && !(KeyType && VarType == KeyType)) {
    ReportWithText(eiConstantNeedInit, NameToken);
  }

  InConstant = false;
  if (CurrentIndex) CurrentIndex->EndDeclaration(Variable);
  MatchLineEnd();
  return Variable;
}

void ParseGlobals() {
  Match(ttGlobals);
  MatchLineEnd();
  for (;;) {
    if (ChildrenLeft) HandOverChildren(nullptr);
    switch (CurrentToken.Token) {
      case ttIdentifier:
      case ttConstant:
        ParseGlobal(CurrentScope);
        continue;
      case ttLine:
        Next();
        continue;
      case ttEndGlobals:
      case ttEnd:
        break;
      default:
        Unexpected(true);
        continue;
    }
    break;
  }
  Match(ttEndGlobals);
}

void ParseType() {
  if (CurrentIndex) CurrentIndex->StartDeclaration();
  Match(ttType);
  TType* Type = CurrentScope->DeclareType();
  Match(ttExtends);
  Type->Extend(CurrentScope->FindType(true));
  if (CurrentIndex) CurrentIndex->EndDeclaration(Type);
  MatchLineEnd();
}

// "takes" ("nothing" | type name {"," type name}) "returns" ("nothing" | type)
void ParseHeader(TFunctionHeader& Header) {
  Match(ttTakes);
  if (!Accept(ttNothing)) {
    do {
      // One slot per pass, even when the type or the name is missing.
      Header.Parameters.push_back(nullptr);
      if (CurrentIndex) CurrentIndex->StartDeclaration();
      TType* ParameterType = CurrentScope->FindType(true);
      TVariable* Parameter = CurrentScope->DeclareVariable();
      Header.Parameters.back() = Parameter;
      Parameter->VariableType = ParameterType;
      Parameter->Initialized = true;
      Parameter->Flags = FlagOf(vfParameter);
      if (CurrentIndex) CurrentIndex->EndDeclaration(Parameter);
    } while (Accept(ttComma));
    // One allocation of the final size: the standard files declare
    // thousands of functions.
    Header.ParameterTypes.reserve(Header.Parameters.size());
    for (TVariable* Parameter : Header.Parameters)
      Header.ParameterTypes.push_back(Parameter->VariableType);
  }
  Match(ttReturns);
  Header.Returns = Accept(ttNothing) ? NothingType : CurrentScope->FindType(true);
}

// The words before a function's name and the name: the function, declared
// in Into.
static TFunction* ParseFunctionStart(TScope* Into) {
  bool IsConstant = Accept(ttConstant);
  InConstant = IsConstant;

  if (CurrentToken.Token == ttNative && FunctionDeclared) ReportHere(eiNativeAfterFunction);
  bool IsNative = Accept(ttNative);
  if (!IsNative) {
    Match(ttFunction);
    FunctionDeclared = true;
  }

  TFunction* Function = Into->DeclareFunction();
  Function->Native = IsNative;
  Function->Constant = IsConstant;
  return Function;
}

TFunction* ParseFunctionHeading(TScope* Into) {
  TFunction* Function = ParseFunctionStart(Into);
  ParseHeading(Function);
  return Function;
}

void ParseHeading(TFunction* Function) {
  CurrentFunction = Function;
  CurrentScope = Function->Scope;
  ParseHeader(Function->Header);
  if (CurrentIndex) CurrentIndex->EndHeader(Function);
}

void ParseFunctionEnd() {
  if (CurrentIndex) CurrentIndex->EndBody();
  Match(ttEndFunction);
}

void LeaveFunction(TScope* Outer) {
  InConstant = false;
  CurrentScope = Outer;
  CurrentFunction = nullptr;
  if (CurrentIndex) CurrentIndex->EndFunction();
  MatchLineEnd();
}

static void ParseFunction() {
  if (CurrentIndex) CurrentIndex->StartFunction();
  TScope* OuterScope = CurrentScope;
  TFunction* Function = ParseFunctionStart(CurrentScope);
  CurrentFunction = Function;
  CurrentScope = Function->Scope;
  // A function another thread checks is passed over from its name to its end.
  if (Function->Native || !FunctionTaker || !FunctionTaker->Take(Function)) {
    ParseHeading(Function);
    if (!Function->Native) {
      ParseFunctionBody(Function->Header.Returns);
      if (CurrentIndex) CurrentIndex->EndBody();
    }
  }
  if (!Function->Native) Match(ttEndFunction);
  LeaveFunction(OuterScope);
}

// A check starts as if none had run before it on its thread: one cut short
// by an exception leaves the marks of the construct it was in.
static void BeginCheck() {
  CurrentFunction = nullptr;
  InConstant = InGlobalInit = InLocalInit = false;
  DeclaredVariable = nullptr;
}

TDocumentInfo* CheckText(TDocument* Scope, const char* Text) {
  BeginCheck();
  TDocumentInfo* Root = Parse(Text);
  if (CurrentIndex) CurrentIndex->OpenText(Root);
  Scope->Info = Root;
  ParseDocument(Scope);
  Scope->Info = nullptr;
  if (CurrentIndex) CurrentIndex->CloseText();
  return Root;
}

// Frees the function's locals, named or parked; its parameters stay.
static void ForgetLocals(TScope* Scope) {
  auto IsParameter = [](const TIdentifier* Identifier) {
    return Identifier->IdentifierType == itVariable &&
           static_cast<const TVariable*>(Identifier)->Has(vfParameter);
  };
  TIdentifier* LastParameter = nullptr;
  for (TIdentifier* Entry = Scope->FFirst; Entry && IsParameter(Entry); Entry = Entry->Next)
    LastParameter = Entry;
  FreeIdentifierList(Scope->Detach(LastParameter));
  // Parked locals lie before the parked parameters, which the header parked first.
  while (Scope->FIncomplete && !IsParameter(Scope->FIncomplete)) {
    TIdentifier* Next = Scope->FIncomplete->Next;
    Scope->FIncomplete->Free();
    Scope->FIncomplete = Next;
  }
}

TDocumentInfo* CheckFunctionBody(TDocument* Scope, TFunction* Function, const char* Text,
                                 uint32_t Start, uint32_t Stop, uint32_t Line) {
  BeginCheck();
  // What the text declared after the function comes back, and the root is
  // freed, also when the check is cut short by an exception.
  struct TBodyCheck {
    TDocument* Scope;
    TIdentifier* Later;
    TDocumentInfo* Root = nullptr;
    ~TBodyCheck() {
      Scope->Info = nullptr;
      Scope->Attach(Later);
      if (Root) Root->Free();
    }
  } Check{Scope, Scope->Detach(Function)};
  ForgetLocals(Function->Scope);

  auto* Root = Check.Root = new TDocumentInfo;
  Root->Name = "Test";
  Root->Input = Text;
  CurrentDocumentInfo = Root;
  Cursor = Text + Start;
  const char* LineStart = Cursor;
  while (LineStart > Text && LineStart[-1] != '\n' && LineStart[-1] != '\r') --LineStart;
  CurrentToken.Token = ttNone;
  CurrentToken.Document = Root;
  CurrentToken.Line = Line;
  CurrentToken.LineStart = LineStart;
  if (CurrentIndex) CurrentIndex->OpenText(Root);
  Next();

  Scope->Info = Root;
  GlobalScope = Scope;
  CurrentScope = Function->Scope;
  CurrentFunction = Function;
  InConstant = Function->Constant;
  ParseFunctionBody(Function->Header.Returns);
  const bool Whole = CurrentToken.Token == ttEndFunction && CurrentToken.Document == Root &&
                     CurrentToken.Start == Text + Stop;
  InConstant = false;
  CurrentFunction = nullptr;
  CurrentScope = nullptr;
  GlobalScope = nullptr;
  if (CurrentIndex) CurrentIndex->CloseText();
  if (Whole) Check.Root = nullptr;
  return Whole ? Root : nullptr;
}

const char* CheckedEnd() { return CurrentToken.Token == ttEnd ? CurrentToken.Start : nullptr; }

void ParseDocument(TDocument* Document) {
  FunctionDeclared = false;
  GlobalScope = Document;
  Document->Parent = nullptr;
  CurrentScope = GlobalScope;
  for (;;) {
    if (ChildrenLeft) HandOverChildren(nullptr);
    switch (CurrentToken.Token) {
      case ttLine:
        Next();
        break;
      case ttGlobals:
        if (FunctionTaker) FunctionTaker->BeforeGlobals();
        ParseGlobals();
        break;
      case ttFunction:
      case ttConstant:
      case ttNative:
        ParseFunction();
        break;
      case ttType:
        ParseType();
        break;
      case ttEnd:
        Document->Info->GenerateChildErrors();
        CurrentScope = nullptr;
        GlobalScope = nullptr;
        return;
      default:
        Unexpected(true);
        break;
    }
  }
}

}  // namespace torvane
