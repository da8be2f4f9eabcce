// Structs: their types, their members and methods, the methods every struct
// has, and the modules that structs implement.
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

TIdentifier* MemberNamed(const TStruct* Struct, const char* Name) {
  const uint32_t Length = uint32_t(std::strlen(Name));
  return Struct->Members.Lookup(HashName(Name, Name + Length), Name, Length);
}

// A method the compiler gives every struct that does not declare its own,
// taking Parameters.
TFunction* AddMethod(TStruct* Struct, const char* Name, TType* Returns, uint8_t Flags,
                     const std::vector<TType*>& Parameters = {}) {
  if (TIdentifier* Declared = MemberNamed(Struct, Name))
    return Declared->IdentifierType == itFunction ? static_cast<TFunction*>(Declared) : nullptr;
  auto* Method = new TFunction;
  Method->IdentifierType = itFunction;
  Method->Name = StrNew(Name, Name + std::strlen(Name));
  Method->Header.Returns = Returns ? Returns : NothingType;
  if (!Parameters.empty()) {
    Method->Scope = new TScope;
    Method->Scope->Init();
  }
  for (TType* Type : Parameters) {
    TVariable* Parameter = NewConstant("value", Type);
    Parameter->Flags = FlagOf(vfParameter);
    Method->Scope->AddNew(Parameter);
    Method->Header.Parameters.push_back(Parameter);
    Method->Header.ParameterTypes.push_back(Type);
  }
  Struct->Members.AddNew(Method);
  Struct->Flags[Method] = Flags;
  return Method;
}

// A static constant member the compiler gives a struct.
void AddConstant(TStruct* Struct, const char* Name) {
  if (MemberNamed(Struct, Name)) return;
  TVariable* Constant = NewConstant(Name, IntegerType);
  Struct->Members.AddNew(Constant);
  Struct->Flags[Constant] = mfStatic;
}

// A method named Name in Into, written at At, whose scope is below the
// current one; one whose name is taken is reported (as Written) and kept
// in no table.
TFunction* NewMethod(TScope* Into, const std::string& Name, const std::string& Written, const TTokenInfo& At) {
  auto* Method = new TFunction;
  Method->IdentifierType = itFunction;
  Method->Name = StrNew(Name.data(), Name.data() + Name.size());
  Method->Scope = new TScope;
  Method->Scope->Init();
  Method->Scope->Parent = CurrentScope;
  if (TIdentifier* Earlier = Into->Lookup(HashName(Name.data(), Name.data() + Name.size()), Name.data(),
                                          uint32_t(Name.size()))) {
    ReportMessage(eiRedeclared, RangeOf(At),
                  Written + " has already been declared as a " + IdentifierTypeNames[Earlier->IdentifierType]);
    CurrentProgram->Orphans.push_back(Method);
  } else {
    Into->AddNew(Method);
  }
  return Method;
}

// The name of an operator method after "operator": "[]", "[]=", "<",
// "==", or a name, with "=" after it for the one that sets it; empty when
// there is none.
std::string OperatorName() {
  std::string Name;
  switch (CurrentToken.Token) {
    case ttSquareOpen:
      Next();
      if (!Check(ttSquareClose)) return Name;
      Next();
      Name = "[]";
      break;
    case ttLess: case ttGreater: case ttEqual: case ttNotEqual:
      Name = TextOf(CurrentToken);
      Next();
      return Name;
    case ttIdentifier:
      Name = TextOf(CurrentToken);
      Next();
      break;
    default:
      // An operator may be named by a word of JASS ("operator type").
      if (CurrentToken.Token >= FirstKeyword && CurrentToken.Token < TokenTypeCount) {
        Name = TextOf(CurrentToken);
        Next();
        break;
      }
      Expected(ttIdentifier);
      return Name;
  }
  if (Accept(ttAssign)) Name += "=";
  return Name;
}

