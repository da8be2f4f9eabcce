// Static ifs: conditions over boolean constants, "and", "or" and "not",
// evaluated as the compiler does, before the code they choose is checked.
#include <cstring>

#include "Blocks.h"
#include "Documents.h"
#include "Program.h"
#include "Statements.h"
#include "VJassWords.h"

namespace torvane {

namespace {

bool ParseOr();

// "." member ".exists" after the name of Type, at the name.
bool ParseExists(TType* Type) {
  TStruct* Struct = CurrentProgram->StructOf(Type);
  const TTokenInfo Name = CurrentToken;
  Next();
  Match(ttDot);
  if (!Check(ttIdentifier)) return false;
  const TTokenInfo Member = CurrentToken;
  Next();
  static constexpr char Exists[] = "exists";
  if (CurrentToken.Token != ttDot) {
    Expected(ttDot);
    return false;
  }
  Next();
  if (!Check(ttIdentifier) || !ComparePChar(CurrentToken.Start, CurrentToken.Stop, Exists)) {
    Expected(ttIdentifier);
    return false;
  }
  Next();
  if (!Struct) {
    ReportMessage(eiNoMembers, RangeOf(Name), "Type " + QuotedText(std::string(Name.Start, Name.Stop)) +
                                                  " has no members");
    return false;
  }
  return CurrentProgram->MemberExists(Struct, Member.Start, Member.Stop);
}

// "not" term | "(" condition ")" | "true" | "false" | a boolean constant.
// A LIBRARY_ name of a library the program does not have is false.
bool ParseTerm() {
  if (Accept(ttNot)) return !ParseTerm();
  if (Accept(ttParentOpen)) {
    const bool Value = ParseOr();
    Match(ttParentClose);
    return Value;
  }
  if (Accept(ttTrue)) return true;
  if (Accept(ttFalse)) return false;
  if (!Check(ttIdentifier)) return false;
  static constexpr char Library[] = "LIBRARY_";
  TIdentifier* Found = CurrentScope->Find(true);
  // TYPE.member.exists: whether the struct has the member.
  if (Found && Found->IdentifierType == itType && *CurrentToken.Stop == '.')
    return ParseExists(static_cast<TType*>(Found));
  bool Value = false;
  if (Found) {
    auto Known = CurrentProgram->BooleanValues.find(Found);
    Value = Known != CurrentProgram->BooleanValues.end() && Known->second;
  } else if (!(CurrentToken.Stop - CurrentToken.Start > 8 &&
               ComparePChar(CurrentToken.Start, CurrentToken.Start + 8, Library))) {
    ReportWithText(eiUndeclaredIdentifier, CurrentToken);
  }
  Next();
  return Value;
}

bool ParseAnd() {
  bool Value = ParseTerm();
  while (Accept(ttAnd)) Value = ParseTerm() && Value;
  return Value;
}

bool ParseOr() {
  bool Value = ParseAnd();
  while (Accept(ttOr)) Value = ParseAnd() || Value;
  return Value;
}

// condition "then" line-end.
bool ParseCondition() {
  const bool Value = ParseOr();
  Match(ttThen);
  MatchLineEnd();
  return Value;
}

// Passes over a branch not taken, quietly, up to its "elseif", "else" or
// "endif" (the ifs inside it counted), or the end of the body.
void SkipBranch() {
  const bool Quiet = QuietReports;
  QuietReports = true;
  for (int Depth = 0; !EndsFunctionBody(CurrentToken.Token); Next()) {
    const TTokenType T = CurrentToken.Token;
    if (T == ttIf) ++Depth;
    if (Depth == 0 && (T == ttElseIf || T == ttElse || T == ttEndIf)) break;
    if (T == ttEndIf) --Depth;
  }
  QuietReports = Quiet;
}

}  // namespace

bool TProgram::Taken(int Guard) {
  if (Guard < 0) return true;
  auto Holds = [this](int Branch) {
    TGuard& G = Guards[size_t(Branch)];
    if (!G.HasCondition) return true;
    if (G.Value < 0) {
      const TScanState Saved = SaveScan();
      TScope* Scope = CurrentScope;
      TVScope* Around = Current;
      const TItem* Item = CurrentItem;
      // Its condition's thistype is its struct's.
      TItem Context;
      Context.Scope = G.Scope;
      Context.Struct = G.Struct;
      Context.Module = G.Module;
      CurrentItem = &Context;
      RestoreScan(G.Condition);
      Current = G.Scope;
      // In a module's text it sees the module's private names.
      CurrentScope = G.Struct ? (G.Module ? G.Struct->PrivatesOf(G.Module) : &G.Struct->Members) : TableOf(G.Scope);
      // A condition that asks about itself (through ".exists") finds it false.
      G.Value = 0;
      const int8_t Value = ParseOr() ? 1 : 0;
      Guards[size_t(Branch)].Value = Value;
      CurrentScope = Scope;
      Current = Around;
      CurrentItem = Item;
      RestoreScan(Saved);
    }
    return Guards[size_t(Branch)].Value == 1;
  };
  const TGuard& G = Guards[size_t(Guard)];
  for (int Before = G.Previous; Before >= 0; Before = Guards[size_t(Before)].Previous)
    if (Holds(Before)) return false;
  return Holds(Guard) && Taken(G.Outer);
}

bool TProgram::MemberExists(const TStruct* Struct, const char* Start, const char* Stop) {
  if (ItemsOfStruct.empty())
    for (size_t Index = 0; Index < Items.size(); ++Index)
      if (Items[Index].Struct && (Items[Index].Kind == ikMember || Items[Index].Kind == ikMethod))
        ItemsOfStruct[Items[Index].Struct].push_back(Index);
  for (const TStruct* S = Struct; S; S = S->Parent) {
    auto Found = ItemsOfStruct.find(S);
    if (Found == ItemsOfStruct.end()) continue;
    for (size_t Index : Found->second) {
      const TItem& Item = Items[Index];
      if (Item.NameStart && Item.NameStop - Item.NameStart == Stop - Start &&
          std::memcmp(Item.NameStart, Start, size_t(Stop - Start)) == 0 && Taken(Item.Guard))
        return true;
    }
  }
  // The methods the compiler gives every struct that is not an array.
  static constexpr const char* Given[] = {"create", "destroy", "allocate", "deallocate"};
  if (!Struct->ArrayStruct)
    for (const char* Name : Given)
      if (ComparePChar(Start, Stop, Name)) return true;
  return false;
}

void ParseStaticIf() {
  Next();
  Match(ttIf);
  bool Taken = false;
  bool Value = ParseCondition();
  for (;;) {
    if (Value && !Taken) {
      while (!EndsIfBranch(CurrentToken.Token)) ParseStatement();
      Taken = true;
    } else {
      SkipBranch();
    }
    if (CurrentToken.Token == ttElseIf) {
      Next();
      Value = ParseCondition();
    } else if (CurrentToken.Token == ttElse) {
      Next();
      MatchLineEnd();
      Value = true;
    } else {
      break;
    }
  }
  Match(ttEndIf);
  MatchLineEnd();
}

int BooleanValueAhead() {
  const TScanState Saved = SaveScan();
  const bool Quiet = QuietReports;
  QuietReports = true;
  int Value = -1;
  const char Boolean[] = "boolean";
  if (Accept(ttConstant) && CurrentToken.Token == ttIdentifier &&
      ComparePChar(CurrentToken.Start, CurrentToken.Stop, Boolean)) {
    Next();
    Next();  // the name
    if (Accept(ttAssign) && (CurrentToken.Token == ttTrue || CurrentToken.Token == ttFalse)) {
      const bool True = CurrentToken.Token == ttTrue;
      Next();
      if (CurrentToken.Token == ttLine || CurrentToken.Token == ttEnd) Value = True;
    }
  }
  QuietReports = Quiet;
  RestoreScan(Saved);
  return Value;
}

}  // namespace torvane
