// The English message of every kind of diagnostic.
#include <string>
#include <vector>

#include "Documents.h"
#include "TestUtil.h"

namespace torvane::test {
namespace {

// Hand-made declarations for the messages to name. Their names are borrowed
// and they are never freed.
template <typename T>
T Named(const char* Name, TIdentifierType Kind) {
  // Only the name and the kind are assigned here. A test whose message reads another field, such
  // as Header.Parameters or Header.Returns, has to set it on the returned object. The const_cast
  // merely fits a literal to the field's type; the characters must not be written through it.
  T Result;
  Result.Name = const_cast<char*>(Name);
  Result.IdentifierType = Kind;
  return Result;
}

// A record of Kind at the first token of a scanned text, with its message
// fields filled by the caller.
class Records : public ::testing::Test {
 protected:
  // FText is a member, so the text handed to Parse stays alive until after TearDown has freed the
  // root.
  void SetUp() override {
    Init();
    FRoot = Parse(FText.c_str());
  }
  void TearDown() override {
    // The test body's locals are already gone when this runs, so a record may still hold the
    // address of a dead Variable, Child or TType. Freeing a record must therefore not follow those
    // pointers.
    for (TErrorInfo* E : FMade) E->Free();
    FRoot->Free();
  }
  TErrorInfo* Make(TErrorType Kind) {
    TErrorInfo* E = TErrorInfo::Create(Kind);
    // With the pointer null, a message that quotes it shows an empty string, as the second
    // eiRedeclared expectation in Names relies on.
    E->InfoPointer = nullptr;
    FMade.push_back(E);
    return E;
  }
  TErrorInfo* WithInfo(TErrorType Kind, const char* Info) {
    TErrorInfo* E = Make(Kind);
    // StrNew takes a begin and an end pointer, so the terminator lies outside the range: for "5"
    // the end is Info + 1.
    E->Info = StrNew(Info, Info + std::char_traits<char>::length(Info));
    return E;
  }