// An operator method of Struct, static or not, at the token after
// "operator", declared under its operator's name; nullptr when it has none.
TFunction* DeclareOperator(TStruct* Struct, bool Static) {
  const TTokenInfo At = CurrentToken;
  const std::string Written = OperatorName();
  if (Written.empty()) return nullptr;
  std::string Name = Written;
  auto Lookup = [Struct](const std::string& Text) {
    return Struct->Members.Lookup(HashName(Text.data(), Text.data() + Text.size()), Text.data(),
                                  uint32_t(Text.size()));
  };
  if (TIdentifier* Twin = Lookup(Name))
    if (Twin->IdentifierType == itFunction && (Struct->FlagsOf(Twin) & mfOperator) &&
        bool(Struct->FlagsOf(Twin) & mfStatic) != Static)
      Name += OtherOperatorSuffix;
  return NewMethod(&Struct->Members, Name, "Operator " + QuotedText(Written), At);
}

// "defaults nothing" or "defaults VALUE" after an interface method's
// heading: a struct that extends the interface need not declare it.
void ParseDefaults(TItem& Item, const TFunction* Method) {
  if (VJassWordOf() != vwDefaults) return;
  Next();
  Item.Flags |= mfDefaults;
  // "defaults nothing" gives a method that returns a value its type's zero.
  if (Accept(ttNothing)) return;
  TType* Returns = Method->Header.Returns;
  TRangeInfo Range;
  Range.Create();
  TType* Value = ParseExpression(Range);
  if (Value && Returns && !CanConvertType(Value, Returns)) ReportConvert(Range, Value, Returns);
}

}  // namespace

