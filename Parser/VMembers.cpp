// Member access in a vJass check: the dot after a value or a type name, the
// operators a struct declares ("[]", "[]=", and the operator methods read
// and set as members are), the members of functions and methods
// (".evaluate", ".execute", ".name"), and the rules of the struct types (a
// struct converts to and from integer, and takes its arithmetic).
#include <cstring>
#include <string>

#include "Blocks.h"
#include "Documents.h"
#include "Expressions.h"
#include "Index.h"
#include "Program.h"
#include "Statements.h"
#include "TypesUtils.h"
#include "VJassWords.h"

namespace torvane {

bool TStruct::Extends(const TStruct* Other) const {
  for (const TStruct* Inner = this; Inner; Inner = Inner->Parent)
    if (Inner == Other) return true;
  return false;
}

TIdentifier* TStruct::FindMember(const char* Start, const char* Stop, TStruct*& Owner) {
  const uint32_t NameHash = HashName(Start, Stop);
  for (Owner = this; Owner; Owner = Owner->Parent)
    if (TIdentifier* Found = Owner->Members.Lookup(NameHash, Start, uint32_t(Stop - Start))) return Found;
  return nullptr;
}

namespace {

std::string TextOf(const TTokenInfo& Token) { return std::string(Token.Start, Token.Stop); }

void Report(TErrorType Kind, const TTokenInfo& At, const std::string& Message) {
  TErrorInfo* Error = TErrorInfo::Create(Kind, At);
  Error->Info = StrNew(Message.data(), Message.data() + Message.size());
  Error->Report();
}

std::string NameOf(const TType* Type) { return Type && Type->Name ? Type->Name : ""; }

bool IntegerLike(TType* Type) {
  TType* Base = TType::BaseType(Type);
  return Base == IntegerType || Base == IntegerConstantType || Base == NullType;
}

// A struct converts to and from integer, and to a struct it extends. The
// compiler passes "function f" where a boolexpr is wanted as Condition(function f).
bool StructConverts(TType* From, TType* To) {
  TProgram* Program = CurrentProgram;
  if (!Program) return false;
  if (From == CodeConstantType) return To && To->Name && std::strcmp(To->Name, "boolexpr") == 0;
  TStruct* A = Program->StructOf(From);
  TStruct* B = Program->StructOf(To);
  if (A && B) return A->Extends(B);
  if (A) return IntegerLike(To);
  if (B) return IntegerLike(From);
  return false;
}

bool StructArithmetic(TType* Type) { return CurrentProgram && CurrentProgram->StructOf(Type); }

// A struct where another struct or a real is expected: the compiler
// converts it, as the integer it is; a warning.
bool MixedStructs(const TRangeInfo& Range, TType* From, TType* To) {
  TProgram* Program = CurrentProgram;
  TStruct* A = Program ? Program->StructOf(From) : nullptr;
  TStruct* B = Program ? Program->StructOf(To) : nullptr;
  const TType* ToBase = TType::BaseType(To);
  if (!A || (!B && ToBase != RealType)) return false;
  TErrorInfo* Error = TErrorInfo::Create(eiStructConversion, Range);
  const std::string Message =
      B ? "Struct " + QuotedText(A->Name) + " taken for struct " + QuotedText(B->Name) +
              ": the compiler converts any struct to any other"
        : "Struct " + QuotedText(A->Name) + " taken for type " + QuotedText(NameOf(To)) +
              ": the compiler converts it as the integer it is";
  Error->Info = StrNew(Message.data(), Message.data() + Message.size());
  ReportWarning(Error);
  return true;
}

// Where a "set" target ends: what may be assigned there, once found.
struct TAssign {
  bool Found = false;
  TType* Type = nullptr;  // the type of the value assigned; nullptr: unknown
};

// Passes over the rest of a member that could not be resolved: its index
// or its arguments.
void SkipRest(TRangeInfo& Range) {
  while (CurrentToken.Token == ttParentOpen || CurrentToken.Token == ttSquareOpen) {
    int Balance = 0;
    do {
      if (CurrentToken.Token == ttLine || CurrentToken.Token == ttEnd) return;
      if (CurrentToken.Token == ttParentOpen || CurrentToken.Token == ttSquareOpen) ++Balance;
      if (CurrentToken.Token == ttParentClose || CurrentToken.Token == ttSquareClose) --Balance;
      Next(Range);
    } while (Balance > 0);
  }
}

// The member Name of Struct or of a struct it extends, for a use through
// the type (ThroughType) or an instance: an operator method declared both
// static and not is found in the form the use wants.
TIdentifier* FindOperand(TStruct* Struct, const std::string& Name, bool ThroughType, TStruct*& Owner,
                         int Depth = 0) {
  TIdentifier* Found = Struct->FindMember(Name.data(), Name.data() + Name.size(), Owner);
  // A module's code sees its private members in every struct it is in.
  if (const TItem* Item = CurrentProgram->CurrentItem; !Found && Item && Item->Module) {
    auto Privates = Struct->ModulePrivates.find(Item->Module);
    if (Privates != Struct->ModulePrivates.end()) {
      Found = Privates->second->Lookup(HashName(Name.data(), Name.data() + Name.size()), Name.data(),
                                       uint32_t(Name.size()));
      Owner = Struct;
    }
  }
  // What the struct lacks, its delegates may have, the first one first.
  for (const TStruct* With = Struct; !Found && With && Depth < 8; With = With->Parent)
    for (TVariable* Delegate : With->Delegates)
      if (TStruct* Target = CurrentProgram->StructOf(Delegate->VariableType))
        if ((Found = FindOperand(Target, Name, false, Owner, Depth + 1))) break;
  if (!Found || Found->IdentifierType != itFunction) return Found;
  const uint8_t Flags = Owner->FlagsOf(Found);
  if (!(Flags & mfOperator) || bool(Flags & mfStatic) == ThroughType) return Found;
  const std::string Other = Name + OtherOperatorSuffix;
  TStruct* OtherOwner = nullptr;
  if (TIdentifier* Twin = Struct->FindMember(Other.data(), Other.data() + Other.size(), OtherOwner)) {
    Owner = OtherOwner;
    return Twin;
  }
  return Found;
}

// The operator method Name of Struct or a struct it extends, for a use
// through the type or an instance.
TFunction* OperatorOf(TStruct* Struct, const std::string& Name, bool ThroughType, TStruct*& Owner) {
  TIdentifier* Found = FindOperand(Struct, Name, ThroughType, Owner);
  if (!Found || Found->IdentifierType != itFunction || !(Owner->FlagsOf(Found) & mfOperator)) return nullptr;
  return static_cast<TFunction*>(Found);
}

// Reports a use of the member Spelling of Owner, with Flags, at Name that
// its flags forbid: a private one outside its struct, an instance member
// through the type (ThroughType), a static one through an instance.
void CheckAccess(const TTokenInfo& Name, const std::string& Spelling, TStruct* Owner, uint8_t Flags,
                 bool ThroughType) {
  TStruct* Self = CurrentProgram->CurrentStruct();
  if ((Flags & mfPrivate) && Self != Owner) {
    Report(eiPrivateName, Name, QuotedText(Spelling) + " is private to struct " + QuotedText(Owner->Name));
  } else if (ThroughType && !(Flags & mfStatic)) {
    Report(eiMemberAccess, Name,
           QuotedText(Spelling) + " is an instance member of " + QuotedText(Owner->Name) +
               ": it needs an instance, not the type");
  } else if (!ThroughType && (Flags & mfStatic)) {
    // The compiler takes the struct of the instance, which it leaves unused.
    TErrorInfo* Error = TErrorInfo::Create(eiStaticAccess, Name);
    const std::string Message = QuotedText(Spelling) + " is a static member of " + QuotedText(Owner->Name) +
                                ": the instance it is reached through is not used";
    Error->Info = StrNew(Message.data(), Message.data() + Message.size());
    ReportWarning(Error);
  }
}

// Whether Function is an operator method of the struct of the code being
// checked (or of one it extends): a name it reads without "this.".
bool OperatorOfOwnStruct(const TIdentifier* Function) {
  for (const TStruct* Self = CurrentProgram->CurrentStruct(); Self; Self = Self->Parent)
    if (Self->FlagsOf(Function) & mfOperator) return true;
  return false;
}

// Whether a member named alone (or after a lone dot) in the code being
// checked goes through the type: in a static method, unless it declares a
// "this" of its own, which the compiled member reads then take.
bool ThroughTypeAlone() {
  const TItem* Item = CurrentProgram->CurrentItem;
  if (!Item || !(Item->Flags & mfStatic)) return false;
  static constexpr char This[] = "this";
  const uint32_t Length = 4;
  const uint32_t NameHash = HashName(This, This + Length);
  for (const TScope* Scope = CurrentScope; Scope && Scope != &Item->Struct->Members; Scope = Scope->Parent)
    if (TIdentifier* Found = Scope->Lookup(NameHash, This, Length); Found && Found->IdentifierType == itVariable)
      return false;
  return true;
}

// The argument of an operator method against its first parameter (when it
// has one), the expression at the current token.
void ParseOperand(TRangeInfo& Range, const TFunction* Operator, size_t Parameter) {
  TRangeInfo Argument;
  Argument.Create();
  TType* Type = ParseExpression(Argument);
  Range.Expand(Argument);
  const auto& Types = Operator ? Operator->Header.ParameterTypes : std::vector<TType*>();
  TType* Expected = Parameter < Types.size() ? Types[Parameter] : nullptr;
  if (!CanConvertType(Type, Expected)) ReportConvert(Argument, Type, Expected);
}

// "[" index "]" after a value of type Left, or after the type itself with
// ThroughType: the struct's operator "[]", or "[]=" before "=" in a "set"
// target (Assign), or for an array struct through its type, an instance.
// With Opened, the "[" is passed already, and a fault is reported at Name.
TType* ParseIndexOperator(TRangeInfo& Range, TType* Left, bool ThroughType, TAssign* Assign,
                          const TTokenInfo* Opened = nullptr) {
  const TTokenInfo Open = Opened ? *Opened : CurrentToken;
  TStruct* Struct = CurrentProgram->StructOf(Left);
  if (!Struct) {
    if (Left) Report(eiNoOperator, Open, "Type " + QuotedText(NameOf(Left)) + " has no operator '[]'");
    if (Opened) {
      ParseOperand(Range, nullptr, 0);
      if (CurrentToken.Token == ttSquareClose) Next(Range);
    }
    SkipRest(Range);
    return nullptr;
  }
  TStruct* Owner = nullptr;
  TFunction* Getter = OperatorOf(Struct, "[]", ThroughType, Owner);
  // An array struct's type indexed is an instance unless a static "[]" says otherwise.
  if (Getter && ThroughType && Struct->ArrayStruct && !(Owner->FlagsOf(Getter) & mfStatic)) Getter = nullptr;
  TStruct* SetterOwner = nullptr;
  TFunction* Setter = Assign ? OperatorOf(Struct, "[]=", ThroughType, SetterOwner) : nullptr;
  const TFunction* Operator = Getter ? Getter : Setter;
  if (!Opened) Next(Range);
  ParseOperand(Range, Operator, 0);
  if (CurrentToken.Token == ttSquareClose)
    Next(Range);
  else
    Expected(ttSquareClose);
  if (Assign && CurrentToken.Token == ttAssign) {
    Assign->Found = true;
    if (Setter) {
      CheckAccess(Open, "[]=", SetterOwner, SetterOwner->FlagsOf(Setter), ThroughType);
      const auto& Types = Setter->Header.ParameterTypes;
      Assign->Type = Types.size() > 1 ? Types[1] : nullptr;
    } else if (!(ThroughType && Struct->ArrayStruct)) {
      Report(eiNoOperator, Open, "Struct " + QuotedText(Struct->Name) + " has no operator '[]='");
    }
    return nullptr;
  }
  if (Getter) {
    CheckAccess(Open, "[]", Owner, Owner->FlagsOf(Getter), ThroughType);
    return Getter->Header.Returns;
  }
  // An array struct's type indexed is the instance of that number.
  if (ThroughType && Struct->ArrayStruct) return Struct->Type;
  Report(eiNoOperator, Open, "Struct " + QuotedText(Struct->Name) + " has no operator '[]'");
  return nullptr;
}

// "F.NAME" after function interface Interface, at NAME: the function NAME
// as a value of the interface, whose heading must be the interface's.
TType* FunctionOfInterface(TRangeInfo& Range, TStruct* Interface, const TTokenInfo& Name) {
  const std::string Spelling = TextOf(Name);
  TIdentifier* Found = LookUp(CurrentScope, Spelling);
  if (CurrentIndex) CurrentIndex->Used(Name, Found);
  Next(Range);
  if (!Found || Found->IdentifierType != itFunction) {
    Report(eiUndeclaredMember, Name,
           QuotedText(Spelling) + " is not a function: function interface " + QuotedText(Interface->Name) +
               " takes a function of its heading");
    return Interface->Type;
  }
  const uint32_t Length = 8;
  TIdentifier* Evaluate = Interface->Members.Lookup(HashName("evaluate", "evaluate" + Length), "evaluate", Length);
  if (Evaluate && Evaluate->IdentifierType == itFunction) {
    auto* Wanted = static_cast<TFunction*>(Evaluate);
    auto* Given = static_cast<TFunction*>(Found);
    if (!SameHeading(Given->Header, Wanted->Header))
      Report(eiSignatureMismatch, Name,
             "Function " + QuotedText(Spelling) + " " + HeadingOf(Given) + " does not fit function interface " +
                 QuotedText(Interface->Name) + ", which " + HeadingOf(Wanted));
  }
  return Interface->Type;
}

// The member of a value of type Left (of the type itself, with ThroughType)
// named at the current token, with what it takes: a call's arguments, an
// array's index. With Assign, a member or an operator that may be set,
// followed by "=", is left in Assign.
TType* ParseMember(TRangeInfo& Range, TType* Left, bool ThroughType, TAssign* Assign) {
  TProgram& Program = *CurrentProgram;
  const TTokenInfo Name = CurrentToken;
  TStruct* Struct = Program.StructOf(Left);
  if (!Struct) {
    if (Left) Report(eiNoMembers, Name, "Type " + QuotedText(NameOf(Left)) + " has no members");
    Next(Range);
    SkipRest(Range);
    return nullptr;
  }
  const std::string Spelling = TextOf(Name);
  if (ThroughType && Struct->Kind == stFunctionInterface) return FunctionOfInterface(Range, Struct, Name);
  TStruct* Owner = nullptr;
  TIdentifier* Member = FindOperand(Struct, Spelling, ThroughType, Owner);
  // A member that is only set: "operator x=".
  if (!Member && Assign) Member = OperatorOf(Struct, Spelling + "=", ThroughType, Owner);
  if (CurrentIndex) CurrentIndex->Used(Name, Member);
  if (!Member) {
    Report(eiUndeclaredMember, Name, QuotedText(Spelling) + " is not a member of struct " + QuotedText(Struct->Name));
    Next(Range);
    SkipRest(Range);
    return nullptr;
  }
  const uint8_t Flags = Owner->FlagsOf(Member);
  // A method through the type without an argument list is its pointer: an
  // instance method's takes the instance first.
  if (ThroughType && Member->IdentifierType == itFunction && !(Flags & (mfStatic | mfOperator)) &&
      Program.FunctionPointer) {
    const char* After = Name.Stop;
    while (*After == ' ' || *After == '\t') ++After;
    if (*After != '(' && *After != '.') {
      Next(Range);
      return Program.FunctionPointer;
    }
  }
  // A delegate's member is reached through the delegate's value.
  if (!Struct->Extends(Owner)) ThroughType = false;
  CheckAccess(Name, Spelling, Owner, Flags, ThroughType);
  if (Member->IdentifierType == itFunction && (Flags & mfOperator)) {
    // An operator read or set as a member is.
    Next(Range);
    if (Assign && CurrentToken.Token == ttAssign) {
      TStruct* SetterOwner = nullptr;
      TFunction* Setter = OperatorOf(Struct, Spelling + "=", ThroughType, SetterOwner);
      if (!Setter)
        Report(eiReadonlyMember, Name,
               QuotedText(Spelling) + " of struct " + QuotedText(Owner->Name) + " has no operator " +
                   QuotedText(Spelling + "=") + ": it cannot be set");
      Assign->Found = true;
      Assign->Type = Setter && !Setter->Header.ParameterTypes.empty() ? Setter->Header.ParameterTypes[0] : nullptr;
      return nullptr;
    }
    return static_cast<TFunction*>(Member)->Header.Returns;
  }
  if (Member->IdentifierType == itFunction) return ParseFunctionCall(Range, static_cast<TFunction*>(Member));
  if (Member->IdentifierType != itVariable) {
    UnexpectedIdentifier(Member);
    Next(Range);
    return nullptr;
  }
  auto* Variable = static_cast<TVariable*>(Member);
  if (Variable->Has(vfArray)) {
    Left = ParseVariable(Range, Variable, false);
  } else {
    // An index after it is its type's operator, which the chain takes.
    Next(Range);
    Left = Variable->VariableType;
  }
  if (Assign && CurrentToken.Token == ttAssign) {
    TStruct* Self = Program.CurrentStruct();
    if ((Flags & mfReadonly) && !(Self && Self->Extends(Owner)))
      Report(eiReadonlyMember, Name,
             QuotedText(Spelling) + " is readonly: only struct " + QuotedText(Owner->Name) + " may set it");
    Assign->Found = true;
    Assign->Type = Left;
  }
  return Left;
}

// The members at the dots, and the indexes, after a value of type Left
// (through its type itself, with ThroughType), up to the last one. With
// Assign, a member, an element or an operator that may be set, followed by
// "=", ends the chain there and is left in Assign.
TType* ParseChain(TRangeInfo& Range, TType* Left, bool ThroughType, TAssign* Assign) {
  for (;;) {
    if (CurrentToken.Token == ttSquareOpen) {
      Left = ParseIndexOperator(Range, Left, ThroughType, Assign);
    } else if (CurrentToken.Token == ttDot) {
      Next(Range);
      // A member may be named by a word of JASS ("t.extends(u)").
      if (!(CurrentToken.Token >= FirstKeyword && CurrentToken.Token < TokenTypeCount) && !Check(ttIdentifier))
        return nullptr;
      Left = ParseMember(Range, Left, ThroughType, Assign);
    } else {
      return Left;
    }
    if (Assign && Assign->Found) return Left;
    ThroughType = false;
  }
}

// ".x" at the current dot: a member of the method's instance, or in a
// static method of its struct (as "thistype.x"), with what follows.
TType* ParseLeadingDot(TRangeInfo& Range, TAssign* Assign) {
  TProgram& Program = *CurrentProgram;
  TStruct* Self = Program.CurrentStruct();
  if (!Self || !CurrentFunction) {
    Report(eiOutsideStruct, CurrentToken, "'.' without a value needs a method");
    return ParseChain(Range, nullptr, false, Assign);
  }
  return ParseChain(Range, Self->Type, ThroughTypeAlone(), Assign);
}

TType* MemberAccess(TRangeInfo& Range, TType* Left, bool Leading) {
  if (Leading) return ParseLeadingDot(Range, nullptr);
  return ParseChain(Range, Left, false, nullptr);
}

TType* IndexOperator(TRangeInfo& Range, const TTokenInfo& NameToken, TType* Left) {
  return ParseIndexOperator(Range, Left, false, nullptr, &NameToken);
}

// An operand that starts with the name of Type, at the name: "S.create()",
// the typecast "S(x)", "S[i]", with the members after it (up to Assign, as
// ParseChain takes it).
TType* ParseTypeOperand(TRangeInfo& Range, TType* Type, TAssign* Assign) {
  const TTokenInfo Name = CurrentToken;
  Next(Range);
  if (CurrentToken.Token == ttDot || CurrentToken.Token == ttSquareOpen)
    return ParseChain(Range, Type, true, Assign);
  if (CurrentToken.Token == ttParentOpen) {
    // A typecast: the value of its argument, seen as Type.
    Next(Range);
    TRangeInfo Argument;
    Argument.Create();
    TType* From = ParseExpression(Argument);
    Range.Expand(Argument);
    if (From && !CanConvertType(From, Type) && !CanConvertType(From, IntegerType))
      ReportConvert(Argument, From, Type);
    if (CurrentToken.Token == ttParentClose)
      Next(Range);
    else
      Expected(ttParentClose);
    return ParseChain(Range, Type, false, Assign);
  }
  TErrorInfo* Error = TErrorInfo::Create(eiUnexpectedIdentifier, Name);
  Error->Identifier = Type;
  Error->Report();
  return nullptr;
}

TType* TypeOperand(TRangeInfo& Range, TType* Type) { return ParseTypeOperand(Range, Type, nullptr); }

// ".evaluate(...)", ".execute(...)", ".name" after the name of Function.
TType* FunctionMember(TRangeInfo& Range, TFunction* Function) {
  Next(Range);
  if (!Check(ttIdentifier)) return nullptr;
  static constexpr char Evaluate[] = "evaluate", Execute[] = "execute", Name[] = "name", Exists[] = "exists";
  const TTokenInfo Member = CurrentToken;
  if (ComparePChar(Member.Start, Member.Stop, Evaluate) || ComparePChar(Member.Start, Member.Stop, Execute)) {
    TType* Returns = ParseFunctionCall(Range, Function);
    return ComparePChar(Member.Start, Member.Stop, Evaluate) ? Returns : NothingType;
  }
  if (ComparePChar(Member.Start, Member.Stop, Name)) {
    Next(Range);
    return StringType;
  }
  // Whether a method is declared: false for an interface's method with
  // "defaults" that the instance's struct lacks.
  if (ComparePChar(Member.Start, Member.Stop, Exists)) {
    Next(Range);
    return BooleanType;
  }
  Report(eiUndeclaredMember, Member,
         QuotedText(TextOf(Member)) + " is not a member of function " +
             QuotedText(Function && Function->Name ? Function->Name : "") +
             ": it has evaluate, execute, name and exists");
  Next(Range);
  SkipRest(Range);
  return nullptr;
}

// Whether the name at the current token has "operator NAME=" in the
// struct of the code being checked.
bool SetterOfOwnStruct() {
  TStruct* Self = CurrentProgram->CurrentStruct();
  TStruct* Owner = nullptr;
  return Self && OperatorOf(Self, TextOf(CurrentToken) + "=", ThroughTypeAlone(), Owner);
}

// The type that an operator of the code's own struct hides by its name
// ("Node", "integer"), or nullptr.
TType* TypeHiddenBy(const TIdentifier* Operator) {
  if (!Operator->Name || !OperatorOfOwnStruct(Operator)) return nullptr;
  const uint32_t Length = uint32_t(std::strlen(Operator->Name));
  auto TypeIn = [&](const TScope* Scope) -> TType* {
    TIdentifier* Found = Scope->Lookup(Operator->NameHash, Operator->Name, Length);
    return Found && Found->IdentifierType == itType ? static_cast<TType*>(Found) : nullptr;
  };
  for (const TScope* Scope = CurrentScope; Scope; Scope = Scope->Parent)
    if (TType* Type = TypeIn(Scope)) return Type;
  for (const TScope* Scope : RootScopes)
    if (TType* Type = TypeIn(Scope)) return Type;
  return nullptr;
}

// Whether the word of JASS at the current token names a member of the
// struct of the code being checked ("type" for "readonly integer type").
bool OwnWordMember() {
  TStruct* Self = CurrentProgram->CurrentStruct();
  TStruct* Owner = nullptr;
  return Self && FindOperand(Self, TextOf(CurrentToken), ThroughTypeAlone(), Owner);
}

// That member and what follows it; a static one is reached through the type.
TType* ParseWordMember(TRangeInfo& Range, TAssign* Assign) {
  TStruct* Self = CurrentProgram->CurrentStruct();
  TStruct* Owner = nullptr;
  const TIdentifier* Member = FindOperand(Self, TextOf(CurrentToken), ThroughTypeAlone(), Owner);
  const bool Static = Member && (Owner->FlagsOf(Member) & mfStatic);
  return ParseChain(Range, ParseMember(Range, Self->Type, ThroughTypeAlone() || Static, Assign), false, Assign);
}

bool WordMember(TRangeInfo& Range, TType*& Type) {
  if (!OwnWordMember()) return false;
  Type = ParseWordMember(Range, nullptr);
  return true;
}

bool UnfitCall(TRangeInfo& Range, TFunction* Function, int32_t Count, TType*& Type) {
  if (Count >= 0) {
    // "Node(x)" where an operator "Node" hides the type Node: the typecast.
    if (!Function) return false;
    Type = TypeHiddenBy(Function);
    return Type && Count == 1;
  }
  if (Function && OperatorOfOwnStruct(Function)) {
    Type = Function->Header.Returns;
    return true;
  }
  if (CurrentToken.Token != ttDot) {
    // A function named alone is its pointer, for a function interface; a
    // native has none.
    if (!Function || Function->Native || !CurrentProgram || !CurrentProgram->FunctionPointer) return false;
    Type = CurrentProgram->FunctionPointer;
    return true;
  }
  Type = FunctionMember(Range, Function);
  return true;
}

// "function S.m" or "function thistype.m": a static method that takes
// nothing, as code.
void CodeOfMethod(TRangeInfo& Range) {
  TIdentifier* Found = CurrentScope->Find(true);
  if (CurrentIndex && Found) CurrentIndex->Used(CurrentToken, Found);
  TStruct* Struct = Found && Found->IdentifierType == itType
                        ? CurrentProgram->StructOf(static_cast<TType*>(Found))
                        : nullptr;
  if (!Struct) {
    CurrentScope->FindFunction(false);
    Next(Range);
    SkipRest(Range);
    return;
  }
  Next(Range);
  Next(Range);  // the dot
  if (!Check(ttIdentifier)) return;
  const TTokenInfo Name = CurrentToken;
  TStruct* Owner = nullptr;
  TIdentifier* Member = FindOperand(Struct, TextOf(Name), true, Owner);
  if (CurrentIndex) CurrentIndex->Used(Name, Member);
  Next(Range);
  if (!Member || Member->IdentifierType != itFunction) {
    Report(eiUndeclaredMember, Name,
           QuotedText(TextOf(Name)) + " is not a method of struct " + QuotedText(Struct->Name));
    return;
  }
  auto* Method = static_cast<TFunction*>(Member);
  CheckAccess(Name, TextOf(Name), Owner, Owner->FlagsOf(Member), true);
  if (!Method->Header.Parameters.empty()) {
    TErrorInfo* Error = TErrorInfo::Create(eiCodeParams, Name);
    Error->CalledFunction = Method;
    Error->Report();
  }
}

void ElementSet(const TTokenInfo& NameToken, TType* Left, bool Opened) {
  TRangeInfo Range;
  Range.Create();
  TAssign Assign;
  if (Opened) Left = ParseIndexOperator(Range, Left, false, &Assign, &NameToken);
  if (!Assign.Found) ParseChain(Range, Left, false, &Assign);
  Match(ttAssign);
  ParseRootExpression(Assign.Found ? Assign.Type : nullptr);
  MatchLineEnd();
}

// "set" or "call" past the keyword: a target that starts with ".", a type
// name, a call, or a name right before "." or "[" goes through the chain;
// anything else is left to the JASS statement.
bool MemberStatement(bool Set) {
  TRangeInfo Range;
  Range.Create();
  TAssign Assign;
  TAssign* Wanted = Set ? &Assign : nullptr;
  if (CurrentToken.Token == ttDot) {
    ParseLeadingDot(Range, Wanted);
  } else if (CurrentToken.Token >= FirstKeyword && CurrentToken.Token < TokenTypeCount && OwnWordMember()) {
    // A member named by a word of JASS, alone in its struct's code.
    ParseWordMember(Range, Wanted);
  } else if (CurrentToken.Token == ttIdentifier) {
    // The compiler takes blanks before the dot ("call trig .add(u)").
    const char* Behind = CurrentToken.Stop;
    while (*Behind == ' ' || *Behind == '\t') ++Behind;
    const char After = *Behind;
    TIdentifier* Found = CurrentScope->Find(true);
    // A name not found is recorded where it is reported, here or by the JASS statement.
    if (CurrentIndex && Found) CurrentIndex->Used(CurrentToken, Found);
    if (Found && Found->IdentifierType == itType) {
      ParseTypeOperand(Range, static_cast<TType*>(Found), Wanted);
    } else if (Found && Found->IdentifierType == itVariable &&
               (After == '.' || (After == '[' && !Set))) {
      ParseChain(Range, ParseVariable(Range, static_cast<TVariable*>(Found), false), false, Wanted);
    } else if (Found && Found->IdentifierType == itVariable && After == '[' && Set &&
               !static_cast<TVariable*>(Found)->Has(vfArray)) {
      // Set through the type's operator "[]=".
      Next(Range);
      ParseChain(Range, static_cast<TVariable*>(Found)->VariableType, false, Wanted);
    } else if (TType* Hidden = Found && Found->IdentifierType == itFunction && After == '.' && ThroughTypeAlone()
                                   ? TypeHiddenBy(Found)
                                   : nullptr) {
      // Without an instance, a name that is an operator and a type is the type.
      ParseTypeOperand(Range, Hidden, Wanted);
    } else if (Found && Found->IdentifierType == itFunction && OperatorOfOwnStruct(Found) && After != '(') {
      // An operator of the method's own struct, by its name alone.
      TType* Self = CurrentProgram->CurrentStruct()->Type;
      ParseChain(Range, ParseMember(Range, Self, ThroughTypeAlone(), Wanted), false, Wanted);
    } else if (Found && Found->IdentifierType == itFunction && (!Set || After == '(')) {
      ParseChain(Range, ParseFunctionCall(Range, static_cast<TFunction*>(Found)), false, Wanted);
    } else if (!Found && Set && SetterOfOwnStruct()) {
      // "set x = v" where the struct has only "operator x=".
      ParseMember(Range, CurrentProgram->CurrentStruct()->Type, ThroughTypeAlone(), Wanted);
    } else if (!Found && After == '.') {
      if (CurrentIndex) CurrentIndex->Used(CurrentToken, nullptr);
      ReportWithText(eiUndeclaredIdentifier, CurrentToken);
      Next(Range);
      ParseChain(Range, nullptr, false, Wanted);
    } else {
      return false;
    }
  } else {
    return false;
  }
  if (Set) {
    Match(ttAssign);
    ParseRootExpression(Assign.Found ? Assign.Type : nullptr);
  }
  MatchLineEnd();
  return true;
}

}  // namespace

TIdentifier* DelegatedName() {
  TStruct* Self = CurrentProgram ? CurrentProgram->CurrentStruct() : nullptr;
  if (!Self) return nullptr;
  TStruct* Owner = nullptr;
  TIdentifier* Found = FindOperand(Self, TextOf(CurrentToken), ThroughTypeAlone(), Owner);
  // A member of a struct it extends is its own, by its name alone too.
  return Found && Owner != Self ? Found : nullptr;
}

void SetStructHooks(bool On) {
  ConvertHook = On ? StructConverts : nullptr;
  MixedStructsHook = On ? MixedStructs : nullptr;
  ArithmeticHook = On ? StructArithmetic : nullptr;
  MemberHook = On ? MemberAccess : nullptr;
  TypeNameHook = On ? TypeOperand : nullptr;
  IndexHook = On ? IndexOperator : nullptr;
  CallHook = On ? UnfitCall : nullptr;
  WordNameHook = On ? WordMember : nullptr;
  CodeHook = On ? CodeOfMethod : nullptr;
  MemberStatementHook = On ? MemberStatement : nullptr;
  ElementSetHook = On ? ElementSet : nullptr;
}

}  // namespace torvane
