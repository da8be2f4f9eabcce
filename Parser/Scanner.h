// Token and range records, diagnostics, the document tree and the pull
// scanner. The state of a check belongs to the thread that runs it (see
// CheckLocal.h): a thread checks one text at a time.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "CheckLocal.h"
#include "Tokens.h"

namespace torvane {

struct TDocumentInfo;
struct TVJassText;
struct TIdentifier;
struct TFunction;
struct TType;
enum TIdentifierType : uint8_t;

// One scanned token: a half-open stretch [Start, Stop) of its document's text.
// For ttLine, Start is the first character of the line the break ends, Stop is
// the break itself, and Line/LineStart already describe the next line.
struct TTokenInfo {
  TTokenType Token = ttNone;
  uint8_t Hash = 0;                 // byte sum of an identifier or keyword
  uint32_t NameHash = 0;            // HashName of an identifier or keyword
  const char* Stop = nullptr;
  const char* Start = nullptr;
  TDocumentInfo* Document = nullptr;  // receives diagnostics reported at this token
  uint32_t Line = 0;                // counted from 0
  const char* LineStart = nullptr;
  bool Error = false;               // an error is already recorded on this token

  uint32_t Length() const;
  // A new NUL-terminated copy of the token text, released with StrDispose.
  char* StrNew() const;
};

// A stretch of source, usually from the first token of a construct to the
// end of a later one. Same fields and meaning as the tail of TTokenInfo.
struct TRangeInfo {
  const char* Stop = nullptr;
  const char* Start = nullptr;
  TDocumentInfo* Document = nullptr;
  uint32_t Line = 0;
  const char* LineStart = nullptr;

