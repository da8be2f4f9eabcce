// Structs: their types, their members and methods, the methods every struct
// has, member access through the dot, and the rules of the struct types (a
// struct converts to and from integer, and takes its arithmetic).
#include <cstring>
#include <functional>
#include <string>
#include <unordered_set>

#include "Blocks.h"
#include "Documents.h"
#include "Expressions.h"
#include "Index.h"
#include "Program.h"
#include "Statements.h"
#include "TypesUtils.h"
#include "VJassWords.h"

namespace torvane {

namespace {

std::string TextOf(const TTokenInfo& Token) { return std::string(Token.Start, Token.Stop); }

void Report(TErrorType Kind, const TTokenInfo& At, const std::string& Message) {
  TErrorInfo* Error = TErrorInfo::Create(Kind, At);
  Error->Info = StrNew(Message.data(), Message.data() + Message.size());
  Error->Report();
}

std::string NameOf(const TType* Type) { return Type && Type->Name ? Type->Name : ""; }

// Whether Inner is Outer or extends it.
bool Extends(const TStruct* Inner, const TStruct* Outer) {
  for (; Inner; Inner = Inner->Parent)
    if (Inner == Outer) return true;
  return false;
}

// The member named by the current token in Struct or a struct it extends,
// with the struct that declares it.
TIdentifier* FindMember(TStruct* Struct, TStruct*& Owner) {
  for (Owner = Struct; Owner; Owner = Owner->Parent)
    if (TIdentifier* Found = Owner->Members.Find(false)) return Found;
  return nullptr;
}

TIdentifier* MemberNamed(const TStruct* Struct, const char* Name) {
  const uint32_t Length = uint32_t(std::strlen(Name));
  return Struct->Members.Lookup(HashName(Name, Name + Length), Name, Length);
}

// A method the compiler gives every struct that does not declare its own.
TFunction* AddMethod(TStruct* Struct, const char* Name, TType* Returns, uint8_t Flags) {
  if (TIdentifier* Declared = MemberNamed(Struct, Name))
    return Declared->IdentifierType == itFunction ? static_cast<TFunction*>(Declared) : nullptr;
  auto* Method = new TFunction;
  Method->IdentifierType = itFunction;
  Method->Name = StrNew(Name, Name + std::strlen(Name));
  Method->Header.Returns = Returns ? Returns : NothingType;
  Struct->Members.AddNew(Method);
  Struct->Flags[Method] = Flags;
  return Method;
}

bool IntegerLike(TType* Type) {
  TType* Base = TType::BaseType(Type);
  return Base == IntegerType || Base == IntegerConstantType || Base == NullType;
}

// A struct converts to and from integer, and to a struct it extends.
bool StructConverts(TType* From, TType* To) {
  TProgram* Program = CurrentProgram;
  if (!Program) return false;
  TStruct* A = Program->StructOf(From);
  TStruct* B = Program->StructOf(To);
  if (A && B) return Extends(A, B);
  if (A) return IntegerLike(To);
  if (B) return IntegerLike(From);
  return false;
}

bool StructArithmetic(TType* Type) { return CurrentProgram && CurrentProgram->StructOf(Type); }

// Passes over the rest of a member that could not be resolved: its index
// or its arguments.
void SkipRest(TRangeInfo& Range) {
  if (CurrentToken.Token == ttParentOpen || CurrentToken.Token == ttSquareOpen) {
    int Balance = 0;
    do {
      if (CurrentToken.Token == ttLine || CurrentToken.Token == ttEnd) return;
      if (CurrentToken.Token == ttParentOpen || CurrentToken.Token == ttSquareOpen) ++Balance;
      if (CurrentToken.Token == ttParentClose || CurrentToken.Token == ttSquareClose) --Balance;
      Next(Range);
    } while (Balance > 0);
  }
}

// The member at the dots after a value of type Left (through its type
// itself, with ThroughType), up to the last one. With Target, a member
// variable followed by "=" ends the chain and is left in Target.
TType* ParseChain(TRangeInfo& Range, TType* Left, bool ThroughType, TVariable** Target) {
  TProgram& Program = *CurrentProgram;
  while (CurrentToken.Token == ttDot) {
    Next(Range);
    if (!Check(ttIdentifier)) return nullptr;
    const TTokenInfo Name = CurrentToken;
    TStruct* Struct = Program.StructOf(Left);
    if (!Struct) {
      if (Left) Report(eiNoMembers, Name, "Type " + QuotedText(NameOf(Left)) + " has no members");
      Next(Range);
      SkipRest(Range);
      return nullptr;
    }
    TStruct* Owner = nullptr;
    TIdentifier* Member = FindMember(Struct, Owner);
    if (CurrentIndex) CurrentIndex->Used(Name, Member);
    if (!Member) {
      Report(eiUndeclaredMember, Name,
             QuotedText(TextOf(Name)) + " is not a member of struct " + QuotedText(Struct->Name));
      Next(Range);
      SkipRest(Range);
      return nullptr;
    }
    const uint8_t Flags = Owner->FlagsOf(Member);
    TStruct* Self = Program.CurrentStruct();
    if ((Flags & mfPrivate) && Self != Owner) {
      Report(eiPrivateName, Name, QuotedText(TextOf(Name)) + " is private to struct " + QuotedText(Owner->Name));
    } else if (ThroughType && !(Flags & mfStatic)) {
      Report(eiMemberAccess, Name,
             QuotedText(TextOf(Name)) + " is an instance member of " + QuotedText(Owner->Name) +
                 ": it needs an instance, not the type");
    } else if (!ThroughType && (Flags & mfStatic)) {
      Report(eiMemberAccess, Name,
             QuotedText(TextOf(Name)) + " is a static member of " + QuotedText(Owner->Name) +
                 ": use it through the type");
    }
    if (Member->IdentifierType == itFunction) {
      Left = ParseFunctionCall(Range, static_cast<TFunction*>(Member));
    } else if (Member->IdentifierType == itVariable) {
      auto* Variable = static_cast<TVariable*>(Member);
      Left = ParseVariable(Range, Variable, false);
      if (Target && CurrentToken.Token == ttAssign) {
        if ((Flags & mfReadonly) && !Extends(Self, Owner))
          Report(eiReadonlyMember, Name,
                 QuotedText(TextOf(Name)) + " is readonly: only struct " + QuotedText(Owner->Name) +
                     " may set it");
        *Target = Variable;
        return Left;
      }
    } else {
      UnexpectedIdentifier(Member);
      Next(Range);
      return nullptr;
    }
    ThroughType = false;
  }
  return Left;
}

// The type of "this" where it stands: the current instance method's struct.
TType* ThisType(const TTokenInfo& At) {
  TProgram& Program = *CurrentProgram;
  TStruct* Self = Program.CurrentStruct();
  if (!Self || !CurrentFunction || (Program.CurrentItem->Flags & mfStatic)) {
    Report(eiOutsideStruct, At, "'.' without a value needs an instance method");
    return nullptr;
  }
  return Self->Type;
}

TType* MemberAccess(TRangeInfo& Range, TType* Left, bool Leading) {
  // ".x": a member of the method's instance.
  if (Leading) Left = ThisType(CurrentToken);
  return ParseChain(Range, Left, false, nullptr);
}

// An operand that starts with the name of Type, at the name: "S.create()",
// the typecast "S(x)", with the members after it (up to Target, as
// ParseChain takes it).
TType* ParseTypeOperand(TRangeInfo& Range, TType* Type, TVariable** Target) {
  const TTokenInfo Name = CurrentToken;
  Next(Range);
  if (CurrentToken.Token == ttDot) return ParseChain(Range, Type, true, Target);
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
    return ParseChain(Range, Type, false, Target);
  }
  TErrorInfo* Error = TErrorInfo::Create(eiUnexpectedIdentifier, Name);
  Error->Identifier = Type;
  Error->Report();
  return nullptr;
}

TType* TypeOperand(TRangeInfo& Range, TType* Type) { return ParseTypeOperand(Range, Type, nullptr); }

// "set" or "call" whose target reaches a member, past the keyword.
void MemberStatement(bool Set) {
  TRangeInfo Range;
  Range.Create();
  TVariable* Target = nullptr;
  TVariable** Wanted = Set ? &Target : nullptr;
  TType* Type = nullptr;
  if (CurrentToken.Token == ttDot) {
    Type = ParseChain(Range, ThisType(CurrentToken), false, Wanted);
  } else {
    TIdentifier* Found = CurrentScope->Find(true);
    if (CurrentIndex) CurrentIndex->Used(CurrentToken, Found);
    if (Found && Found->IdentifierType == itType) {
      Type = ParseTypeOperand(Range, static_cast<TType*>(Found), Wanted);
    } else if (Found && Found->IdentifierType == itVariable) {
      Type = ParseChain(Range, ParseVariable(Range, static_cast<TVariable*>(Found), false), false, Wanted);
    } else {
      if (Found)
        UnexpectedIdentifier(Found);
      else
        ReportWithText(eiUndeclaredIdentifier, CurrentToken);
      Next(Range);
      ParseChain(Range, nullptr, false, Wanted);
    }
  }
  if (Set) {
    Match(ttAssign);
    ParseRootExpression(Target ? Type : nullptr);
  }
  MatchLineEnd();
}

}  // namespace

