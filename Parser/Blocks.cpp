#include "Blocks.h"

#include "Documents.h"
#include "Expressions.h"
#include "Statements.h"

namespace torvane {

TScope* CurrentScope = nullptr;
TScope* GlobalScope = nullptr;
TFunction* CurrentFunction = nullptr;

void MatchLineEnd() {
  if (CurrentToken.Token == ttEnd) return;
  Match(ttLine);
  while (CurrentToken.Token == ttLine) Next();
}

// ["constant"] type-name ["array"] name ["=" expression] line-end
static void ParseGlobal() {
  bool IsConstant = Accept(ttConstant);
  InConstant = IsConstant;

  TType* VarType = CurrentScope->FindType(true);

  bool IsArray = Accept(ttArray);

  TTokenInfo NameToken;
  if (IsArray || IsConstant) NameToken = CurrentToken;

  if (IsArray && TType::BaseType(VarType) == CodeType)
    TErrorInfo::Create(eiCodeArray, NameToken)->Report();

  TVariable* Variable = CurrentScope->DeclareVariable();
  Variable->VariableType = VarType;
  if (IsArray) Variable->Include(vfArray);
  if (IsConstant) Variable->Include(vfConstant);

  if (Accept(ttAssign)) {
    if (IsArray)
      ReportIdentifier(eiArrayInitiation, NameToken, Variable);
    DeclaredVariable = Variable;
    InGlobalInit = true;
    ParseRootExpression(VarType);
    InGlobalInit = false;
    DeclaredVariable = nullptr;
  } else if (IsConstant) {
    ReportWithText(eiConstantNeedInit, NameToken);
  }

  InConstant = false;
  MatchLineEnd();
}

void ParseGlobals() {
  Match(ttGlobals);
  MatchLineEnd();
  for (;;) {
    if (ChildrenLeft) HandOverChildren(nullptr);
    switch (CurrentToken.Token) {
      case ttIdentifier:
      case ttConstant:
        ParseGlobal();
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
  Match(ttType);
  TType* Type = CurrentScope->DeclareType();
  Match(ttExtends);
  Type->Extend(CurrentScope->FindType(true));
  MatchLineEnd();
}

// "takes" ("nothing" | type name {"," type name}) "returns" ("nothing" | type)
static void ParseHeader(TFunctionHeader& Header) {
  Match(ttTakes);
  if (!Accept(ttNothing)) {
    do {
      // One slot per pass, even when the type or the name is missing.
      Header.Parameters.push_back(nullptr);
      TType* ParameterType = CurrentScope->FindType(true);
      TVariable* Parameter = CurrentScope->DeclareVariable();
      Header.Parameters.back() = Parameter;
      Parameter->VariableType = ParameterType;
      Parameter->Initialized = true;
      Parameter->Flags = FlagOf(vfParameter);
    } while (Accept(ttComma));
  }
  Match(ttReturns);
  Header.Returns = Accept(ttNothing) ? NothingType : CurrentScope->FindType(true);
}

static void ParseFunction() {
  bool IsConstant = Accept(ttConstant);
  InConstant = IsConstant;

  bool IsNative = Accept(ttNative);
  if (!IsNative) Match(ttFunction);

  TFunction* Function = CurrentScope->DeclareFunction();
  Function->Native = IsNative;
  Function->Constant = IsConstant;

  CurrentFunction = Function;
  TScope* OuterScope = CurrentScope;
  CurrentScope = Function->Scope;

  ParseHeader(Function->Header);

  if (!IsNative) {
    ParseFunctionBody(Function->Header.Returns);
    Match(ttEndFunction);
  }

  InConstant = false;
  CurrentScope = OuterScope;
  CurrentFunction = nullptr;
  MatchLineEnd();
}

TDocumentInfo* CheckText(TDocument* Scope, const char* Text) {
  TDocumentInfo* Root = Parse(Text);
  Scope->Info = Root;
  ParseDocument(Scope);
  Scope->Info = nullptr;
  return Root;
}

const char* CheckedEnd() { return CurrentToken.Token == ttEnd ? CurrentToken.Start : nullptr; }

void ParseDocument(TDocument* Document) {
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