  // Starts the range at the current token (a line break becomes the empty
  // position at the end of the line it closes).
  inline void Create();
  // Moves Stop to the end of the current token, or of Other. A range never
  // leaves the text it started in: a directive may switch documents in the
  // middle of a construct, and Start and Stop must stay in one text.
  inline void Expand();
  void Expand(const TRangeInfo& Other) {
    if (Other.Document == Document) Stop = Other.Stop;
  }
  uint32_t Length() const;
};

// The range of Token alone.
inline TRangeInfo RangeOf(const TTokenInfo& Token) {
  TRangeInfo Range;
  Range.Start = Token.Start;
  Range.Stop = Token.Stop;
  Range.Document = Token.Document;
  Range.Line = Token.Line;
  Range.LineStart = Token.LineStart;
  return Range;
}
// Text in single quotes, as the messages quote names.
inline std::string QuotedText(const std::string& Text) { return std::string("'").append(Text).append("'"); }

// Stop - Start; throws std::overflow_error when Stop lies before Start.
uint32_t GetLength(const char* Start, const char* Stop);
// Distance is To - From in bytes, taken between the addresses, so that it is
// defined even for positions in different texts.
int64_t Distance(const char* From, const char* To);
// The sizeof(T) bytes at P as a T, whatever P's alignment.
template <typename T>
T LoadBytes(const char* P) {
  T Value;
  std::memcpy(&Value, P, sizeof Value);
  return Value;
}
// True when [Start, Stop) holds exactly the bytes of Name.
inline bool ComparePChar(const char* Start, const char* Stop, const char* Name) {
  for (; Start < Stop; ++Start, ++Name)
    if (*Name != *Start || *Name == '\0') return false;
  return *Name == '\0';
}
// StrNew returns a new NUL-terminated copy of [Start, Stop), released with StrDispose.
char* StrNew(const char* Start, const char* Stop);
void StrDispose(char* Text);

enum TErrorType : uint8_t {
  eiInvalidChars,
  eiNumInIdent,
  eiExpectedToken,
  eiUnexpectedToken,
  eiChildErrors,
  eiRedeclared,
  eiExpectedIdentifier,
  eiUndeclaredIdentifier,
  eiConstantNeedInit,
  eiUnexpectedIdentifier,
  eiParameterCount,
  eiWrongReturn,
  eiDoubleEquals,
  eiExitWhen,
  eiInvalidReal,
  eiInvalidHex,
  eiInvalidOctal,
  eiUnterminatedRawId,
  eiInvalidRawId,
  eiUnterminatedString,
  eiInvalidStringEscape,
  eiLostLocal,
  eiArithmetic,
  eiConvertType,
  eiBoolean,
  eiUsedInDeclaration,
  eiUninitializedVariable,
  eiVariableInConstant,
  eiFunctionInGlobal,
  eiArrayInitiation,
  eiFunctionInConstant,
  eiConstantAssignment,
  eiVariableAssignmentInConstant,
  eiVariableNotArray,
  eiVariableArray,
  eiCodeArray,
  eiConstantLocal,
  eiCodeParams,
  eiRecursiveLocals,
  eiNoFunctionParams,
  eiNestingTooDeep,  // a construct nested deeper than MaxNestingDepth
  // What the game rejects, or runs but badly; eiShadowing is a warning.
  eiShadowing,            // a local or parameter hides a type or a global array
  eiNativeAfterFunction,  // a native declared after a function of its text
  eiTooManyArguments,     // a call with more than MaxArguments arguments
  eiMissingReturn,        // a function that can reach its end without a return
  eiReturnNull,           // "return null" where integer or code is returned
  eiReturnBug,            // a return of the wrong type before a later return
  eiNativeAsCode,         // "function N" where N is a native
  eiArrayIndex,           // an array read at an index that is not an integer
  eiGlobalNotSet,         // a global read in globals before it has a value
  eiNativeInGlobals,      // a native that must not run in globals (NativesUnfitForGlobals)
  eiStringTooLong,        // a string literal of more than MaxStringBytes bytes
  eiLoneDot,              // a "." with no digit on either side
  // vJass. Their messages are made when they are reported, in Info.
  eiZincSkipped,         // a Zinc block or file, not checked
  eiDirective,           // a "//!" line that is not well formed
  eiUnterminatedBlock,   // a block without its end: "endlibrary", "//! endtextmacro", ...
  eiUndefinedMacro,      // a run of a text macro that no "//! textmacro" defines
  eiMacroArguments,      // a run with another number of arguments than the macro takes
  eiImportNotFound,      // "//! import" of a file that cannot be found
  eiMissingLibrary,      // a required library that does not exist
  eiLibraryCycle,        // libraries that require each other
  eiNestedLibrary,       // a library inside a library or scope
  eiDeclaredLater,       // a function used above its place in the compiled program
  eiPrivateName,         // a private name used outside its scope
  eiInitializer,         // an initializer that is not a function taking nothing
  eiMisplacedModifier,   // "private" or "public" outside a library or scope
  eiUnterminatedComment, // a "/*" comment without its "*/"
  eiUndeclaredMember,    // a member a struct does not have
  eiMemberAccess,        // an instance member through the type, a static one through an instance
  eiReadonlyMember,      // a readonly member set outside its struct
  eiNoMembers,           // a dot after a value whose type has no members
  eiOutsideStruct,       // "this", "thistype" or ".x" where there is no struct or instance
  eiUndefinedModule,     // "implement" of a module that does not exist (unless optional)
  eiNoOperator,          // "[]" on a value whose type declares no such operator
  eiStructConversion,    // one struct taken for another, which the compiler lets through
  eiStaticAccess,        // a static member through an instance, which the compiler lets through
  eiMissingTriggerInit,  // a call of an undeclared InitTrig_ function, which the compiler leaves out
  eiInterfaceMethod,     // a method of an interface that a struct lacks, or declares with another heading
  eiSignatureMismatch,   // a function whose heading does not fit a function interface or a hooked native
};

inline constexpr int ErrorTypeCount = eiSignatureMismatch + 1;
// The first of the vJass kinds, whose message is in Info.
inline constexpr TErrorType FirstVJassError = eiZincSkipped;
// Member names ("eiConvertType"), for machine-readable output.
extern const char* const ErrorTypeNames[];

// How bad a diagnostic is: an error is what the game refuses or fails on; a
// warning is what it runs, but is doubtful.
enum TSeverity : uint8_t { svError, svWarning };
// "error", "warning".
extern const char* const SeverityNames[];
// The severity a record of Kind gets when made; a reporter may change it
// for the case at hand.
TSeverity DefaultSeverity(TErrorType Kind);

// The game's limits: arguments of one call, and bytes of one string literal
// (a longer one crashes the game when a saved game is loaded).
inline constexpr int32_t MaxArguments = 31;
inline constexpr uint32_t MaxStringBytes = 1023;

// One diagnostic, linked into the error list of its document.
struct TErrorInfo {
  const char* Start;
  uint32_t Length;       // 0 marks a position only
  uint32_t Line;
  const char* LineStart;
  char* Info;            // owned copy of source text, or nullptr
  const char* InfoPointer;  // borrowed text (a name, an IdentifierTypeNames entry)
  TErrorInfo* Next;
  TErrorInfo* Prev;
  TDocumentInfo* Document;  // the document whose text Start points into
  TErrorType ErrorType;
  TSeverity Severity;
  union {
    TTokenType UnexpectedToken;
    TTokenType ExpectedToken;
    char EscapeChar;
    TIdentifierType ExpectedIdentifier;
  };
  union {
    TTokenType FoundToken;
    TIdentifierType FoundIdentifier;
  };
  union {
    TDocumentInfo* Child;
    TIdentifier* Identifier;
    TFunction* CalledFunction;
    uint32_t RawIdLength;
    uint32_t ByteCount;  // of a string literal's value
    TType* FromType;
  };
  union {
    int32_t ParameterCount;
    TType* ToType;
  };