TStruct* TProgram::NewStruct(TVScope* Scope, TVisibility Visibility, const TTokenInfo& Name) {
  TStruct* Struct = Structs.emplace_back(std::make_unique<TStruct>()).get();
  Struct->Name = TextOf(Name);
  Struct->NameAt = RangeOf(Name);
  Struct->Scope = Scope;
  TScope* Into = Visibility == vsPlain || !Scope ? static_cast<TScope*>(Document) : &Scope->Names;
  Struct->Members.Init();
  Struct->Members.Parent = TableOf(Scope);
  Struct->Apart.Init();
  Struct->Apart.Parent = &Struct->Members;
  auto* Type = new TType;
  Type->IdentifierType = itType;
  Type->Name = StrNew(Name.Start, Name.Stop);
  Type->Extend(nullptr);
  Struct->Type = Type;
  StructOfType[Type] = Struct;
  if (TIdentifier* Earlier = Into->Lookup(Name.NameHash, Name.Start, uint32_t(Name.Stop - Name.Start))) {
    ReportMessage(eiRedeclared, Struct->NameAt,
                  QuotedText(Struct->Name) + " has already been declared as a " +
                      IdentifierTypeNames[Earlier->IdentifierType]);
    Orphans.push_back(Type);
    return Struct;
  }
  Into->AddNew(Type);
  if (Visibility != vsPlain && Scope) {
    if (Visibility == vsPublic) Scope->Public.insert(Type);
    Scope->Members.emplace(Struct->Name, Type);
  }
  return Struct;
}

