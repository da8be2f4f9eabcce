// A vJass program's check: the passes over its files, each resuming the
// scanner where the outline saved it, and the JASS parser over the
// declarations and bodies.
#include "Program.h"

#include <algorithm>
#include <functional>
#include <limits>

#include "Blocks.h"
#include "Documents.h"
#include "Expressions.h"
#include "Index.h"
#include "Statements.h"
#include "VJassWords.h"

namespace torvane {

namespace {

bool EndsBody() { return EndsDeclaration(VJassWordOf()); }

// A statement the JASS parser does not know, at an unknown name.
bool VJassStatement() {
  const TVJassWord Word = VJassWordOf();
  if (Word == vwStatic) {
    ParseStaticIf();
    return true;
  }
  // A module's text pasted into a method's body: read on in it.
  if (Word == vwImplement) {
    auto Pasted = CurrentProgram->Implemented.find(CurrentToken.Start);
    if (Pasted != CurrentProgram->Implemented.end() && Pasted->second) {
      EnterInline(Pasted->second);
    } else {
      while (CurrentToken.Token != ttLine && CurrentToken.Token != ttEnd) Next();
    }
    return true;
  }
  // A call of a function placed later: reported as such, then checked as
  // a call of an unknown function.
  if (ReportKnownName(CurrentToken)) {
    CloseLocals();
    TRangeInfo Range;
    Range.Create();
    ParseFunctionCall(Range, nullptr);
    MatchLineEnd();
    return true;
  }
  return false;
}

// "[" size "]" after the name of a global array: its size, an integer.
void ArraySize() {
  Next();
  ParseRootExpression(IntegerType);
  Match(ttSquareClose);
}

// The line of a declaration ends here: anything else before the line break
// is reported, and the line break is left for the passes that follow.
void EndLine() {
  if (CurrentToken.Token != ttLine && CurrentToken.Token != ttEnd) Expected(ttLine);
}

// The hooks and handlers of a vJass check, set for its lifetime.
struct TVJassCheck {
  TProgram* SavedProgram = CurrentProgram;
  TChildFinished SavedChildFinished = ChildFinished;
  TReadPassed SavedReadPassed = ReadPassed;