  // At the current token.
  static TErrorInfo* Create(TErrorType ErrorType);
  static TErrorInfo* Create(TErrorType ErrorType, const TTokenInfo& Token);
  static TErrorInfo* Create(TErrorType ErrorType, const TRangeInfo& Range);

  // Appends the record to the list of its Document, unless the current token
  // already carries an error: then the record is freed. Returns whether it
  // was kept; after the call the caller no longer owns the record. Only an
  // error marks the token: a warning never keeps an error off it.
  bool Report();
  // Appends the record to the list of its Document whatever the current
  // token: a check made after the passes over the text, at a place saved
  // from them.
  void ReportAside();
  // Unlinks the record from its Document's list and frees it.
  void Pull();
  void Free();
  // The English message.
  std::string ToString() const;
  // Column is the column of Start, counted from 1 in bytes.
  int64_t Column() const { return Distance(LineStart, Start) + 1; }
};

// While set, Report drops every record: a pass that skims text which a later
// pass checks (a vJass check's outline) reports nothing of it.
extern TORVANE_CHECK_LOCAL bool QuietReports;

// The reporters: each makes a record of its kind, fills the fields its
// message needs and reports it (TErrorInfo::Report).
// ReportHere reports Kind at the current token, without further fields.
void ReportHere(TErrorType Kind);
// ReportWithText reports Kind at Token with a copy of the token's text in Info.
void ReportWithText(TErrorType Kind, const TTokenInfo& Token);
// When set, asked before an undeclared name at Token is reported: a vJass
// check reports a name it knows better (a private one, a function placed
// later) and returns true, and the undeclared name is not reported.
using TUndeclaredHook = bool (*)(const TTokenInfo& Token);
extern TORVANE_CHECK_LOCAL TUndeclaredHook UndeclaredHook;
// ReportRedeclared reports eiRedeclared at the current token: its name is
// already declared as Earlier.
void ReportRedeclared(TIdentifier* Earlier);
// ReportShadowing reports eiShadowing at the current token: a local or
// parameter that takes the name of Outer, a type or a global.
void ReportShadowing(TIdentifier* Outer);
// ReportIdentifier reports Kind at Token about a declared name (the Identifier field).
void ReportIdentifier(TErrorType Kind, const TTokenInfo& Token, TIdentifier* Identifier);
// ReportCalled reports Kind at Token about a called function (the CalledFunction field).
void ReportCalled(TErrorType Kind, const TTokenInfo& Token, TFunction* Function);
// ReportType reports Kind over Range about a value of type From (the FromType field).
void ReportType(TErrorType Kind, const TRangeInfo& Range, TType* From);
// ReportConvert reports eiConvertType over Range: a value of type From where To is expected.
void ReportConvert(const TRangeInfo& Range, TType* From, TType* To);
// Asked where eiConvertType is to be reported: a vJass check reports one
// struct taken for another, which its compiler lets through, as a warning
// of its own over Range and returns true; false, having reported nothing,
// for any other conversion.
using TMixedStructsHook = bool (*)(const TRangeInfo& Range, TType* From, TType* To);
extern TORVANE_CHECK_LOCAL TMixedStructsHook MixedStructsHook;
// ReportMessage reports Kind, a vJass kind, over Range with Message as its
// text, whatever the current token (TErrorInfo::ReportAside).
void ReportMessage(TErrorType Kind, const TRangeInfo& Range, const std::string& Message);
// ReportWrongReturn reports eiWrongReturn at ReturnToken, a return that does
// not fit what Function returns.
void ReportWrongReturn(const TTokenInfo& ReturnToken, TFunction* Function);
// ReportWarning reports Error, made with its fields set, as a warning.
bool ReportWarning(TErrorInfo* Error);

// A document of the tree: the root text, or a child opened by "//!".
struct TDocumentInfo {
  std::string Name;
  TDocumentInfo* Children = nullptr;   // newest child first, chained by Next
  TErrorInfo* Errors = nullptr;
  TErrorInfo* LastError = nullptr;
  const char* Start = nullptr;         // child: the directive in the owner's text
  const char* Stop = nullptr;          // child: end of the directive's line
  TDocumentInfo* Owner = nullptr;      // nullptr for the root
  uint32_t Line = 0;                   // child: the directive's line in the owner
  const char* LineStart = nullptr;     // child: start of that line
  TDocumentInfo* Next = nullptr;       // child: next sibling
  const char* Input = nullptr;         // the root's belongs to the caller; a child owns its own
  TVJassText* VJass = nullptr;         // in a vJass check: its directives, an expansion's map (owned)

