#include "Scanner.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <iterator>
#include <stdexcept>
#include <vector>

#include "Documents.h"
#include "ScannerHandlers.h"
#include "ScannerKeywordsJumpTable.h"
#include "Scopes.h"
#include "VJassScanner.h"
#include "WordScan.h"

namespace torvane {

static bool CommentProc();

TORVANE_CHECK_LOCAL TTokenInfo CurrentToken;
TORVANE_CHECK_LOCAL const char* Cursor = nullptr;
TORVANE_CHECK_LOCAL TDocumentInfo* CurrentDocumentInfo = nullptr;
namespace {

constexpr std::array<TCharHandler, 256> MakeCharHandlers() {
  std::array<TCharHandler, 256> Handlers{};
  for (TCharHandler& Handler : Handlers) Handler = UnknownProc;
  for (int C = 1; C <= 32; ++C) Handlers[C] = WhiteProc;
  Handlers[0] = NullProc;
  Handlers['\n'] = LineFeedProc;
  Handlers['\r'] = CarrigeReturnProc;
  for (int C = 'A'; C <= 'Z'; ++C) Handlers[C] = IdentifierProc;
  for (int C = 'a'; C <= 'z'; ++C) Handlers[C] = IdentifierProc;
  Handlers['_'] = IdentifierProc;
  for (int C = '1'; C <= '9'; ++C) Handlers[C] = NumProc;
  Handlers['0'] = ZeroProc;
  Handlers['.'] = RealProc;
  Handlers['$'] = HexProc;
  Handlers['"'] = StringProc;
  Handlers['\''] = RawIdProc;
  Handlers['/'] = CommentProc;
  Handlers['='] = EqualProc;
  Handlers['!'] = ExclamationProc;
  Handlers['<'] = LessProc;
  Handlers['>'] = GreaterProc;
  Handlers[','] = CommaProc;
  Handlers['('] = ParentOpenProc;
  Handlers[')'] = ParentCloseProc;
  Handlers['['] = SquareOpenProc;
  Handlers[']'] = SquareCloseProc;
  Handlers['+'] = AddProc;
  Handlers['-'] = SubProc;
  Handlers['*'] = MulProc;
  Handlers['%'] = ModProc;
  return Handlers;
}

}  // namespace

constinit const std::array<TCharHandler, 256> CharHandlers = MakeCharHandlers();

// ---- Text helpers ----------------------------------------------------------

uint32_t GetLength(const char* Start, const char* Stop) {
  if (Stop < Start) throw std::overflow_error("negative text length");
  return uint32_t(Stop - Start);
}

int64_t Distance(const char* From, const char* To) {
  return int64_t(reinterpret_cast<intptr_t>(To) - reinterpret_cast<intptr_t>(From));
}

uint32_t TTokenInfo::Length() const { return GetLength(Start, Stop); }
uint32_t TRangeInfo::Length() const { return GetLength(Start, Stop); }

char* StrNew(const char* Start, const char* Stop) {
  uint32_t Length = GetLength(Start, Stop);
  char* Copy = new char[Length + 1];
  std::memcpy(Copy, Start, Length);
  Copy[Length] = '\0';
  return Copy;
}

char* TTokenInfo::StrNew() const { return torvane::StrNew(Start, Stop); }

void StrDispose(char* Text) { delete[] Text; }

// ---- Error records ---------------------------------------------------------

const char* const ErrorTypeNames[] = {
    "eiInvalidChars", "eiNumInIdent", "eiExpectedToken", "eiUnexpectedToken",
    "eiChildErrors", "eiRedeclared", "eiExpectedIdentifier", "eiUndeclaredIdentifier",
    "eiConstantNeedInit", "eiUnexpectedIdentifier", "eiParameterCount", "eiWrongReturn",
    "eiDoubleEquals", "eiExitWhen", "eiInvalidReal", "eiInvalidHex",
    "eiInvalidOctal", "eiUnterminatedRawId", "eiInvalidRawId", "eiUnterminatedString",
    "eiInvalidStringEscape", "eiLostLocal", "eiArithmetic", "eiConvertType",
    "eiBoolean", "eiUsedInDeclaration", "eiUninitializedVariable", "eiVariableInConstant",
    "eiFunctionInGlobal", "eiArrayInitiation", "eiFunctionInConstant", "eiConstantAssignment",
    "eiVariableAssignmentInConstant", "eiVariableNotArray", "eiVariableArray", "eiCodeArray",
    "eiConstantLocal", "eiCodeParams", "eiRecursiveLocals", "eiNoFunctionParams",
    "eiNestingTooDeep", "eiShadowing", "eiNativeAfterFunction", "eiTooManyArguments",
    "eiMissingReturn", "eiReturnNull", "eiReturnBug", "eiNativeAsCode",
    "eiArrayIndex", "eiGlobalNotSet", "eiNativeInGlobals", "eiStringTooLong",
    "eiLoneDot", "eiZincSkipped", "eiDirective", "eiUnterminatedBlock",
    "eiUndefinedMacro", "eiMacroArguments", "eiImportNotFound", "eiMissingLibrary",
    "eiLibraryCycle", "eiNestedLibrary", "eiDeclaredLater", "eiPrivateName",
    "eiInitializer", "eiMisplacedModifier", "eiUnterminatedComment", "eiUndeclaredMember",
    "eiMemberAccess", "eiReadonlyMember", "eiNoMembers", "eiOutsideStruct", "eiUndefinedModule",
    "eiNoOperator", "eiStructConversion", "eiStaticAccess", "eiMissingTriggerInit",
    "eiInterfaceMethod", "eiSignatureMismatch",
};
static_assert(std::size(ErrorTypeNames) == ErrorTypeCount, "one name per TErrorType");

const char* const SeverityNames[] = {"error", "warning"};

TSeverity DefaultSeverity(TErrorType Kind) {
  // A Zinc block is skipped, not wrong.
  switch (Kind) {
    case eiShadowing: case eiZincSkipped: case eiStructConversion: case eiStaticAccess: case eiMissingTriggerInit:
      return svWarning;
    default:
      return svError;
  }
}

static TErrorInfo* NewError(TErrorType ErrorType, TDocumentInfo* Document) {
  auto* Error = new TErrorInfo;
  Error->ErrorType = ErrorType;
  Error->Severity = DefaultSeverity(ErrorType);
  Error->Document = Document ? Document : CurrentToken.Document;
  Error->Info = nullptr;
  Error->InfoPointer = nullptr;
  Error->Next = nullptr;
  Error->Prev = nullptr;
  Error->ExpectedToken = ttNone;
  Error->FoundToken = ttNone;
  Error->Identifier = nullptr;
  Error->ToType = nullptr;
  return Error;
}

TErrorInfo* TErrorInfo::Create(TErrorType ErrorType) { return Create(ErrorType, CurrentToken); }

// A string literal that spans line breaks keeps the line of its end, so its
// start lies before its LineStart: move Line and LineStart back to the line
// of the opening quote.
static void PlaceOnStartLine(TErrorInfo* Error) {
  if (!(Error->Start < Error->LineStart)) return;
  for (const char* P = Error->Start; P < Error->LineStart; ++P) {
    if (*P == '\r' && P[1] == '\n') ++P;
    if (*P == '\n' || *P == '\r') --Error->Line;
  }
  const char* LineStart = Error->Start;
  while (LineStart > Error->Document->Input && LineStart[-1] != '\n' && LineStart[-1] != '\r')
    --LineStart;
  Error->LineStart = LineStart;
}

TErrorInfo* TErrorInfo::Create(TErrorType ErrorType, const TTokenInfo& Token) {
  TErrorInfo* Error = NewError(ErrorType, Token.Document);
  if (Token.Token == ttLine) {
    // A line break marks the end of the line it closes.
    Error->Start = Token.Stop;
    Error->Length = 0;
    Error->Line = Token.Line - 1;
    Error->LineStart = Token.Start;
  } else {
    Error->Start = Token.Start;
    Error->Length = Token.Length();
    Error->Line = Token.Line;
    Error->LineStart = Token.LineStart;
    PlaceOnStartLine(Error);
  }
  return Error;
}

TErrorInfo* TErrorInfo::Create(TErrorType ErrorType, const TRangeInfo& Range) {
  TErrorInfo* Error = NewError(ErrorType, Range.Document);
  Error->Start = Range.Start;
  Error->Length = Range.Length();
  Error->Line = Range.Line;
  Error->LineStart = Range.LineStart;
  PlaceOnStartLine(Error);
  return Error;
}

static void Append(TDocumentInfo* Document, TErrorInfo* Error) {
  Error->Next = nullptr;
  if (!Document->Errors) Document->Errors = Error;
  Error->Prev = Document->LastError;
  if (Error->Prev) Error->Prev->Next = Error;
  Document->LastError = Error;
}

TORVANE_CHECK_LOCAL bool QuietReports = false;

bool TErrorInfo::Report() {
  if (CurrentToken.Error || QuietReports) {
    Free();
    return false;
  }
  if (Severity == svError) CurrentToken.Error = true;
  // The list of the text that holds the record's position, which is not the
  // current token's when a directive opened or closed a child meanwhile.
  Append(Document, this);
  return true;
}

void TErrorInfo::ReportAside() { Append(Document, this); }

void TErrorInfo::Pull() {
  if (Document->Errors == this) Document->Errors = Next;
  if (Document->LastError == this) Document->LastError = Prev;
  if (Prev) Prev->Next = Next;
  if (Next) Next->Prev = Prev;
  Free();
}

void TErrorInfo::Free() {
  StrDispose(Info);
  delete this;
}

// ---- Reporters -------------------------------------------------------------

void ReportHere(TErrorType Kind) { TErrorInfo::Create(Kind)->Report(); }

TORVANE_CHECK_LOCAL TUndeclaredHook UndeclaredHook = nullptr;

void ReportWithText(TErrorType Kind, const TTokenInfo& Token) {
  if (Kind == eiUndeclaredIdentifier && UndeclaredHook && UndeclaredHook(Token)) return;
  TErrorInfo* Error = TErrorInfo::Create(Kind, Token);
  Error->Info = Token.StrNew();
  Error->Report();
}

static void ReportDeclared(TErrorType Kind, TIdentifier* Earlier) {
  TErrorInfo* Error = TErrorInfo::Create(Kind);
  Error->Identifier = Earlier;
  Error->InfoPointer = IdentifierTypeNames[Earlier->IdentifierType];
  Error->Report();
}

void ReportRedeclared(TIdentifier* Earlier) { ReportDeclared(eiRedeclared, Earlier); }

void ReportShadowing(TIdentifier* Outer) { ReportDeclared(eiShadowing, Outer); }

void ReportIdentifier(TErrorType Kind, const TTokenInfo& Token, TIdentifier* Identifier) {
  TErrorInfo* Error = TErrorInfo::Create(Kind, Token);
  Error->Identifier = Identifier;
  Error->Report();
}

void ReportCalled(TErrorType Kind, const TTokenInfo& Token, TFunction* Function) {
  TErrorInfo* Error = TErrorInfo::Create(Kind, Token);
  Error->CalledFunction = Function;
  Error->Report();
}

void ReportType(TErrorType Kind, const TRangeInfo& Range, TType* From) {
  TErrorInfo* Error = TErrorInfo::Create(Kind, Range);
  Error->FromType = From;
  Error->Report();
}

TORVANE_CHECK_LOCAL TMixedStructsHook MixedStructsHook = nullptr;

void ReportConvert(const TRangeInfo& Range, TType* From, TType* To) {
  if (MixedStructsHook && MixedStructsHook(Range, From, To)) return;
  TErrorInfo* Error = TErrorInfo::Create(eiConvertType, Range);
  Error->FromType = From;
  Error->ToType = To;
  Error->Report();
}

void ReportMessage(TErrorType Kind, const TRangeInfo& Range, const std::string& Message) {
  TErrorInfo* Error = TErrorInfo::Create(Kind, Range);
  Error->Info = torvane::StrNew(Message.data(), Message.data() + Message.size());
  Error->ReportAside();
}

void ReportWrongReturn(const TTokenInfo& ReturnToken, TFunction* Function) {
  ReportCalled(eiWrongReturn, ReturnToken, Function);
}

bool ReportWarning(TErrorInfo* Error) {
  Error->Severity = svWarning;
  return Error->Report();
}

// ---- Messages --------------------------------------------------------------

static std::string Text(const char* Value) { return Value ? Value : ""; }

static std::string NameOf(const TIdentifier* Identifier) {
  return Identifier ? Text(Identifier->Name) : std::string();
}

// Three messages print names the way a 255-character string would hold them.
static std::string ShortNameOf(const TIdentifier* Identifier) { return NameOf(Identifier).substr(0, 255); }

static std::string Quoted(const std::string& Value) { return std::string("'").append(Value).append("'"); }

static std::string KindName(TIdentifierType Kind) {
  return Kind <= itFunction ? IdentifierTypeNames[Kind] : "";
}

static std::string TokenName(TTokenType Token) {
  if (Token == ttDot) return "dot";
  return Token < TokenTypeCount ? TokenNames[Token] : "";
}

std::string TErrorInfo::ToString() const {
  switch (ErrorType) {
    case eiInvalidChars:
      return (Length <= 1 ? "Invalid character '" : "Invalid characters '") + Text(Info) + "'";
    case eiNumInIdent:
      return "Identifiers can't begin with numerals";
    case eiExpectedToken:
      if (!Info) return "Expected '" + TokenName(ExpectedToken) + "', but found '" + TokenName(FoundToken) + "'";
      return "Expected '" + TokenName(ExpectedToken) + "', but found '" + Info + "' (" + TokenName(FoundToken) + ")";
    case eiUnexpectedToken:
      if (!Info) return "Unexpected '" + TokenName(UnexpectedToken) + "'";
      return "Unexpected '" + Text(Info) + "' (" + TokenName(UnexpectedToken) + ")";
    case eiChildErrors:
      return (Child ? Child->Name : std::string()) + " has errors";
    case eiRedeclared:
      // A vJass name that is not a declared identifier (a library, a macro) has its message made.
      if (Info) return Info;
      return Quoted(ShortNameOf(Identifier)) + " has already been declared as a " + Text(InfoPointer);
    case eiExpectedIdentifier:
      return "Expected '" + KindName(ExpectedIdentifier) + "', but found '" + Text(InfoPointer) + "' (" +
             KindName(FoundIdentifier) + ")";
    case eiUndeclaredIdentifier:
      return "Undeclared identifier '" + Text(Info) + "'";
    case eiConstantNeedInit:
      return "Constant variable '" + Text(Info) + "' needs initialization";
    case eiUnexpectedIdentifier:
      return "Unexpected identifier '" + NameOf(Identifier) + "' (" +
             (Identifier ? KindName(Identifier->IdentifierType) : std::string()) + ")";
    case eiParameterCount:
      return "Function '" + NameOf(CalledFunction) + "' needs " +
             std::to_string(CalledFunction ? CalledFunction->Header.Parameters.size() : 0) +
             " parameters, but found " + std::to_string(ParameterCount);
    case eiWrongReturn:
      if (CalledFunction && CalledFunction->Header.Returns == NothingType)
        return "Cannot return a value from function '" + NameOf(CalledFunction) + "'";
      return "Cannot return without a value from function '" + NameOf(CalledFunction) + "'";
    case eiDoubleEquals:
      return "You need two equal signs to do a equality test";
    case eiExitWhen:
      return "'exitwhen' without a loop";
    case eiInvalidReal:
      return "Invalid floating point number";
    case eiInvalidHex:
      return "Invalid hex number";
    case eiInvalidOctal:
      return "Invalid octal number";
    case eiUnterminatedRawId:
      return "The raw id was not terminated";
    case eiInvalidRawId:
      return "Raw id with size " + std::to_string(RawIdLength) + " found, but the length must be 4 or 1";
    case eiUnterminatedString:
      return "The string was not terminated";
    case eiInvalidStringEscape:
      return Quoted(std::string(1, EscapeChar)) + " is not a valid string escape character";
    case eiLostLocal:
      return "Local variable declarations must be at the start of a function";
    case eiArithmetic:
      return "Cannot perform arithmetic operations on type '" + NameOf(FromType) + "'";
    case eiConvertType:
      return "Unable to convert type '" + NameOf(FromType) + "' to type '" + NameOf(ToType) + "'";
    case eiBoolean:
      return "Cannot perform logic operations on type '" + NameOf(FromType) + "'";
    case eiUsedInDeclaration:
      return Quoted(ShortNameOf(Identifier)) + " is used in it's own declaration";
    case eiUninitializedVariable:
      return Quoted(ShortNameOf(Identifier)) + " is used before it's initialized";
    case eiVariableInConstant:
      return "Variable '" + NameOf(Identifier) + "' is not constant";
    case eiFunctionInGlobal:
      return "User function '" + NameOf(CalledFunction) + "' can't be used in globals";
    case eiArrayInitiation:
      return "Array variable '" + NameOf(Identifier) + "' can't be initialized";
    case eiFunctionInConstant:
      return "Function '" + NameOf(CalledFunction) + "' is not constant";
    case eiConstantAssignment:
      return "Unknown Error";
    case eiVariableAssignmentInConstant:
      return "Can't assign to variable '" + NameOf(Identifier) + "' in a constant function";
    case eiVariableNotArray:
      return "Variable '" + NameOf(Identifier) + "' is not an array";
    case eiVariableArray:
      return "Variable '" + NameOf(Identifier) + "' is an array";
    case eiCodeArray:
      return "Type 'code' can't be used to create an array";
    case eiConstantLocal:
      return "Local variables can not be constant";
    case eiCodeParams:
      return "Function '" + NameOf(CalledFunction) + "' passed as code can't have parameters";
    case eiRecursiveLocals:
      return "Recursive function calls are not permitted in local declarations";
    case eiNoFunctionParams:
      return "Function calls must have a parameter list";
    case eiNestingTooDeep:
      return "Nesting too deep";
    case eiShadowing:
      return Quoted(NameOf(Identifier)) + " hides the " + Text(InfoPointer) + " of the same name";
    case eiNativeAfterFunction:
      return "Native declarations must come before the first function";
    case eiTooManyArguments:
      return "Calls can pass at most " + std::to_string(MaxArguments) + " arguments, but found " +
             std::to_string(ParameterCount);
    case eiMissingReturn:
      return "Function '" + NameOf(CalledFunction) + "' can reach its end without returning a value";
    case eiReturnNull:
      return "Cannot return null from function '" + NameOf(CalledFunction) + "', which returns '" +
             NameOf(ToType) + "'";
    case eiReturnBug:
      return "Returning type '" + NameOf(FromType) + "' as type '" + NameOf(ToType) +
             "' is the return bug, which the game no longer accepts";
    case eiNativeAsCode:
      return "Native '" + NameOf(CalledFunction) + "' can't be passed as code";
    case eiArrayIndex:
      return "Array index must be an integer, but found type '" + NameOf(FromType) + "'";
    case eiGlobalNotSet:
      return "Global variable '" + NameOf(Identifier) + "' is read in globals before it is set";
    case eiNativeInGlobals:
      return "Native '" + NameOf(CalledFunction) +
             "' can't be called in globals: it crashes the game or returns nothing there";
    case eiStringTooLong:
      return "String of " + std::to_string(ByteCount) + " bytes is longer than " +
             std::to_string(MaxStringBytes) + " bytes";
    case eiLoneDot:
      return "A lone '.' is not a real number";
    default:
      if (ErrorType >= FirstVJassError && ErrorType < ErrorTypeCount) return Text(Info);
      break;
  }
  return "Unknown Error";
}

// ---- Document tree ---------------------------------------------------------

void TDocumentInfo::GenerateChildErrors() {
  for (TDocumentInfo* Child = Children; Child; Child = Child->Next) {
    if (Child->Errors) {
      TErrorInfo* Error = NewError(eiChildErrors, this);
      Error->Severity = Child->MarkerSeverity();
      Error->Child = Child;
      Error->Start = Child->Start;
      Error->Length = GetLength(Child->Start, Child->Stop);
      Error->Line = Child->Line;
      Error->LineStart = Child->LineStart;
      Append(this, Error);
    }
    Child->GenerateChildErrors();
  }
}

size_t TDocumentInfo::CountErrors() const {
  size_t Count = 0;
  for (const TErrorInfo* E = Errors; E; E = E->Next) ++Count;
  for (const TDocumentInfo* Child = Children; Child; Child = Child->Next)
    Count += Child->CountErrors();
  return Count;
}

size_t TDocumentInfo::CountWarnings() const {
  size_t Count = 0;
  for (const TErrorInfo* E = Errors; E; E = E->Next) Count += E->Severity == svWarning;
  for (const TDocumentInfo* Child = Children; Child; Child = Child->Next)
    Count += Child->CountWarnings();
  return Count;
}

TSeverity TDocumentInfo::MarkerSeverity() const {
  for (const TErrorInfo* E = Errors; E; E = E->Next)
    if (E->Severity == svError) return svError;
  return svWarning;
}

std::vector<const TDocumentInfo*> TDocumentInfo::ChildrenInTextOrder() const {
  std::vector<const TDocumentInfo*> InOrder;
  for (const TDocumentInfo* Child = Children; Child; Child = Child->Next) InOrder.push_back(Child);
  std::reverse(InOrder.begin(), InOrder.end());
  return InOrder;
}

void TDocumentInfo::Free() {
  for (TDocumentInfo* Child = Children; Child;) {
    TDocumentInfo* NextChild = Child->Next;
    Child->Free();
    Child = NextChild;
  }
  for (TErrorInfo* Error = Errors; Error;) {
    TErrorInfo* NextError = Error->Next;
    Error->Free();
    Error = NextError;
  }
  if (Owner) delete[] Input;
  if (VJass) FreeVJassText(VJass);
  delete this;
}

// ---- Handing children over -------------------------------------------------

TORVANE_CHECK_LOCAL TChildFinished ChildFinished = nullptr;
TORVANE_CHECK_LOCAL void* ChildFinishedUser = nullptr;
TORVANE_CHECK_LOCAL bool ChildrenLeft = false;

namespace {

// The root's children the scanner has left and ChildFinished has not been
// given yet, in the order of their directives, from FirstWaiting on.
TORVANE_CHECK_LOCAL std::vector<TDocumentInfo*> LeftChildren;
TORVANE_CHECK_LOCAL size_t FirstWaiting = 0;

// True when Record lies in the subtree of Child, a child of the root.
bool InSubtree(const TErrorInfo* Record, const TDocumentInfo* Child) {
  const TDocumentInfo* Document = Record->Document;
  while (Document->Owner && Document->Owner->Owner) Document = Document->Owner;
  return Document == Child;
}

}  // namespace

void LeaveChild(TDocumentInfo* Child) {
  if (!ChildFinished || Child->Owner->Owner) return;
  LeftChildren.push_back(Child);
  ChildrenLeft = true;
}

void HandOverChildren(const TErrorInfo* Withdrawable) {
  while (FirstWaiting < LeftChildren.size()) {
    TDocumentInfo* Child = LeftChildren[FirstWaiting];
    if (Withdrawable && InSubtree(Withdrawable, Child)) return;
    // Newer children come first in the owner's chain; few are waiting.
    TDocumentInfo** Link = &Child->Owner->Children;
    while (*Link != Child) Link = &(*Link)->Next;
    *Link = Child->Next;
    Child->Next = nullptr;
    ++FirstWaiting;
    ChildFinished(ChildFinishedUser, Child);
  }
  LeftChildren.clear();
  FirstWaiting = 0;
  ChildrenLeft = false;
}

// ---- Scanning --------------------------------------------------------------

void Init() { InitKeywords(); }

TDocumentInfo* Parse(const char* Text) {
  LeftChildren.clear();
  FirstWaiting = 0;
  ChildrenLeft = false;
  auto* Root = new TDocumentInfo;
  Root->Name = "Test";
  Root->Input = Text;
  CurrentDocumentInfo = Root;
  Cursor = SkipByteOrderMark(Text);
  CurrentToken.Token = ttNone;
  CurrentToken.Document = Root;
  CurrentToken.Line = 0;
  CurrentToken.LineStart = Text;
  Next();
  return Root;
}

// Skips blanks and scans a word or a punctuation token that is a token by
// itself; for any other byte, leaves Byte for its handler and returns false.
static inline bool ScanWithoutHandler(uint8_t& Byte) {
  // Blanks before a token are common enough to skip here rather than
  // through their handler; in a local, which the bytes read cannot alias.
  if (const char* P = Cursor; *P == ' ' || *P == '\t') {
    do ++P;
    while (*P == ' ' || *P == '\t');
    Cursor = P;
  }
  CurrentToken.Start = Cursor;
  CurrentToken.Error = false;
  Byte = uint8_t(*Cursor);
  // Words are most of the tokens: scanned here, not through the table.
  if (WordStarts.Is[Byte]) {
    ScanWordToken();
    return true;
  }
  // So is punctuation that is a token by itself.
  if (const TTokenType Single = SingleTokens.Token[Byte]) {
    CurrentToken.Token = Single;
    CurrentToken.Stop = ++Cursor;
    return true;
  }
  return false;
}

// The tokens that take a handler, and what follows material a handler
// skipped: kept out of Next, so that a word or a punctuation token costs no
// saved registers.
[[gnu::noinline]] static void NextByHandler(uint8_t Byte) {
  while (!CharHandlers[Byte]())
    if (ScanWithoutHandler(Byte)) return;
}

void Next() {
  uint8_t Byte;
  if (!ScanWithoutHandler(Byte)) NextByHandler(Byte);
}

void Next(TRangeInfo& Range) {
  Range.Expand();
  Next();
}

static char* CurrentTextIfNamed() {
  if (CurrentToken.Token == ttIdentifier || CurrentToken.Token == ttNumber) return CurrentToken.StrNew();
  return nullptr;
}

void Expected(TTokenType Token, bool Advance) {
  TErrorInfo* Error = TErrorInfo::Create(eiExpectedToken);
  Error->ExpectedToken = Token;
  Error->FoundToken = CurrentToken.Token;
  Error->Info = CurrentTextIfNamed();
  Error->Report();
  if (Advance) Next();
}

void Unexpected(bool Advance) {
  TErrorInfo* Error = TErrorInfo::Create(eiUnexpectedToken);
  Error->UnexpectedToken = CurrentToken.Token;
  Error->Info = CurrentTextIfNamed();
  Error->Report();
  if (Advance) Next();
}

void UnexpectedIdentifier(TIdentifier* Identifier, bool Advance) {
  TErrorInfo* Error = TErrorInfo::Create(eiUnexpectedIdentifier);
  Error->Identifier = Identifier;
  Error->Report();
  if (Advance) Next();
}

// ---- Comments and child documents -------------------------------------------


static void CreateDocument(const char* Name, const char* Text, const char* Stop) {
  auto* Child = new TDocumentInfo;
  Child->Name = Name;
  Child->Start = CurrentToken.Start;
  Child->Stop = Stop;
  Child->Owner = CurrentDocumentInfo;
  Child->Line = CurrentToken.Line;
  Child->LineStart = CurrentToken.LineStart;
  Child->Input = Text;
  Child->Next = CurrentDocumentInfo->Children;
  CurrentDocumentInfo->Children = Child;

  Cursor = Text;
  CurrentToken.Line = 0;
  CurrentToken.LineStart = Text;
  CurrentDocumentInfo = Child;
  CurrentToken.Document = Child;
}

static void OpenChildDocument() {
  std::string Text = "Hello,\n\nThis is a dummy child with errors.\nYou found this on line " +
                     std::to_string(CurrentToken.Line) + " on " + CurrentDocumentInfo->Name + ".";
  char* Buffer = new char[Text.size() + 1];
  std::memcpy(Buffer, Text.c_str(), Text.size() + 1);
  CreateDocument("Some command", Buffer, Cursor);
}

static bool CommentProc() {
  ++Cursor;
  if (*Cursor != '/') {
    // "/*" is a division and a product in JASS, a comment in vJass.
    if (*Cursor == '*' && VJassScanning) return VJassDelimitedComment();
    CurrentToken.Token = ttDiv;
    CurrentToken.Stop = Cursor;
    return true;
  }
  ++Cursor;
  bool Directive = Cursor[0] == '!' &&
                   (CurrentToken.Token == ttLine || CurrentToken.Token == ttNone) &&
                   IsWhite(Cursor[1]);
  if (Directive && VJassScanning) return VJassDirective();
  Cursor = SkipCommentText(Cursor);
  while (!IsLineEnd(*Cursor)) ++Cursor;
  if (Directive) OpenChildDocument();
  return false;
}

}  // namespace torvane