void ResolveStructs(TProgram& Program) {
  std::function<void(TStruct*)> Resolve = [&](TStruct* Struct) {
    if (Struct->Resolving) return;
    Struct->Resolving = 1;
    if (!Struct->ParentName.empty()) {
      const char* Start = Struct->ParentAt.Start;
      const char* Stop = Struct->ParentAt.Stop;
      const uint32_t NameHash = HashName(Start, Stop);
      TIdentifier* Found = nullptr;
      for (TScope* Table = Program.TableOf(Struct->Scope); Table && !Found; Table = Table->Parent)
        Found = Table->Lookup(NameHash, Start, uint32_t(Stop - Start));
      TStruct* Parent = Found && Found->IdentifierType == itType ? Program.StructOf(static_cast<TType*>(Found)) : nullptr;
      if (!Parent) {
        TErrorInfo* Error = TErrorInfo::Create(eiUndeclaredIdentifier, Struct->ParentAt);
        Error->Info = StrNew(Start, Stop);
        Error->ReportAside();
      } else if (Parent->Resolving == 1) {
        ReportMessage(eiRedeclared, Struct->ParentAt,
                      "Struct " + QuotedText(Struct->Name) + " cannot extend itself");
      } else {
        Resolve(Parent);
        Struct->Parent = Parent;
        Struct->Type->Extend(Parent->Type);
      }
    }
    Struct->Resolving = 2;
  };
  for (const auto& Struct : Program.Structs) Resolve(Struct.get());
}

void DeclareMember(TProgram& Program, const TItem& Item) {
  RestoreScan(Item.Start);
  Program.Current = Item.Scope;
  Program.CurrentItem = &Item;
  TStruct* Struct = Item.Struct;
  CurrentScope = &Struct->Members;
  while (CurrentToken.Token == ttDebug) Next();
  for (TVJassWord Word = VJassWordOf(); Word == vwPrivate || Word == vwPublic || Word == vwStatic ||
                                        Word == vwReadonly || Word == vwDelegate;
       Word = VJassWordOf())
    Next();
  TVariable* Member = ParseGlobal(&Struct->Members);
  if (Member && Member->Name) Struct->Flags[Member] = Item.Flags;
}

void DeclareMethod(TProgram& Program, TItem& Item) {
  RestoreScan(Item.Start);
  if (CurrentIndex) CurrentIndex->StartFunction();
  Program.Current = Item.Scope;
  Program.CurrentItem = &Item;
  TStruct* Struct = Item.Struct;
  while (VJassWordOf() != vwMethod && CurrentToken.Token != ttLine && CurrentToken.Token != ttEnd) Next();
  if (VJassWordOf() != vwMethod) return;
  Next();
  // Operators are not checked yet: their bodies are passed over.
  if (VJassWordOf() == vwOperator) return;
  CurrentScope = &Struct->Members;
  // Each module's onInit runs beside the struct's own.
  static constexpr char OnInit[] = "onInit";
  TScope* Into = &Struct->Members;
  if (Item.Module && ComparePChar(CurrentToken.Start, CurrentToken.Stop, OnInit) &&
      Struct->Members.Find(false))
    Into = &Struct->Apart;
  TFunction* Method = Into->DeclareFunction();
  ParseHeading(Method);
  if (!(Item.Flags & mfStatic)) {
    TVariable* This = NewConstant("this", Struct->Type);
    This->Flags = FlagOf(vfParameter);
    Method->Scope->AddNew(This);
  }
  if (Method->Name) Struct->Flags[Method] = Item.Flags;
  Item.Function = Method;
  Item.Body = SaveScan();
  InConstant = false;
  CurrentScope = &Struct->Members;
  CurrentFunction = nullptr;
}