  // Appends one eiChildErrors record per child with errors, then recurses.
  void GenerateChildErrors();
  // CountErrors is the number of records in the lists of this document and
  // of all the documents below it; CountWarnings, those of them that are warnings.
  size_t CountErrors() const;
  size_t CountWarnings() const;
  // The severity of the eiChildErrors record of this child: an error when
  // its own list holds one, else a warning.
  TSeverity MarkerSeverity() const;
  // ChildrenInTextOrder lists the children in the order their directives
  // appear in this document's text (Children holds the newest first).
  std::vector<const TDocumentInfo*> ChildrenInTextOrder() const;
  // Column is, for a child, the column of its directive, counted from 1 in bytes.
  int64_t Column() const { return Distance(LineStart, Start) + 1; }
  // Frees the document, its children, its records and (for a child) its text.
  void Free();
};

// Frees what a vJass check keeps with a document (Preprocessor.cpp).
void FreeVJassText(TVJassText* Text);

// A character handler runs with Cursor and CurrentToken.Start on its byte.
// It returns true when it produced a token, false when it skipped material
// and Next must scan on.
using TCharHandler = bool (*)();

// CurrentToken is the token the parser looks at: the one token of lookahead.
// At most one diagnostic is reported while a token is current (its Error flag).
extern TORVANE_CHECK_LOCAL TTokenInfo CurrentToken;
// Cursor is the next byte to scan: the end of CurrentToken, or a handler's
// position inside the token it is scanning.
extern TORVANE_CHECK_LOCAL const char* Cursor;
// CurrentDocumentInfo is the document Cursor is in (a child while its text is scanned).
extern TORVANE_CHECK_LOCAL TDocumentInfo* CurrentDocumentInfo;
// The handler of each byte; a constant table, the same for every thread.
extern const std::array<TCharHandler, 256> CharHandlers;
// When set, called with ReadPassedUser at the first line break at or past
// ReadMark with the position reached, and expected to move ReadMark on: a
// caller that maps its texts can let go of the pages the scanner has left
// behind.
using TReadPassed = void (*)(void* User, const char* Cursor);
extern TORVANE_CHECK_LOCAL TReadPassed ReadPassed;
extern TORVANE_CHECK_LOCAL void* ReadPassedUser;
extern TORVANE_CHECK_LOCAL const char* ReadMark;
// When set, each child of the root is handed to it with ChildFinishedUser,
// out of the tree and in the order of the directives, as soon as no record
// can join or leave any list of its subtree: the scanner has left its text
// and the parser has finished the statement that was going on there. The
// callee owns the child (TDocumentInfo::Free), and the root gets no
// eiChildErrors record for it. A caller that writes each child as it comes
// keeps memory small on scripts full of directives.
using TChildFinished = void (*)(void* User, TDocumentInfo* Child);
extern TORVANE_CHECK_LOCAL TChildFinished ChildFinished;
extern TORVANE_CHECK_LOCAL void* ChildFinishedUser;
// Whether the scanner has left children that ChildFinished has not had yet;
// never set while ChildFinished is not.
extern TORVANE_CHECK_LOCAL bool ChildrenLeft;
// At the parser's points where no statement is under way, HandOverChildren
// passes the children the scanner has left to ChildFinished. Withdrawable,
// when set, is a record that a later statement may still take back; its
// child and those after it are kept until it is gone.
void HandOverChildren(const TErrorInfo* Withdrawable);

// Init sets up nothing any more (the tables are constant); front ends still
// call it before their first Parse.
void Init();
// Parse starts a run over a NUL-terminated text (not copied; keep it alive
// while the tree is used) and scans the first token. Returns the new root "Test".
TDocumentInfo* Parse(const char* Text);
// Next consumes CurrentToken and scans the following one into it, skipping
// white space and comments and entering and leaving child documents.
void Next();
// Next, after moving Range's Stop to the end of the token being consumed.
void Next(TRangeInfo& Range);
// Expected reports eiExpectedToken (Token expected, CurrentToken found) at
// CurrentToken; with Advance it then consumes that token.
void Expected(TTokenType Token, bool Advance = false);
// Accept consumes CurrentToken when it is Token and tells whether it did; it
// never reports.
inline bool Accept(TTokenType Token) {
  if (CurrentToken.Token != Token) return false;
  Next();
  return true;
}
// Match consumes CurrentToken when it is Token; otherwise it reports
// eiExpectedToken there and leaves the token for the caller. Returns whether
// the token was Token.
inline bool Match(TTokenType Token) {
  if (Accept(Token)) return true;
  Expected(Token);
  return false;
}
// Check reports eiExpectedToken unless CurrentToken is Token, and consumes
// nothing either way. Returns whether the token was Token.
inline bool Check(TTokenType Token) {
  if (CurrentToken.Token == Token) return true;
  Expected(Token);
  return false;
}
// Unexpected reports eiUnexpectedToken at CurrentToken; with Advance it then
// consumes that token.
void Unexpected(bool Advance = false);
// UnexpectedIdentifier reports eiUnexpectedIdentifier at CurrentToken, a name
// declared as Identifier where it cannot stand; with Advance it then consumes it.
void UnexpectedIdentifier(TIdentifier* Identifier, bool Advance = false);

inline void TRangeInfo::Create() {
  if (CurrentToken.Token == ttLine) {
    Start = Stop = CurrentToken.Stop;
    Line = CurrentToken.Line - 1;
    LineStart = CurrentToken.Start;
  } else {
    Start = CurrentToken.Start;
    Stop = CurrentToken.Stop;
    Line = CurrentToken.Line;
    LineStart = CurrentToken.LineStart;
  }
  Document = CurrentToken.Document;
}

inline void TRangeInfo::Expand() {
  if (CurrentToken.Document == Document) Stop = CurrentToken.Stop;
}

}  // namespace torvane