TStruct* TProgram::NewStruct(TVScope* Scope, TVisibility Visibility, const TTokenInfo& Name, int Guard) {
  TStruct* Struct = Structs.emplace_back(std::make_unique<TStruct>(&Arena)).get();
  Struct->Name = TextOf(Name);
  Struct->NameAt = RangeOf(Name);
  Struct->Scope = Scope;
  Struct->Guard = Guard;
  TScope* Into = Visibility == vsPlain || !Scope ? static_cast<TScope*>(Document) : &Scope->Names;
  Struct->Members.Init();
  Struct->Members.Parent = TableOf(Scope);
  auto* Type = new TType;
  Type->IdentifierType = itType;
  Type->Name = StrNew(Name.Start, Name.Stop);
  Type->Extend(nullptr);
  Struct->Type = Type;
  StructOfType[Type] = Struct;
  if (TIdentifier* Earlier = Into->Lookup(Name.NameHash, Name.Start, uint32_t(Name.Stop - Name.Start))) {
    TStruct* Twin = Earlier->IdentifierType == itType ? StructOf(static_cast<TType*>(Earlier)) : nullptr;
    if (Twin && (Guard >= 0 || Twin->Guard >= 0)) {
      Twins.emplace_back(Struct, Twin);
      Orphans.push_back(Type);
      return Struct;
    }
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

void TProgram::SettleTwins() {
  for (auto [Struct, Earlier] : Twins) {
    // Earlier holds the name; it may itself have taken it from a twin before.
    TType* Named = Earlier->Type;
    TStruct* Holder = StructOf(Named);
    if (!Taken(Struct->Guard)) continue;
    if (Taken(Holder->Guard)) {
      ReportMessage(eiRedeclared, Struct->NameAt, QuotedText(Struct->Name) + " has already been declared as a type");
      continue;
    }
    // The struct of the branch taken goes by the name from now on.
    StructOfType.erase(Struct->Type);
    Struct->Type = Named;
    StructOfType[Named] = Struct;
  }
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
      // A struct extends a struct or an interface only.
      if (Parent && Parent->Kind != stStruct && Parent->Kind != stInterface) Parent = nullptr;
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

// The table Item's names are looked up from: a module's code sees the
// module's private members.
TScope* LookupTableOf(const TItem& Item) {
  return Item.Module ? Item.Struct->PrivatesOf(Item.Module) : &Item.Struct->Members;
}

// The table Item declares its name in: a module's private member is the
// module's alone, and clashes with no member of the struct.
TScope* DeclarationTableOf(const TItem& Item) {
  return Item.Module && (Item.Flags & mfPrivate) ? Item.Struct->PrivatesOf(Item.Module) : &Item.Struct->Members;
}

// Whether the member at the current token is named by a word of JASS
// ("readonly integer type").
bool WordNamedMember() {
  const bool Quiet = QuietReports;
  QuietReports = true;
  const TScanState Saved = SaveScan();
  Accept(ttConstant);
  Next();
  Accept(ttArray);
  const bool Word = CurrentToken.Token >= FirstKeyword && CurrentToken.Token < TokenTypeCount;
  RestoreScan(Saved);
  QuietReports = Quiet;
  return Word;
}

// [constant] TYPE [array] WORD [= value], at its first word: the member
// declared in Into; its value is not checked.
TVariable* DeclareWordNamedMember(TScope* Into) {
  const bool IsConstant = Accept(ttConstant);
  TType* Type = CurrentScope->FindType(true);
  const bool IsArray = Accept(ttArray);
  TVariable* Member = NewConstant(TextOf(CurrentToken), Type);
  Member->Flags = 0;
  if (IsConstant) Member->Include(vfConstant);
  if (IsArray) Member->Include(vfArray);
  Into->AddNew(Member);
  while (CurrentToken.Token != ttLine && CurrentToken.Token != ttEnd) Next();
  MatchLineEnd();
  return Member;
}

void DeclareMember(TProgram& Program, const TItem& Item) {
  RestoreScan(Item.Start);
  Program.Current = Item.Scope;
  Program.CurrentItem = &Item;
  TStruct* Struct = Item.Struct;
  CurrentScope = LookupTableOf(Item);
  while (CurrentToken.Token == ttDebug) Next();
  for (TVJassWord Word = VJassWordOf(); Word == vwPrivate || Word == vwPublic || Word == vwStatic ||
                                        Word == vwReadonly || Word == vwDelegate;
       Word = VJassWordOf())
    Next();
  TVariable* Member = WordNamedMember() ? DeclareWordNamedMember(DeclarationTableOf(Item))
                                            : ParseGlobal(DeclarationTableOf(Item));
  if (Member && Member->Name) Struct->Flags[Member] = Item.Flags;
  if (Member && Member->Name && (Item.Flags & mfDelegate)) Struct->Delegates.push_back(Member);
}

void DeclareMethod(TProgram& Program, TItem& Item) {
  RestoreScan(Item.Start);
  if (CurrentIndex) CurrentIndex->StartFunction();
  Program.Current = Item.Scope;
  Program.CurrentItem = &Item;
  TStruct* Struct = Item.Struct;
  bool Constant = false;
  TRangeInfo NameAt;
  while (VJassWordOf() != vwMethod && CurrentToken.Token != ttLine && CurrentToken.Token != ttEnd) {
    Constant = Constant || CurrentToken.Token == ttConstant;
    Next();
  }
  if (VJassWordOf() != vwMethod) return;
  Next();
  if (Struct->Kind == stInterface) {
    static constexpr char Create[] = "create", OnDestroy[] = "onDestroy";
    // "static method create takes nothing", without "returns": the
    // children's own create methods take nothing.
    if ((Item.Flags & mfStatic) && ComparePChar(CurrentToken.Start, CurrentToken.Stop, Create)) {
      Struct->PlainCreate = true;
      return;
    }
    if (ComparePChar(CurrentToken.Start, CurrentToken.Stop, OnDestroy)) {
      ReportMessage(eiInterfaceMethod, RangeOf(CurrentToken),
                    "Interface " + QuotedText(Struct->Name) +
                        " cannot declare 'onDestroy': destroy runs the one of the instance's struct");
      return;
    }
  }
  CurrentScope = LookupTableOf(Item);
  TFunction* Method;
  if (VJassWordOf() == vwOperator) {
    Next();
    NameAt = RangeOf(CurrentToken);
    Method = DeclareOperator(Struct, Item.Flags & mfStatic);
    if (!Method) return;
    Item.Flags |= mfOperator;
  } else if (CurrentToken.Token >= FirstKeyword && CurrentToken.Token < TokenTypeCount) {
    // A method may be named by a word of JASS ("method extends").
    const TTokenInfo At = CurrentToken;
    NameAt = RangeOf(At);
    Next();
    Method = NewMethod(DeclarationTableOf(Item), TextOf(At), QuotedText(TextOf(At)), At);
  } else {
    // A module's private "onInit" runs beside the struct's own.
    NameAt = RangeOf(CurrentToken);
    Method = DeclarationTableOf(Item)->DeclareFunction();
  }
  Method->Constant = Constant;
  ParseHeading(Method);
  if (Item.Flags & mfInterface) ParseDefaults(Item, Method);
  if (!(Item.Flags & mfStatic)) {
    TVariable* This = NewConstant("this", Struct->Type);
    This->Flags = FlagOf(vfParameter);
    Method->Scope->AddNew(This);
    // "super.m()" calls the method of the struct or interface this one extends.
    if (Struct->Parent) {
      TVariable* Super = NewConstant("super", Struct->Parent->Type);
      Super->Flags = FlagOf(vfParameter);
      Method->Scope->AddNew(Super);
    }
  }
  static constexpr char OnInit[] = "onInit";
  if (Method->Name && std::strcmp(Method->Name, OnInit) == 0 &&
      (!(Item.Flags & mfStatic) || !Method->Header.Parameters.empty()))
    ReportMessage(eiInitializer, NameAt,
                  "Method 'onInit' of struct " + QuotedText(Struct->Name) +
                      " must be a static method that takes nothing");
  if (Method->Name) {
    Struct->Flags[Method] = Item.Flags;
    if (Struct->InterfaceOf()) Program.MethodNames[Method] = NameAt;
  }
  Item.Function = Method;
  Item.Body = SaveScan();
  InConstant = false;
  CurrentFunction = nullptr;
}

namespace {

// What a struct's allocate takes: what the create of the struct it extends
// takes, which is its own allocate's unless it declares one.
const std::vector<TType*>& AllocateParameters(TStruct* Struct, int Depth = 0) {
  static const std::vector<TType*> None;
  TStruct* Parent = Struct->Parent;
  if (!Parent || Parent->Kind != stStruct || Parent->ArrayStruct || Depth > 64) return None;
  TIdentifier* Create = MemberNamed(Parent, "create");
  if (Create && Create->IdentifierType == itFunction) return static_cast<TFunction*>(Create)->Header.ParameterTypes;
  return AllocateParameters(Parent, Depth + 1);
}

}  // namespace

void AddStructMethods(TProgram& Program) {
  // A child's allocate takes what its parent's custom create takes: declared
  // first, before the parents' own methods are added.
  std::vector<std::vector<TType*>> Allocates;
  Allocates.reserve(Program.Structs.size());
  for (const auto& Owned : Program.Structs) Allocates.push_back(AllocateParameters(Owned.get()));
  size_t Index = 0;
  for (const auto& Owned : Program.Structs) {
    TStruct* Struct = Owned.get();
    const std::vector<TType*>& Allocate = Allocates[Index++];
    if (Struct->ArrayStruct || Struct->Kind == stFunctionInterface) continue;
    if (Struct->Kind == stDynamicArray) {
      AddMethod(Struct, "create", Struct->Type, mfStatic);
      AddMethod(Struct, "destroy", nullptr, 0);
      AddConstant(Struct, "size");
      continue;
    }
    if (Struct->Kind == stInterface) {
      // The interface's constructor makes an instance of the struct whose typeid it is given.
      AddMethod(Struct, "create", Struct->Type, mfStatic, {IntegerType});
      AddMethod(Struct, "destroy", nullptr, 0);
      AddMethod(Struct, "getType", IntegerType, 0);
      continue;
    }
    AddMethod(Struct, "allocate", Struct->Type, mfStatic | mfPrivate, Allocate);
    AddMethod(Struct, "create", Struct->Type, mfStatic, Allocate);
    AddMethod(Struct, "destroy", nullptr, 0);
    AddMethod(Struct, "deallocate", nullptr, mfPrivate);
    AddMethod(Struct, "getType", IntegerType, 0);
    AddConstant(Struct, "typeid");
  }
}

namespace {

// Scans a type item's line again from its start, in its scope's names.
void ScanTypeItem(TProgram& Program, const TItem& Item) {
  RestoreScan(Item.Start);
  Program.Current = Item.Scope;
  Program.CurrentItem = nullptr;
  CurrentScope = Program.TableOf(Item.Scope);
}

}  // namespace

void DeclareDynamicArray(TProgram& Program, const TItem& Item) {
  TStruct* Struct = Item.Struct;
  ScanTypeItem(Program, Item);
  while (CurrentToken.Token != ttType && CurrentToken.Token != ttLine && CurrentToken.Token != ttEnd) Next();
  Match(ttType);
  Next();  // the name, declared by the outline
  Match(ttExtends);
  TType* Element = CurrentScope->FindType(true);
  Match(ttArray);
  // "[" SIZE ["," STORAGE] "]": integer constants.
  if (Match(ttSquareOpen)) {
    do {
      TRangeInfo Range;
      Range.Create();
      TType* Size = ParseExpression(Range);
      if (Size && !CanConvertType(Size, IntegerType)) ReportConvert(Range, Size, IntegerType);
    } while (Accept(ttComma));
    Match(ttSquareClose);
  }
  MatchLineEnd();
  if (!Element) Element = IntegerType;
  AddMethod(Struct, "[]", Element, mfOperator, {IntegerType});
  AddMethod(Struct, "[]=", nullptr, mfOperator, {IntegerType, Element});
}

void DeclareFunctionInterface(TProgram& Program, const TItem& Item) {
  TStruct* Struct = Item.Struct;
  ScanTypeItem(Program, Item);
  TScope* Outer = CurrentScope;
  while (VJassWordOf() != vwInterface && CurrentToken.Token != ttLine && CurrentToken.Token != ttEnd) Next();
  Next();  // "interface"
  Next();  // the name, declared by the outline
  // ".evaluate" returns what the heading does; ".execute" runs it on a thread of its own.
  TFunction* Evaluate = NewMethod(&Struct->Members, "evaluate", "'evaluate'", CurrentToken);
  ParseHeading(Evaluate);
  CurrentScope = Outer;
  CurrentFunction = nullptr;
  MatchLineEnd();
  std::vector<TType*> Parameters = Evaluate->Header.ParameterTypes;
  for (TType*& Type : Parameters)
    if (!Type) Type = IntegerType;
  AddMethod(Struct, "execute", nullptr, 0, Parameters);
  AddMethod(Struct, "destroy", nullptr, 0);
}

namespace {

std::string HeadingText(const TFunctionHeader& Header) {
  std::string Text = "takes ";
  if (Header.ParameterTypes.empty()) Text += "nothing";
  for (size_t I = 0; I < Header.ParameterTypes.size(); ++I) {
    if (I) Text += ", ";
    TType* Type = Header.ParameterTypes[I];
    Text += Type && Type->Name ? Type->Name : "?";
  }
  TType* Returns = Header.Returns;
  Text += " returns ";
  Text += Returns == NothingType || !Returns || !Returns->Name ? "nothing" : Returns->Name;
  return Text;
}

}  // namespace

bool SameHeading(const TFunctionHeader& A, const TFunctionHeader& B) {
  return A.ParameterTypes == B.ParameterTypes && A.Returns == B.Returns;
}

std::string HeadingOf(const TFunction* Function) { return HeadingText(Function->Header); }

void CheckInterfaces(TProgram& Program) {
  for (const auto& Owned : Program.Structs) {
    TStruct* Struct = Owned.get();
    TStruct* Interface = Struct->Kind == stStruct ? Struct->InterfaceOf() : nullptr;
    if (!Interface || !Interface->PlainCreate) continue;
    TIdentifier* Create = MemberNamed(Struct, "create");
    auto At = Program.MethodNames.find(static_cast<const TFunction*>(Create));
    if (At != Program.MethodNames.end() && !static_cast<TFunction*>(Create)->Header.Parameters.empty())
      ReportMessage(eiInterfaceMethod, At->second,
                    "'create' of struct " + QuotedText(Struct->Name) + " does not match interface " +
                        QuotedText(Interface->Name) + ": it must be a static method that takes nothing");
  }
  for (const TItem& Item : Program.Items) {
    if (Item.Kind != ikMethod || !Item.Function || !Item.Function->Name || !(Item.Flags & mfInterface)) continue;
    TStruct* Interface = Item.Struct;
    const TFunction* Wanted = Item.Function;
    const char* Name = Wanted->Name;
    for (const auto& Owned : Program.Structs) {
      TStruct* Struct = Owned.get();
      if (Struct->Kind != stStruct || Struct->InterfaceOf() != Interface) continue;
      TStruct* Owner = nullptr;
      TIdentifier* Found = Struct->FindMember(Name, Name + std::strlen(Name), Owner);
      if (Owner == Interface || !Found) {
        // Reported at the struct that extends the interface itself.
        if (!(Item.Flags & mfDefaults) && Struct->Parent == Interface)
          ReportMessage(eiInterfaceMethod, Struct->NameAt,
                        "Struct " + QuotedText(Struct->Name) + " does not declare method " + QuotedText(Name) +
                            " of interface " + QuotedText(Interface->Name));
        continue;
      }
      // A struct between the two that declares it reports it once.
      if (!Struct->Extends(Owner) || Owner != Struct) continue;
      const bool Method = Found->IdentifierType == itFunction;
      if (Method && SameHeading(static_cast<TFunction*>(Found)->Header, Wanted->Header) &&
          bool(Struct->FlagsOf(Found) & mfStatic) == bool(Item.Flags & mfStatic))
        continue;
      auto At = Program.MethodNames.find(Method ? static_cast<TFunction*>(Found) : nullptr);
      ReportMessage(eiInterfaceMethod, At != Program.MethodNames.end() ? At->second : Struct->NameAt,
                    QuotedText(Name) + " of struct " + QuotedText(Struct->Name) + " does not match interface " +
                        QuotedText(Interface->Name) + ": it must be " +
                        std::string(Item.Flags & mfStatic ? "a static method that " : "a method that ") +
                        HeadingText(Wanted->Header));
    }
  }
}

TStruct* TStruct::InterfaceOf() {
  for (TStruct* Inner = this; Inner; Inner = Inner->Parent)
    if (Inner->Kind == stInterface) return Inner;
  return nullptr;
}

TIdentifier* StructName() {
  TProgram* Program = CurrentProgram;
  if (!Program || CurrentToken.Token != ttIdentifier) return nullptr;
  static constexpr char ThisType[] = "thistype";
  if (TStruct* Self = Program->CurrentStruct())
    if (ComparePChar(CurrentToken.Start, CurrentToken.Stop, ThisType)) return Self->Type;
  return nullptr;
}

TScope* TStruct::PrivatesOf(const TModule* Module) {
  std::unique_ptr<TScope>& Table = ModulePrivates[Module];
  if (!Table) {
    Table = std::make_unique<TScope>();
    Table->Init();
    Table->Parent = &Members;
  }
  return Table.get();
}

TModule* TProgram::ModuleOf(const TModuleText* Text) {
  std::unique_ptr<TModule>& Module = Modules[Text];
  if (!Module) {
    Module = std::make_unique<TModule>();
    Module->Text = Text;
  }
  return Module.get();
}

TModule* TProgram::FindModule(TVScope* Scope, const std::string& Name) {
  const std::string Prefix = Scope ? Scope->Prefix : std::string();
  for (; Scope; Scope = Scope->Parent) {
    auto Found = Scope->Modules.find(Name);
    if (Found != Scope->Modules.end()) return Found->second;
  }
  auto Found = TopModules.find(Name);
  if (Found != TopModules.end()) return Found->second;
  for (const auto& Text : Preprocessor.Modules()) {
    // A public one by its prefixed name, or by its name in its own scope.
    if (Text->Public ? Name != Text->Prefix + "_" + Text->Name && (Name != Text->Name || Prefix != Text->Prefix)
                     : Text->Name != Name)
      continue;
    TModule* Module = ModuleOf(Text.get());
    if (!Module->Outlined) return Module;
  }
  return nullptr;
}

const TModule* TProgram::PastedModule() const {
  for (const TDocumentInfo* Document = CurrentDocumentInfo; Document && Document->Owner; Document = Document->Owner) {
    auto Found = PastedModules.find(Document);
    if (Found != PastedModules.end()) return Found->second;
  }
  return nullptr;
}

bool TProgram::Pasting(const TModule* M) const {
  for (const TDocumentInfo* Document = CurrentDocumentInfo; Document && Document->Owner; Document = Document->Owner) {
    auto Found = PastedModules.find(Document);
    if (Found != PastedModules.end() && Found->second == M) return true;
  }
  return false;
}

namespace {

// Whether Document is a module's pasted text or inside one.
bool InPastedModule(const TProgram& Program, const TDocumentInfo* Document) {
  for (; Document && Document->Owner; Document = Document->Owner)
    if (Program.PastedModules.count(Document)) return true;
  return false;
}

struct TRecordKey {
  const TDocumentInfo* Document;
  uint32_t Offset;
  TErrorType Kind;
  std::string Message;
  bool operator==(const TRecordKey& Other) const {
    return Document == Other.Document && Offset == Other.Offset && Kind == Other.Kind && Message == Other.Message;
  }
};

struct TRecordKeyHash {
  size_t operator()(const TRecordKey& Key) const {
    return std::hash<const void*>()(Key.Document) ^ (size_t(Key.Offset) << 8) ^ std::hash<std::string>()(Key.Message);
  }
};

void DropRepeats(const TProgram& Program, TDocumentInfo* Document,
                 std::unordered_set<TRecordKey, TRecordKeyHash>& Seen) {
  if (InPastedModule(Program, Document)) {
    for (TErrorInfo* E = Document->Errors; E;) {
      TErrorInfo* Next = E->Next;
      const TSourcePlace Place = SourcePlaceOf(Document, E->Start, E->Length, E->Line, E->LineStart);
      if (!Seen.insert({Place.Document, Place.Offset, E->ErrorType, E->ToString()}).second) {
        if (E->Prev) E->Prev->Next = E->Next; else Document->Errors = E->Next;
        if (E->Next) E->Next->Prev = E->Prev; else Document->LastError = E->Prev;
        E->Free();
      }
      E = Next;
    }
  }
  for (const TDocumentInfo* Child : Document->ChildrenInTextOrder())
    DropRepeats(Program, const_cast<TDocumentInfo*>(Child), Seen);
}

}  // namespace

void DropRepeatedModuleRecords(TProgram& Program) {
  if (Program.PastedModules.empty()) return;
  std::unordered_set<TRecordKey, TRecordKeyHash> Seen;
  for (TDocumentInfo* Root : Program.Roots) DropRepeats(Program, Root, Seen);
}

}  // namespace torvane