void AddStructMethods(TProgram& Program) {
  for (const auto& Owned : Program.Structs) {
    TStruct* Struct = Owned.get();
    if (Struct->ArrayStruct) continue;
    AddMethod(Struct, "allocate", Struct->Type, mfStatic | mfPrivate);
    AddMethod(Struct, "create", Struct->Type, mfStatic);
    AddMethod(Struct, "destroy", nullptr, 0);
    AddMethod(Struct, "deallocate", nullptr, mfPrivate);
    AddMethod(Struct, "getType", IntegerType, 0);
    if (!MemberNamed(Struct, "typeid")) {
      TVariable* TypeId = NewConstant("typeid", IntegerType);
      Struct->Members.AddNew(TypeId);
      Struct->Flags[TypeId] = mfStatic;
    }
  }
}

TIdentifier* StructName() {
  TProgram* Program = CurrentProgram;
  if (!Program || CurrentToken.Token != ttIdentifier) return nullptr;
  static constexpr char ThisType[] = "thistype";
  if (TStruct* Self = Program->CurrentStruct())
    if (ComparePChar(CurrentToken.Start, CurrentToken.Stop, ThisType)) return Self->Type;
  return nullptr;
}

namespace {

// The module Name names from Scope: a private one of Scope or a scope
// around it, or one of the program's.
TModule* FindModule(TProgram& Program, TVScope* Scope, const std::string& Name) {
  for (; Scope; Scope = Scope->Parent) {
    auto Found = Scope->Modules.find(Name);
    if (Found != Scope->Modules.end()) return Found->second;
  }
  auto Found = Program.TopModules.find(Name);
  return Found == Program.TopModules.end() ? nullptr : Found->second;
}

// Copies Module's items into Struct at Implement's place, under its static
// if branch Guard; each module once per struct.
void Implement(TProgram& Program, TStruct* Struct, const TImplement& Implement, int Guard,
               std::unordered_set<const TModule*>& Done) {
  TModule* Module = FindModule(Program, Implement.Scope, Implement.Name);
  if (!Module) {
    if (!Implement.Optional)
      ReportMessage(eiUndefinedModule, Implement.At, "Undefined module " + QuotedText(Implement.Name));
    return;
  }
  if (!Done.insert(Module).second) return;
  // The module's static if branches again, for this struct, under Guard.
  std::vector<int> Copies(size_t(Module->EndGuard - Module->FirstGuard), -1);
  std::function<int(int)> Copy = [&](int Branch) -> int {
    if (Branch < Module->FirstGuard || Branch >= Module->EndGuard) return Guard;
    int& Made = Copies[size_t(Branch - Module->FirstGuard)];
    if (Made < 0) {
      TGuard Again = Program.Guards[size_t(Branch)];
      Again.Outer = Copy(Again.Outer);
      Again.Previous = Again.Previous >= 0 ? Copy(Again.Previous) : -1;
      Again.Struct = Struct;
      Again.Value = -1;
      Program.Guards.push_back(Again);
      Made = int(Program.Guards.size() - 1);
    }
    return Made;
  };
  for (const TItem& Template : Module->Items) {
    TItem Item = Template;
    Item.Struct = Struct;
    Item.Sequence = Implement.Sequence;
    Item.Guard = Copy(Template.Guard);
    Item.Module = Module;
    Program.Items.push_back(Item);
  }
  for (const TImplement& Inner : Module->Implements) {
    TImplement Placed = Inner;
    Placed.Sequence = Implement.Sequence;
    ::torvane::Implement(Program, Struct, Placed, Copy(Inner.Guard), Done);
  }
}

}  // namespace

void ImplementModules(TProgram& Program) {
  std::unordered_map<const TStruct*, std::unordered_set<const TModule*>> Done;
  for (const auto& [Struct, Placed] : Program.Implements)
    Implement(Program, Struct, Placed, Placed.Guard, Done[Struct]);
}

void SetStructHooks(bool On) {
  ConvertHook = On ? StructConverts : nullptr;
  ArithmeticHook = On ? StructArithmetic : nullptr;
  MemberHook = On ? MemberAccess : nullptr;
  TypeNameHook = On ? TypeOperand : nullptr;
  MemberStatementHook = On ? MemberStatement : nullptr;
}

}  // namespace torvane
