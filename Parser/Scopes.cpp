#include "Scopes.h"

#include <stdexcept>
#include <string>

#include "Blocks.h"

namespace torvane {

const char* const IdentifierTypeNames[5] = {"unknown", "undeclared", "type", "variable",
                                            "function"};

// RootScopes is defined in Documents.cpp, next to the start-up code that fills it.

void TIdentifier::Free() {
  StrDispose(Name);
  Name = nullptr;
  switch (IdentifierType) {
    case itType:
      delete static_cast<TType*>(this);
      break;
    case itVariable:
      delete static_cast<TVariable*>(this);
      break;
    case itFunction: {
      auto* Function = static_cast<TFunction*>(this);
      if (Function->Scope) {
        Function->Scope->Free();
        delete Function->Scope;
      }
      delete Function;  // releases the parameter array, not the variables in it
      break;
    }
    default:
      delete this;
      break;
  }
}

// Floyd's cycle search, so that a type declared to extend itself still has a
// base: the last type before the chain comes back to one already visited.
TType* TType::BaseType(TType* Type) {
  if (!Type) return nullptr;
  TType* Slow = Type;
  TType* Fast = Type;
  while (Fast->Extends && Fast->Extends->Extends) {
    Slow = Slow->Extends;
    Fast = Fast->Extends->Extends;
    if (Slow == Fast) {
      TType* CycleStart = Type;
      while (CycleStart != Slow) {
        CycleStart = CycleStart->Extends;
        Slow = Slow->Extends;
      }
      TType* Last = CycleStart;
      while (Last->Extends != CycleStart) Last = Last->Extends;
      return Last;
    }
  }
  while (Fast->Extends) Fast = Fast->Extends;
  return Fast;
}

void FreeIdentifierList(TIdentifier* Head) {
  while (Head) {
    TIdentifier* Next = Head->Next;
    Head->Free();
    Head = Next;
  }
}

void TScope::Init() {
  for (TIdentifier*& Bucket : FBuckets) Bucket = nullptr;
  FIncomplete = nullptr;
}

static void AppendToChain(TIdentifier*& Head, TIdentifier* Identifier) {
  Identifier->Next = nullptr;
  TIdentifier** Link = &Head;
  while (*Link) Link = &(*Link)->Next;
  *Link = Identifier;
}

void TScope::Add(TIdentifier* Identifier) {
  TIdentifier*& Head = FBuckets[HashString(Identifier->Name)];
  for (TIdentifier* Entry = Head; Entry; Entry = Entry->Next)
    if (Entry->Name == Identifier->Name)
      throw std::runtime_error(std::string(Identifier->Name) + " is already declared");
  AppendToChain(Head, Identifier);
}

static void ReportRedeclared(TIdentifier* Earlier) {
  TErrorInfo* Error = TErrorInfo::Create(eiRedeclared);
  Error->Identifier = Earlier;
  Error->InfoPointer = IdentifierTypeNames[Earlier->IdentifierType];
  Error->Report();
}

static void Park(TIdentifier*& Incomplete, TIdentifier* Identifier) {
  Identifier->Name = nullptr;
  Identifier->Next = Incomplete;
  Incomplete = Identifier;
}

void TScope::Declare(TIdentifier* Identifier) {
  if (!Check(ttIdentifier)) {
    Park(FIncomplete, Identifier);
    return;
  }
  // An outer name may only be hidden when it is a plain (non-array) variable;
  // any other clash is reported, but the new name still hides the old one.
  if (TIdentifier* Outer = FindAbove()) {
    bool PlainVariable = Outer->IdentifierType == itVariable &&
                         !static_cast<TVariable*>(Outer)->Has(vfArray);
    if (!PlainVariable) ReportRedeclared(Outer);
  }
  if (TIdentifier* Here = Find(false)) {
    ReportRedeclared(Here);
    Park(FIncomplete, Identifier);
    Next();
    return;
  }
  Identifier->Name = CurrentToken.StrNew();
  AppendToChain(FBuckets[CurrentToken.Hash], Identifier);
  Next();
}

TType* TScope::DeclareType() {
  auto* Type = new TType;
  Type->IdentifierType = itType;
  Declare(Type);
  return Type;
}

TVariable* TScope::DeclareVariable() {
  auto* Variable = new TVariable;
  Variable->IdentifierType = itVariable;
  Declare(Variable);
  return Variable;
}

TFunction* TScope::DeclareFunction() {
  auto* Function = new TFunction;
  Function->IdentifierType = itFunction;
  Function->Scope = new TScope;
  Function->Scope->Init();
  Function->Scope->Parent = CurrentScope;
  Declare(Function);
  return Function;
}

TIdentifier* TScope::Find(bool LookAbove) {
  for (TIdentifier* Entry = FBuckets[CurrentToken.Hash]; Entry; Entry = Entry->Next)
    if (ComparePChar(CurrentToken.Start, CurrentToken.Stop, Entry->Name)) return Entry;
  return LookAbove ? FindAbove() : nullptr;
}

TIdentifier* TScope::FindAbove() {
  if (Parent) return Parent->Find(true);
  for (TScope* Root : RootScopes)
    if (TIdentifier* Found = Root->Find(false)) return Found;
  return nullptr;
}

TIdentifier* TScope::Find(TIdentifierType Expected) {
  TIdentifier* Found = Find(true);
  if (!Found) {
    TErrorInfo* Error = TErrorInfo::Create(eiUndeclaredIdentifier);
    Error->Info = CurrentToken.StrNew();
    Error->Report();
    return nullptr;
  }
  if (Found->IdentifierType != Expected) {
    TErrorInfo* Error = TErrorInfo::Create(eiExpectedIdentifier);
    Error->ExpectedIdentifier = Expected;
    Error->FoundIdentifier = Found->IdentifierType;
    Error->InfoPointer = Found->Name;
    Error->Report();
    return nullptr;
  }
  return Found;
}

// The current token must be an identifier; a missing one is reported and
// left in place, while a wrong one is reported and consumed when Advance is set.
static TIdentifier* FindKind(TScope* Scope, TIdentifierType Kind, bool Advance) {
  if (!Check(ttIdentifier)) return nullptr;
  TIdentifier* Found = Scope->Find(Kind);
  if (Advance) Next();
  return Found;
}

TType* TScope::FindType(bool Advance) {
  return static_cast<TType*>(FindKind(this, itType, Advance));
}

TVariable* TScope::FindVariable(bool Advance) {
  return static_cast<TVariable*>(FindKind(this, itVariable, Advance));
}

TFunction* TScope::FindFunction(bool Advance) {
  return static_cast<TFunction*>(FindKind(this, itFunction, Advance));
}

void TScope::Free() {
  FreeIdentifierList(FIncomplete);
  for (TIdentifier* Bucket : FBuckets) FreeIdentifierList(Bucket);
}

void ReportIdentifier(TErrorType Kind, const TTokenInfo& Token, TIdentifier* Identifier) {
  TErrorInfo* Error = TErrorInfo::Create(Kind, Token);
  Error->Identifier = Identifier;
  Error->Report();
}

}  // namespace torvane