  explicit TVJassCheck(TProgram& Program) {
    CurrentProgram = &Program;
    // Children are entered again by later passes: none is handed over.
    ChildFinished = nullptr;
    // The passes go back in the texts: their pages stay.
    ReadPassed = nullptr;
    LocalShadowing = true;
    DebugLinesKept = true;
    BodyEndHook = EndsBody;
    StatementHook = VJassStatement;
    NameFallback = ScopedName;
    UndeclaredHook = ReportKnownName;
    ArraySizeHook = ArraySize;
    SetStructHooks(true);
    BeginVJassScan(&Program.Preprocessor);
  }
  ~TVJassCheck() {
    EndVJassScan();
    SetStructHooks(false);
    ArraySizeHook = nullptr;
    UndeclaredHook = nullptr;
    NameFallback = nullptr;
    StatementHook = nullptr;
    BodyEndHook = nullptr;
    DebugLinesKept = false;
    LocalShadowing = false;
    QuietReports = false;
    ReadPassed = SavedReadPassed;
    ChildFinished = SavedChildFinished;
    CurrentProgram = SavedProgram;
    CurrentFunction = nullptr;
    CurrentScope = nullptr;
    GlobalScope = nullptr;
    InConstant = false;
  }
};

// Goes on from State with Item's scope as the one names are looked up from.
void Resume(TProgram& Program, const TItem& Item, const TScanState& State) {
  RestoreScan(State);
  Program.Current = Item.Scope;
  Program.CurrentItem = &Item;
  CurrentScope = Program.TableOf(Item.Scope);
}

// Past "private" or "public" at the start of a declaration.
void SkipModifier() {
  const TVJassWord Word = VJassWordOf();
  if (Word == vwPrivate || Word == vwPublic) Next();
}

// The visibility the global at the current line gets: the modifier written
// (already consumed), or one a "keyword" gave its name in its scope.
TVisibility GlobalVisibility(TVScope* Scope, TVisibility Written) {
  if (!Scope || Written != vsPlain || Scope->Keywords.empty()) return Written;
  const TScanState Saved = SaveScan();
  const bool Quiet = QuietReports;
  QuietReports = true;
  Accept(ttConstant);
  Next();  // the type
  Accept(ttArray);
  TVisibility Found = Written;
  if (CurrentToken.Token == ttIdentifier) {
    auto Keyword = Scope->Keywords.find(std::string(CurrentToken.Start, CurrentToken.Stop));
    if (Keyword != Scope->Keywords.end()) Found = Keyword->second;
  }
  QuietReports = Quiet;
  RestoreScan(Saved);
  return Found;
}

// Enters Name, just declared in Into, as Item's: visible from Item's place
// on, public in its scope when Visibility says so.
void Declared(TProgram& Program, const TItem& Item, TScope* Into, TIdentifier* Name,
              TVisibility Visibility) {
  if (!Name || !Name->Name) return;
  if (Visibility != vsPlain && Item.Scope) {
    if (Visibility == vsPublic) Item.Scope->Public.insert(Name);
    Item.Scope->Members.emplace(Name->Name, Name);
  }
  if (Into != Program.Document || Name->IdentifierType == itFunction) {
    uint64_t Order = Item.Order;
    // A name that "keyword" announced is visible from the keyword on.
    if (Item.Scope) {
      auto Keyword = Item.Scope->KeywordSequences.find(Name->Name);
      if (Keyword != Item.Scope->KeywordSequences.end() && Keyword->second < uint32_t(Order))
        Order = (Order & ~uint64_t(0xFFFFFFFF)) | Keyword->second;
    }
    Program.Reveals.push_back({Order, Into, Name});
    Program.Hidden.insert(Name);
  }
}

// A globals block: "globals" {[private|public] global} "endglobals".
void DeclareGlobals(TProgram& Program, const TItem& Item) {
  Resume(Program, Item, Item.Start);
  if (VJassWordOf() == vwPrivate || VJassWordOf() == vwPublic) Unexpected(true);
  Match(ttGlobals);
  MatchLineEnd();
  for (;;) {
    const TTokenType T = CurrentToken.Token;
    if (T == ttLine || T == ttDebug) {
      Next();
      continue;
    }
    if (T == ttEndGlobals || T == ttEnd || T == ttFunction || T == ttNative || T == ttGlobals) break;
    TVJassWord Word = VJassWordOf();
    TVisibility Visibility = vsPlain;
    if (Word == vwPrivate || Word == vwPublic) {
      if (Item.Scope) {
        Visibility = Word == vwPrivate ? vsPrivate : vsPublic;
      } else {
        ReportMisplacedModifier(CurrentToken);
      }
      Next();
    } else if (EndsDeclaration(Word)) {
      break;
    }
    if (CurrentToken.Token != ttIdentifier && CurrentToken.Token != ttConstant) {
      Unexpected(true);
      continue;
    }
    Visibility = GlobalVisibility(Item.Scope, Visibility);
    TScope* Into = Visibility == vsPlain ? static_cast<TScope*>(Program.Document) : &Item.Scope->Names;
    const int Value = BooleanValueAhead();
    TVariable* Global = ParseGlobal(Into);
    if (Value >= 0 && Global->Name) Program.BooleanValues[Global] = Value == 1;
    if (KeyType && Global->VariableType == KeyType) {
      Global->Include(vfConstant);
      Global->Initialized = true;
    }
    Declared(Program, Item, Into, Global, Visibility);
  }
  Match(ttEndGlobals);
  EndLine();
}

// A "type" line: "type" name "extends" type.
void DeclareType(TProgram& Program, const TItem& Item) {
  Resume(Program, Item, Item.Start);
  SkipModifier();
  Match(ttType);
  TType* Type = Program.Document->DeclareType();
  Match(ttExtends);
  Type->Extend(CurrentScope->FindType(true));
  EndLine();
}

// A native: moved after the globals, and left out when the standard files
// declare it already.
void DeclareNative(TProgram& Program, const TItem& Item) {
  Resume(Program, Item, Item.Start);
  if (CurrentIndex) CurrentIndex->StartFunction();
  SkipModifier();
  const TScanState Heading = SaveScan();
  Accept(ttConstant);
  Accept(ttNative);
  if (CurrentToken.Token == ttIdentifier) {
    TIdentifier* Earlier = Program.Document->Find(false);
    if (Earlier && Earlier->IdentifierType == itFunction && static_cast<TFunction*>(Earlier)->Native) return;
  }
  RestoreScan(Heading);
  TScope* Outer = CurrentScope;
  ParseFunctionHeading(Program.Document);
  InConstant = false;
  CurrentScope = Outer;
  CurrentFunction = nullptr;
  EndLine();
}

// A function's heading, declared in its scope's table or in the globals.
void DeclareFunction(TProgram& Program, TItem& Item) {
  Resume(Program, Item, Item.Start);
  if (CurrentIndex) CurrentIndex->StartFunction();
  SkipModifier();
  TScope* Outer = CurrentScope;
  TScope* Into = Item.Visibility == vsPlain ? static_cast<TScope*>(Program.Document) : &Item.Scope->Names;
  TFunction* Function = ParseFunctionHeading(Into);
  Item.Function = Function;
  Item.Body = SaveScan();
  Declared(Program, Item, Into, Function, Item.Visibility);
  if (Function->Name) Program.FunctionsByName.emplace(Function->Name, &Item);
  InConstant = false;
  CurrentScope = Outer;
  CurrentFunction = nullptr;
}

// A function's or a method's body, from the end of its heading to
// "endfunction" or "endmethod".
void CheckBody(TProgram& Program, const TItem& Item) {
  TFunction* Function = Item.Function;
  Resume(Program, Item, Item.Body);
  TScope* Outer = CurrentScope;
  CurrentFunction = Function;
  CurrentScope = Function->Scope;
  InConstant = Function->Constant;
  ParseFunctionBody(Function->Header.Returns);
  if (Item.Kind == ikMethod) {
    if (CurrentIndex) CurrentIndex->EndBody();
    if (VJassWordOf() == vwEndMethod) {
      Next();
    } else {
      const std::string Message =
          "Expected 'endmethod' to close 'method " + std::string(Function->Name ? Function->Name : "") + "'";
      TErrorInfo* Error = TErrorInfo::Create(eiUnterminatedBlock);
      Error->Info = StrNew(Message.data(), Message.data() + Message.size());
      Error->Report();
    }
  } else {
    ParseFunctionEnd();
  }
  if (CurrentIndex) CurrentIndex->EndFunction();
  EndLine();
  InConstant = false;
  CurrentScope = Outer;
  CurrentFunction = nullptr;
}

// "hook" NATIVE (FUNCTION | STRUCT.METHOD): the function or static method
// runs before each call of the native with its arguments, so it takes what
// the native takes.
void CheckHook(TProgram& Program, const TItem& Item) {
  Resume(Program, Item, Item.Start);
  Next();
  TFunction* Native = CurrentScope->FindFunction(true);
  const TTokenInfo Name = CurrentToken;
  TFunction* Hook = nullptr;
  std::string Spelling(Name.Start, Name.Stop);
  TIdentifier* First = Name.Token == ttIdentifier ? CurrentScope->Find(true) : nullptr;
  TStruct* Struct = First && First->IdentifierType == itType ? Program.StructOf(static_cast<TType*>(First)) : nullptr;
  if (Struct) {
    Next();
    Match(ttDot);
    if (Check(ttIdentifier)) {
      const TTokenInfo Method = CurrentToken;
      Spelling.push_back('.');
      Spelling.append(Method.Start, Method.Stop);
      TStruct* Owner = nullptr;
      TIdentifier* Found = Struct->FindMember(Method.Start, Method.Stop, Owner);
      if (Found && Found->IdentifierType == itFunction && (Owner->FlagsOf(Found) & mfStatic)) {
        Hook = static_cast<TFunction*>(Found);
      } else {
        ReportMessage(eiUndeclaredMember, RangeOf(Method),
                      QuotedText(std::string(Method.Start, Method.Stop)) + " is not a static method of struct " +
                          QuotedText(Struct->Name));
      }
      Next();
    }
  } else {
    Hook = CurrentScope->FindFunction(true);
  }
  if (Native && Hook && Native->Header.ParameterTypes != Hook->Header.ParameterTypes)
    ReportMessage(eiSignatureMismatch, RangeOf(Name),
                  QuotedText(Spelling) + " " + HeadingOf(Hook) + ", so it cannot hook " +
                      QuotedText(Native->Name ? Native->Name : "") + ", which " + HeadingOf(Native));
  EndLine();
}

// An initializer must be a function of the scope's that takes nothing.
void CheckInitializer(TVScope* Scope) {
  if (Scope->Initializer.empty()) return;
  TIdentifier* Found = LookUp(&Scope->Names, Scope->Initializer);
  if (!Found) {
    TErrorInfo* Error = TErrorInfo::Create(eiUndeclaredIdentifier, Scope->InitializerAt);
    Error->Info = StrNew(Scope->Initializer.data(), Scope->Initializer.data() + Scope->Initializer.size());
    Error->ReportAside();
    return;
  }
  if (Found->IdentifierType == itFunction && static_cast<TFunction*>(Found)->Header.Parameters.empty())
    return;
  ReportMessage(eiInitializer, Scope->InitializerAt,
                "Initializer '" + Scope->Initializer + "' of " + Scope->KindName() + " '" + Scope->Name +
                    "' must be a function that takes nothing");
}

// The records of Document's list in text order, and its children in the
// order the tree keeps them (newest first), then the same below.
void SortDocument(TDocumentInfo* Document) {
  std::vector<TErrorInfo*> Records;
  for (TErrorInfo* E = Document->Errors; E; E = E->Next) Records.push_back(E);
  std::stable_sort(Records.begin(), Records.end(),
                   [](const TErrorInfo* A, const TErrorInfo* B) { return A->Start < B->Start; });
  Document->Errors = Document->LastError = nullptr;
  const TErrorInfo* Kept = nullptr;
  for (TErrorInfo* E : Records) {
    // A module's code is checked for each struct that implements it: a
    // fault that does not depend on the struct is reported once.
    if (Kept && Kept->Start == E->Start && Kept->Length == E->Length && Kept->ErrorType == E->ErrorType &&
        Kept->ToString() == E->ToString()) {
      E->Free();
      continue;
    }
    Kept = E;
    E->Prev = Document->LastError;
    E->Next = nullptr;
    if (E->Prev)
      E->Prev->Next = E;
    else
      Document->Errors = E;
    Document->LastError = E;
  }
  std::vector<TDocumentInfo*> Children;
  for (TDocumentInfo* Child = Document->Children; Child; Child = Child->Next) Children.push_back(Child);
  std::stable_sort(Children.begin(), Children.end(),
                   [](const TDocumentInfo* A, const TDocumentInfo* B) { return A->Start > B->Start; });
  Document->Children = nullptr;
  for (auto Child = Children.rbegin(); Child != Children.rend(); ++Child) {
    (*Child)->Next = Document->Children;
    Document->Children = *Child;
  }
  for (TDocumentInfo* Child : Children) SortDocument(Child);
}

}  // namespace

// The name [Name] looked up from Table and the tables above it.
TIdentifier* LookUp(const TScope* Table, const std::string& Name) {
  const char* Start = Name.data();
  const uint32_t NameHash = HashName(Start, Start + Name.size());
  for (const TScope* Scope = Table; Scope; Scope = Scope->Parent)
    if (TIdentifier* Found = Scope->Lookup(NameHash, Start, uint32_t(Name.size()))) return Found;
  for (const TScope* Root : RootScopes)
    if (TIdentifier* Found = Root->Lookup(NameHash, Start, uint32_t(Name.size()))) return Found;
  return nullptr;
}

// The files of the program, each followed by those it imports.
std::vector<const TDocumentInfo*> ProgramFiles(const TProgram& Program) {
  std::vector<const TDocumentInfo*> Files;
  std::function<void(const TDocumentInfo*)> Add = [&](const TDocumentInfo* File) {
    Files.push_back(File);
    for (const TDocumentInfo* Child : File->ChildrenInTextOrder())
      if (Child->VJass && !Child->VJass->Path.empty() && !Child->VJass->Macro) Add(Child);
  };
  for (const TDocumentInfo* Root : Program.Roots) Add(Root);
  return Files;
}

TProgram::TProgram(TDocument* Scope, const TProgramOptions& Options)
    : Document(Scope), Preprocessor(Options.Imports) {}

TProgram::~TProgram() {
  RevealUpTo(std::numeric_limits<uint64_t>::max());
  for (auto Struct = Structs.rbegin(); Struct != Structs.rend(); ++Struct) {
    for (auto& [Module, Table] : (*Struct)->ModulePrivates) Table->Free();
    (*Struct)->Members.Free();
  }
  for (TIdentifier* Orphan : Orphans) Orphan->Free();
  for (auto Scope = Scopes.rbegin(); Scope != Scopes.rend(); ++Scope) (*Scope)->Names.Free();
  for (TDocumentInfo* Root : Roots) Root->Free();
}

void TProgram::RevealUpTo(uint64_t Order) {
  for (; Revealed < Reveals.size() && Reveals[Revealed].Order <= Order; ++Revealed) {
    TIdentifier* Name = Reveals[Revealed].Name;
    Name->Next = nullptr;
    Reveals[Revealed].Into->Attach(Name);
    Hidden.erase(Name);
  }
}

std::unique_ptr<TProgram> CheckProgram(TDocument* Scope, const std::vector<TProgramFile>& Files,
                                       const TProgramOptions& Options) {
  auto Program = std::make_unique<TProgram>(Scope, Options);
  TProgram& P = *Program;
  TVJassCheck Check(P);
  GlobalScope = Scope;
  Scope->Parent = nullptr;
  CurrentScope = Scope;

  for (const TProgramFile& File : Files) {
    auto* Root = new TDocumentInfo;
    Root->Name = File.Name;
    Root->Input = File.Text;
    P.Roots.push_back(Root);
  }
  for (size_t I = 0; I < Files.size(); ++I) P.Preprocessor.AddFile(P.Roots[I], Files[I].Name);
  if (CurrentIndex) CurrentIndex->OpenProgram(ProgramFiles(P));
  OutlineProgram(P);
  // What the outline declared (struct types) is visible everywhere.
  for (const auto& Owned : P.Scopes) Owned->LastFixed = Owned->Names.FLast;
  OrderProgram(P);
  ResolveStructs(P);

  // The constants of the compiler: visible everywhere, declared ahead.
  auto Constant = [&](const std::string& Name) {
    TVariable* True = NewConstant(Name, BooleanType);
    Scope->AddNew(True);
    P.BooleanValues[True] = true;
  };
  Constant("DEBUG_MODE");
  for (const TVScope* Library : P.Libraries) {
    auto Named = P.TopNames.find(Library->Name);
    if (Named != P.TopNames.end() && Named->second == Library) Constant("LIBRARY_" + Library->Name);
  }
  // "key": an integer type whose constants the compiler numbers.
  auto* Key = new TType;
  Key->IdentifierType = itType;
  Key->Name = StrNew("key", "key" + 3);
  Key->Extend(IntegerType);
  Scope->AddNew(Key);
  KeyType = Key;
  auto* Pointer = new TType;
  Pointer->IdentifierType = itType;
  Pointer->Name = StrNew("function", "function" + 8);
  Pointer->Extend(IntegerType);
  P.Orphans.push_back(Pointer);
  P.FunctionPointer = Pointer;

  // Declarations, in the compiled order: types, the merged globals, the
  // natives moved after them, then the functions' headings.
  for (const TItem& Item : P.Items)
    if (Item.Kind == ikType && !Item.Struct && P.Live(Item)) DeclareType(P, Item);
  for (const TItem& Item : P.Items)
    if (Item.Kind == ikGlobals && P.Live(Item)) DeclareGlobals(P, Item);
  // A dynamic array's size may be a global constant.
  for (const TItem& Item : P.Items) {
    if (Item.Kind == ikType && Item.Struct && P.Live(Item)) DeclareDynamicArray(P, Item);
    if (Item.Kind == ikFunctionInterface && P.Live(Item)) DeclareFunctionInterface(P, Item);
  }
  P.SettleTwins();
  // A struct's members and methods, in its text's order: methods are
  // visible everywhere, as the compiler lets any code call them.
  for (TItem& Item : P.Items) {
    if (Item.Kind == ikMember && P.Live(Item)) DeclareMember(P, Item);
    if (Item.Kind == ikMethod && P.Live(Item)) DeclareMethod(P, Item);
  }
  FunctionDeclared = false;
  for (const TItem& Item : P.Items)
    if (Item.Kind == ikNative && P.Live(Item)) DeclareNative(P, Item);
  TIdentifier* BeforeFunctions = Scope->FLast;
  for (TItem& Item : P.Items)
    if (Item.Kind == ikFunction && P.Live(Item)) DeclareFunction(P, Item);
  AddStructMethods(P);
  CheckInterfaces(P);

  // Functions and scoped names become visible at their places.
  Scope->Detach(BeforeFunctions);
  for (const auto& Owned : P.Scopes) Owned->Names.Detach(Owned->LastFixed);
  std::stable_sort(P.Reveals.begin(), P.Reveals.end(),
                   [](const TReveal& A, const TReveal& B) { return A.Order < B.Order; });

  for (const TItem& Item : P.Items) {
    if ((Item.Kind != ikFunction && Item.Kind != ikMethod) || !Item.Function || (Item.Flags & mfInterface)) continue;
    P.RevealUpTo(Item.Order);
    CheckBody(P, Item);
  }
  P.RevealUpTo(std::numeric_limits<uint64_t>::max());
  P.CurrentItem = nullptr;

  for (const TItem& Item : P.Items)
    if (Item.Kind == ikHook && P.Live(Item)) CheckHook(P, Item);
  for (const auto& Owned : P.Scopes) {
    P.Current = Owned.get();
    CheckInitializer(Owned.get());
  }
  P.Current = nullptr;

  if (CurrentIndex) IndexProgram(P);
  for (TDocumentInfo* Root : P.Roots) SortDocument(Root);
  DropRepeatedModuleRecords(P);
  for (TDocumentInfo* Root : P.Roots) Root->GenerateChildErrors();
  return Program;
}

}  // namespace torvane