  const std::string FText = "token";
  TDocumentInfo* FRoot = nullptr;
  // Each record from Make or WithInfo is kept here for TearDown, so a test can reuse its variable
  // E for a new record without freeing the old one.
  std::vector<TErrorInfo*> FMade;
};

// These messages depend on the kind alone, so no other field is filled. eiConstantAssignment has
// no text of its own and shares the fallback with values cast from plain numbers, which must
// render as well.
TEST_F(Records, FixedTexts) {
  struct {
    TErrorType Kind;
    const char* Message;
  } const Cases[] = {
      {eiNumInIdent, "Identifiers can't begin with numerals"},
      {eiDoubleEquals, "You need two equal signs to do a equality test"},
      {eiExitWhen, "'exitwhen' without a loop"},
      {eiInvalidReal, "Invalid floating point number"},
      {eiInvalidHex, "Invalid hex number"},
      {eiInvalidOctal, "Invalid octal number"},
      {eiUnterminatedRawId, "The raw id was not terminated"},
      {eiUnterminatedString, "The string was not terminated"},
      {eiLostLocal, "Local variable declarations must be at the start of a function"},
      {eiConstantAssignment, "Unknown Error"},
      {eiCodeArray, "Type 'code' can't be used to create an array"},
      {eiConstantLocal, "Local variables can not be constant"},
      {eiRecursiveLocals, "Recursive function calls are not permitted in local declarations"},
      {eiNoFunctionParams, "Function calls must have a parameter list"},
      {eiNestingTooDeep, "Nesting too deep"},
      {TErrorType(ErrorTypeCount), "Unknown Error"},
      {TErrorType(200), "Unknown Error"},
      {TErrorType(255), "Unknown Error"},
  };
  for (const auto& C : Cases) EXPECT_EQ(Make(C.Kind)->ToString(), C.Message) << int(C.Kind);
}

// Text in Info is quoted with the token kind after it in parentheses: "5" with ttNumber gives '5'
// (number). Without Info the kind's name takes the quoted place, so ttLine gives 'newline'. The
// expected token is shown by its kind name in both forms.
TEST_F(Records, Tokens) {
  TErrorInfo* E = WithInfo(eiExpectedToken, "5");
  E->ExpectedToken = ttIdentifier;
  E->FoundToken = ttNumber;
  EXPECT_EQ(E->ToString(), "Expected 'identifier', but found '5' (number)");

  E = Make(eiExpectedToken);
  E->ExpectedToken = ttParentClose;
  E->FoundToken = ttLine;
  EXPECT_EQ(E->ToString(), "Expected 'closing parenthesis', but found 'newline'");

  E = WithInfo(eiUnexpectedToken, "foo");
  E->UnexpectedToken = ttIdentifier;
  EXPECT_EQ(E->ToString(), "Unexpected 'foo' (identifier)");

  E = Make(eiUnexpectedToken);
  E->UnexpectedToken = ttEndFunction;
  EXPECT_EQ(E->ToString(), "Unexpected 'endfunction'");
}

// Singular or plural goes by the marked length, not by the text.
TEST_F(Records, InvalidCharacters) {
  // Lengths 0 and 1 take the singular and 2 or more the plural. Several rows pair a length with a
  // text of another size, so counting the characters of Info would fail them.
  struct {
    uint32_t Length;
    const char* Info;
    const char* Message;
  } const Cases[] = {
      {0, "~", "Invalid character '~'"},   {1, "~", "Invalid character '~'"},
      {1, "ab", "Invalid character 'ab'"}, {2, "!~", "Invalid characters '!~'"},
      {3, "a", "Invalid characters 'a'"},
  };
  for (const auto& C : Cases) {
    TErrorInfo* E = WithInfo(eiInvalidChars, C.Info);
    E->Length = C.Length;
    EXPECT_EQ(E->ToString(), C.Message);
  }
  // Here the scanner sets the length itself: adjacent invalid bytes form one diagnostic, so two
  // bytes give the plural, and they appear in the message unchanged.
  EXPECT_EQ(ScanDiagnostics("x \x80 y")[0].Message, "Invalid character '\x80'");
  EXPECT_EQ(ScanDiagnostics("x \x80\x81 y")[0].Message, "Invalid characters '\x80\x81'");
}

TEST_F(Records, Literals) {
  TErrorInfo* E = Make(eiInvalidRawId);
  // The largest size is above 2147483647; formatted as a signed 32-bit number it would come out as
  // -294967296.
  for (uint32_t Size : {0u, 3u, 4000000000u}) {
    E->RawIdLength = Size;
    EXPECT_EQ(E->ToString(), "Raw id with size " + std::to_string(Size) +
                                 " found, but the length must be 4 or 1");
  }
  E = Make(eiInvalidStringEscape);
  // The character goes into the message raw, even a quote or a line break. The expected text
  // starts from a std::string because adding a char to a literal would only move the pointer.
  for (char C : {'q', '"', '\n', '\xff'}) {
    E->EscapeChar = C;
    EXPECT_EQ(E->ToString(), std::string("'") + C + "' is not a valid string escape character");
  }
}

TEST_F(Records, Names) {
  auto Variable = Named<TVariable>("count", itVariable);
  auto Function = Named<TFunction>("f", itFunction);
  auto Child = TDocumentInfo{};
  Child.Name = "Some command";

  TErrorInfo* E = Make(eiChildErrors);
  E->Child = &Child;
  EXPECT_EQ(E->ToString(), "Some command has errors");

  E = Make(eiRedeclared);
  E->Identifier = &Variable;
  E->InfoPointer = IdentifierTypeNames[itVariable];
  EXPECT_EQ(E->ToString(), "'count' has already been declared as a variable");
  // A missing kind name leaves the sentence open after "a ", trailing space included.
  E->InfoPointer = nullptr;
  EXPECT_EQ(E->ToString(), "'count' has already been declared as a ");

  E = Make(eiExpectedIdentifier);
  // The found name comes from InfoPointer, while both kinds come from the enum fields, so the same
  // record can be rendered again after changing only those.
  E->ExpectedIdentifier = itType;
  E->FoundIdentifier = itVariable;
  E->InfoPointer = "count";
  EXPECT_EQ(E->ToString(), "Expected 'type', but found 'count' (variable)");
  E->ExpectedIdentifier = itFunction;
  E->FoundIdentifier = itUndeclared;
  EXPECT_EQ(E->ToString(), "Expected 'function', but found 'count' (undeclared)");

  EXPECT_EQ(WithInfo(eiUndeclaredIdentifier, "foo")->ToString(), "Undeclared identifier 'foo'");
  EXPECT_EQ(Make(eiUndeclaredIdentifier)->ToString(), "Undeclared identifier ''");
  EXPECT_EQ(WithInfo(eiConstantNeedInit, "c")->ToString(),
            "Constant variable 'c' needs initialization");

  // The kind in parentheses is the declaration's own IdentifierType, set by Named.
  E = Make(eiUnexpectedIdentifier);
  E->Identifier = &Function;
  EXPECT_EQ(E->ToString(), "Unexpected identifier 'f' (function)");

  struct {
    TErrorType Kind;
    const char* Message;
  } const OfVariable[] = {
      {eiUsedInDeclaration, "'count' is used in it's own declaration"},
      {eiUninitializedVariable, "'count' is used before it's initialized"},
      {eiVariableInConstant, "Variable 'count' is not constant"},
      {eiArrayInitiation, "Array variable 'count' can't be initialized"},
      {eiVariableAssignmentInConstant, "Can't assign to variable 'count' in a constant function"},
      {eiVariableNotArray, "Variable 'count' is not an array"},
      {eiVariableArray, "Variable 'count' is an array"},
  };
  for (const auto& C : OfVariable) {
    E = Make(C.Kind);
    E->Identifier = &Variable;
    EXPECT_EQ(E->ToString(), C.Message);
  }

  // These kinds take the name from CalledFunction, where the table above uses Identifier.
  struct {
    TErrorType Kind;
    const char* Message;
  } const OfFunction[] = {
      {eiFunctionInGlobal, "User function 'f' can't be used in globals"},
      {eiFunctionInConstant, "Function 'f' is not constant"},
      {eiCodeParams, "Function 'f' passed as code can't have parameters"},
  };
  for (const auto& C : OfFunction) {
    E = Make(C.Kind);
    E->CalledFunction = &Function;
    EXPECT_EQ(E->ToString(), C.Message);
  }
}

TEST_F(Records, Types) {
  auto Real = Named<TType>("real", itType);
  auto Integer = Named<TType>("integer", itType);
  TErrorInfo* E = Make(eiConvertType);
  E->FromType = &Real;
  E->ToType = &Integer;
  EXPECT_EQ(E->ToString(), "Unable to convert type 'real' to type 'integer'");
  E = Make(eiArithmetic);
  E->FromType = &Real;
  EXPECT_EQ(E->ToString(), "Cannot perform arithmetic operations on type 'real'");
  E = Make(eiBoolean);
  E->FromType = &Integer;
  EXPECT_EQ(E->ToString(), "Cannot perform logic operations on type 'integer'");
}

TEST_F(Records, Functions) {
  auto F = Named<TFunction>("f", itFunction);
  // Only the addresses of A and B matter: the message needs the size of the list, here 2.
  TVariable A, B;
  F.Header.Parameters = {&A, &B};
  TErrorInfo* E = Make(eiParameterCount);
  E->CalledFunction = &F;
  E->ParameterCount = 3;
  EXPECT_EQ(E->ToString(), "Function 'f' needs 2 parameters, but found 3");
  // The declared parameters are counted when the message is rendered.
  F.Header.Parameters.clear();
  E->ParameterCount = -1;
  EXPECT_EQ(E->ToString(), "Function 'f' needs 0 parameters, but found -1");

  // Only the built-in "nothing" itself counts, not a type of that name.
  auto Nothing = Named<TType>("nothing", itType);
  // Were NothingType null, the null return type below would equal it and the two messages could
  // not be told apart.
  ASSERT_NE(NothingType, nullptr);
  E = Make(eiWrongReturn);
  E->CalledFunction = &F;
  F.Header.Returns = NothingType;
  EXPECT_EQ(E->ToString(), "Cannot return a value from function 'f'");
  // The cast gives both list elements the type TType*, which the braced list needs to be deduced.
  // A null return type counts as returning a value.
  for (TType* Other : {&Nothing, static_cast<TType*>(nullptr)}) {
    F.Header.Returns = Other;
    EXPECT_EQ(E->ToString(), "Cannot return without a value from function 'f'");
  }
}

// Three messages cut a name to its first 255 characters; the others do not.
TEST_F(Records, LongNames) {
  // Long has 260 characters and Cut ends in "abcde". The distinct letters at the end make a cut
  // one place off visible.
  const std::string Long = std::string(250, 'n') + "abcdefghij";
  const std::string Cut = Long.substr(0, 255);
  auto Variable = Named<TVariable>(Long.c_str(), itVariable);
  auto Type = Named<TType>(Long.c_str(), itType);
  // A name of exactly 255 characters is the longest that must come through whole.
  const std::string Exact(255, 'e');
  auto ExactVariable = Named<TVariable>(Exact.c_str(), itVariable);

  TErrorInfo* E = Make(eiRedeclared);
  E->Identifier = &Variable;
  E->InfoPointer = "variable";
  EXPECT_EQ(E->ToString(), "'" + Cut + "' has already been declared as a variable");
  E->Identifier = &ExactVariable;
  EXPECT_EQ(E->ToString(), "'" + Exact + "' has already been declared as a variable");

  E = Make(eiUsedInDeclaration);
  E->Identifier = &Variable;
  EXPECT_EQ(E->ToString(), "'" + Cut + "' is used in it's own declaration");
  E = Make(eiUninitializedVariable);
  E->Identifier = &Variable;
  EXPECT_EQ(E->ToString(), "'" + Cut + "' is used before it's initialized");

  E = Make(eiVariableArray);
  E->Identifier = &Variable;
  EXPECT_EQ(E->ToString(), "Variable '" + Long + "' is an array");
  // Two full names make this message longer than 520 characters.
  E = Make(eiConvertType);
  E->FromType = &Type;
  E->ToType = &Type;
  EXPECT_EQ(E->ToString(), "Unable to convert type '" + Long + "' to type '" + Long + "'");
  EXPECT_EQ(WithInfo(eiUndeclaredIdentifier, Long.c_str())->ToString(),
            "Undeclared identifier '" + Long + "'");
}

TEST_F(Records, RenderingChangesNothing) {
  TErrorInfo* E = WithInfo(eiExpectedToken, "x");
  E->ExpectedToken = ttComma;
  E->FoundToken = ttIdentifier;
  // Other tests render one record repeatedly while changing single fields, which works only if
  // ToString leaves the record as it was.
  const std::string First = E->ToString();
  EXPECT_EQ(E->ToString(), First);
  EXPECT_STREQ(E->Info, "x");
  EXPECT_EQ(E->ExpectedToken, ttComma);
}

}  // namespace
}  // namespace torvane::test
