// Libraries and scopes: their tables, the compiled order of the libraries,
// and the names that reach a scope's members from outside it.
#include <algorithm>
#include <cstring>
#include <functional>

#include "Blocks.h"
#include "Documents.h"
#include "Program.h"
#include "ScannerHandlers.h"

namespace torvane {

namespace {

// Comparing the lengths first keeps memcmp within both texts, and Start needs no terminator: "Map"
// does not match a span reading "Maps".
bool Spells(const std::string& Name, const char* Start, const char* Stop) {
  return Name.size() == size_t(Stop - Start) && std::memcmp(Name.data(), Start, Name.size()) == 0;
}

// What a prefixed name found on the way that it does not name: a private
// member, or a function not visible yet.
struct TMiss {
  // Scope is the scope that holds Private, and the two are set together. A later miss overwrites
  // an earlier one, and a miss may be recorded before the search succeeds elsewhere, so these
  // fields mean something only once the search has returned nullptr.
  TVScope* Scope = nullptr;
  TIdentifier* Private = nullptr;
  TIdentifier* Later = nullptr;
};

// The member [Start, Stop) names in Scope: a public member of it, or, for
// "Child_rest", what rest names in its child scope Child.
TIdentifier* MemberOf(TProgram& Program, TVScope* Scope, const char* Start, const char* Stop, TMiss& Miss) {
  // Nothing follows the last underscore, as in "Child_".
  if (Start == Stop) return nullptr;
  auto Member = Scope->Members.find(std::string(Start, Stop));
  if (Member != Scope->Members.end()) {
    TIdentifier* Found = Member->second;
    if (!Scope->Public.count(Found)) {
      // A miss does not end the search: the same text may still split into a child scope and a
      // member of it.
      Miss.Scope = Scope;
      Miss.Private = Found;
    } else if (Found->IdentifierType == itFunction && Program.Hidden.count(Found)) {
      Miss.Later = Found;
    } else {
      return Found;
    }
  }
  // Names may contain underscores themselves, so each one is tried as the border, from the left.
  // "A_B_c" is tried as "B_c" in child A, then as "c" in child A_B, and the first split that finds
  // a visible member wins.
  for (const char* Underscore = Start; Underscore < Stop; ++Underscore) {
    if (*Underscore != '_') continue;
    for (TVScope* Child : Scope->Children)
      if (Spells(Child->Name, Start, Underscore))
        if (TIdentifier* Found = MemberOf(Program, Child, Underscore + 1, Stop, Miss)) return Found;
  }
  return nullptr;
}

// What the name [Start, Stop) names as "Scope_member", seen from Current:
// the scope is a child of Current or of a scope around it, or a library or
// scope at the top.
TIdentifier* Prefixed(TProgram& Program, const char* Start, const char* Stop, TMiss& Miss) {
  // The walk goes outward from Current, so nearer scopes win. When Around becomes null, one last
  // pass looks in TopNames; the return after that pass also keeps the loop's step from reading
  // Parent through null.
  for (TVScope* Around = Program.Current;; Around = Around->Parent) {
    for (const char* Underscore = Start; Underscore < Stop; ++Underscore) {
      if (*Underscore != '_') continue;
      TVScope* Scope = nullptr;
      if (Around) {
        // The loop does not stop at a match, so of several children with the same name the last is
        // used.
        for (TVScope* Child : Around->Children)
          if (Spells(Child->Name, Start, Underscore)) Scope = Child;
      } else {
        auto Found = Program.TopNames.find(std::string(Start, Underscore));
        if (Found != Program.TopNames.end()) Scope = Found->second;
      }
      if (Scope)
        if (TIdentifier* Found = MemberOf(Program, Scope, Underscore + 1, Stop, Miss)) return Found;
    }
    if (!Around) return nullptr;
  }
}

// Whether Inner is Outer or lies inside it.
bool Within(const TVScope* Inner, const TVScope* Outer) {
  // A null Inner or a null Outer gives false, so an item without a scope counts as surrounding
  // nothing.
  for (; Inner; Inner = Inner->Parent)
    if (Inner == Outer) return true;
  return false;
}

}  // namespace

// While this is null, ScopedName and ReportKnownName give up at once, and names get no treatment
// from libraries or scopes.
TORVANE_CHECK_LOCAL TProgram* CurrentProgram = nullptr;

// The variable is put in no table; that is left to the caller. Callers that need a parameter or an
// ordinary member overwrite Flags afterwards, which also drops vfConstant.
TVariable* NewConstant(const std::string& Name, TType* Type) {
  auto* Constant = new TVariable;
  Constant->IdentifierType = itVariable;
  Constant->Name = StrNew(Name.data(), Name.data() + Name.size());
  Constant->VariableType = Type;
  Constant->Include(vfConstant);
  Constant->Initialized = true;
  return Constant;
}

TVScope* TProgram::NewScope(TVScopeKind Kind, TVScope* Parent, const TTokenInfo& Name) {
  // The program owns the scope through a unique_ptr, so the raw pointer handed out stays valid as
  // more scopes are added.
  TVScope* Scope = Scopes.emplace_back(std::make_unique<TVScope>()).get();
  Scope->Kind = Kind;
  Scope->Name.assign(Name.Start, Name.Stop);
  Scope->NameAt = RangeOf(Name);
  Scope->Parent = Parent;
  // A library is its own Library, a scope inside one takes its parent's, and a scope at the top
  // that is not a library has none. OrderProgram ranks items by this field.
  Scope->Library = Kind == skLibrary || !Parent ? (Kind == skLibrary ? Scope : nullptr) : Parent->Library;
  // Scope Inner inside Outer gets the prefix "Outer_Inner".
  Scope->Prefix = Parent ? Parent->Prefix + "_" + Scope->Name : Scope->Name;
  Scope->Sequence = NextSequence++;
  Scope->Names.Init();
  Scope->Names.Parent = TableOf(Parent);
  Scope->Names.AddNew(NewConstant("SCOPE_PREFIX", StringType));
  Scope->Names.AddNew(NewConstant("SCOPE_PRIVATE", StringType));
  Scope->LastFixed = Scope->Names.FLast;

  const TVScope* Earlier = nullptr;
  if (Parent) {
    // The siblings are searched before the new scope joins them; otherwise it would find itself
    // and be reported as its own duplicate.
    for (const TVScope* Sibling : Parent->Children)
      if (Sibling->Name == Scope->Name) Earlier = Sibling;
    Parent->Children.push_back(Scope);
  } else {
    // try_emplace keeps the first holder of a name, so a later scope of that name is listed in
    // TopScopes but cannot be reached through TopNames.
    auto [Slot, Inserted] = TopNames.try_emplace(Scope->Name, Scope);
    if (!Inserted) Earlier = Slot->second;
    TopScopes.push_back(Scope);
  }
  // A duplicate is reported but still created and returned, so the result is never null.
  if (Earlier)
    ReportMessage(eiRedeclared, Scope->NameAt,
                  "'" + Scope->Name + "' has already been declared as a " + Earlier->KindName());
  if (Kind == skLibrary) Libraries.push_back(Scope);
  return Scope;
}

// Visits libraries depth first. Walk is 0 before the visit, 1 while the library is on Path and 2
// once it is ranked. If A requires B and B requires C, the ranks are C 0, B 1, A 2. Libraries with
// no requirement between them keep the order they were created in, unless another's requirement
// pulls one forward.
void OrderProgram(TProgram& Program) {
  std::vector<TVScope*> Path;
  std::function<void(TVScope*)> Place = [&](TVScope* Library) {
    Library->Walk = 1;
    Path.push_back(Library);
    for (TRequirement& Requirement : Library->Requires) {
      auto Found = Program.TopNames.find(Requirement.Name);
      // A scope of that name that is not a library counts as missing.
      TVScope* Target = Found != Program.TopNames.end() && Found->second->Kind == skLibrary ? Found->second : nullptr;
      if (!Target) {
        if (!Requirement.Optional)
          ReportMessage(eiMissingLibrary, Requirement.At,
                        "Required library '" + Requirement.Name + "' does not exist");
        continue;
      }
      Requirement.Library = Target;
      // The target is still on Path, so following it would recurse without end. The requirement is
      // reported and passed over, and both libraries still get a rank. With Path X, A, B and B
      // requiring A, the steps before A are left out and the text reads "A -> B -> A".
      if (Target->Walk == 1) {
        std::string Cycle;
        bool On = false;
        for (const TVScope* Step : Path) {
          On = On || Step == Target;
          if (On) Cycle += Step->Name + " -> ";
        }
        ReportMessage(eiLibraryCycle, Requirement.At,
                      "Libraries require each other in a cycle: " + Cycle + Target->Name);
      } else if (Target->Walk == 0) {
        Place(Target);
      }
    }
    // The rank is given only after the requirements have been visited, which puts them in front.
    Library->Walk = 2;
    Library->Rank = uint32_t(Program.Ranked.size());
    Program.Ranked.push_back(Library);
    Path.pop_back();
  };
  for (TVScope* Library : Program.Libraries)
    if (Library->Walk == 0) Place(Library);
  for (TItem& Item : Program.Items) {
    const TVScope* Library = Item.Scope ? Item.Scope->Library : nullptr;
    // Code outside a library gets a rank one above the highest, so it sorts after all the
    // libraries.
    const uint64_t Rank = Library ? Library->Rank : Program.Ranked.size();
    // The rank fills the upper 32 bits and decides first; the sequence only orders items of equal
    // rank. This holds while a sequence fits in 32 bits. Rank 2 with sequence 5 comes after rank 1
    // with any sequence.
    Item.Order = Rank << 32 | Item.Sequence;
  }
  // Each order is unique (an item's sequence is its own): the orders are
  // sorted, and each item moved once.
  std::vector<std::pair<uint64_t, uint32_t>> Orders;
  Orders.reserve(Program.Items.size());
  for (size_t I = 0; I < Program.Items.size(); ++I) Orders.emplace_back(Program.Items[I].Order, uint32_t(I));
  std::sort(Orders.begin(), Orders.end());
  std::vector<TItem> Sorted;
  Sorted.reserve(Program.Items.size());
  for (const auto& [Order, Index] : Orders) Sorted.push_back(std::move(Program.Items[Index]));
  // Pointers to items and indexes into Items taken before this no longer match, so tables such as
  // FunctionsByName and ItemsOfStruct have to be filled afterwards.
  Program.Items = std::move(Sorted);
}

// Whether the text after the name at the current token is a member that
// reaches a function wherever it is placed: ".evaluate", ".execute", ".name".
bool ReachesAnyFunction() {
  // Reads the source text directly, so the scanner stays at the name.
  const char* P = CurrentToken.Stop;
  if (*P != '.') return false;
  ++P;
  for (const char* Member : {"evaluate", "execute", "name"}) {
    const size_t Length = std::strlen(Member);
    // The character after the word must end it: ".names" begins with "name" but is refused because
    // of the "s".
    if (std::strncmp(P, Member, Length) == 0 && !IsIdentifierChar(P[Length])) return true;
  }
  return false;
}

// The sources are tried in a fixed order and the first hit wins. A function that is not visible
// yet is returned only when ReachesAnyFunction allows it; otherwise the result is nullptr, and
// ReportKnownName can work out the reason by repeating the prefixed search.
TIdentifier* ScopedName() {
  if (!CurrentProgram || CurrentToken.Token != ttIdentifier) return nullptr;
  if (TIdentifier* Found = StructName()) return Found;
  TMiss Miss;
  TProgram& Program = *CurrentProgram;
  if (TIdentifier* Found = Prefixed(Program, CurrentToken.Start, CurrentToken.Stop, Miss)) return Found;
  if (TIdentifier* Found = DelegatedName()) return Found;
  // A module's code pasted in a struct elsewhere sees the names of the
  // scope the module is declared in.
  if (const TItem* Item = Program.CurrentItem; Item && Item->Module && Item->Module->Scope) {
    const uint32_t Length = uint32_t(CurrentToken.Stop - CurrentToken.Start);
    for (const TScope* Table = &Item->Module->Scope->Names; Table; Table = Table->Parent)
      if (TIdentifier* Found = Table->Lookup(CurrentToken.NameHash, CurrentToken.Start, Length)) return Found;
  }
  if (Miss.Later && ReachesAnyFunction()) return Miss.Later;
  // A function placed later, by its name, reached through its members.
  if (!Miss.Private && ReachesAnyFunction()) {
    auto [First, Last] = Program.FunctionsByName.equal_range(std::string(CurrentToken.Start, CurrentToken.Stop));
    for (auto Candidate = First; Candidate != Last; ++Candidate) {
      const TItem* Item = Candidate->second;
      if (Item->Visibility == vsPlain || Within(Program.Current, Item->Scope)) return Item->Function;
    }
  }
  return nullptr;
}

void ReportMisplacedModifier(const TTokenInfo& Modifier) {
  ReportMessage(eiMisplacedModifier, RangeOf(Modifier),
                QuotedText(std::string(Modifier.Start, Modifier.Stop)) +
                    " is only allowed inside a library or a scope");
}

// Tries one explanation after another and reports the first that fits; false means that none did.
bool ReportKnownName(const TTokenInfo& Token) {
  TProgram* Program = CurrentProgram;
  if (!Program || Token.Token != ttIdentifier) return false;
  const TRangeInfo At = RangeOf(Token);
  // The editor's InitCustomTriggers calls InitTrig_NAME for each trigger;
  // the compiler leaves out the calls of those that are not declared.
  static constexpr char InitTrig[] = "InitTrig_", Caller[] = "InitCustomTriggers";
  // The function's name is tested too, so the same prefix anywhere else is treated like any other
  // name.
  if (CurrentFunction && CurrentFunction->Name && std::strcmp(CurrentFunction->Name, Caller) == 0 &&
      std::strncmp(Token.Start, InitTrig, std::strlen(InitTrig)) == 0) {
    TErrorInfo* Error = TErrorInfo::Create(eiMissingTriggerInit, At);
    const std::string Message = QuotedText(std::string(Token.Start, Token.Stop)) +
                                " is not declared: the compiler leaves its call out";
    Error->Info = StrNew(Message.data(), Message.data() + Message.size());
    return ReportWarning(Error);
  }
  static constexpr char This[] = "this", ThisType[] = "thistype", Super[] = "super";
  const bool IsThis = ComparePChar(Token.Start, Token.Stop, This);
  const bool IsSuper = ComparePChar(Token.Start, Token.Stop, Super);
  // Where these words are valid they resolve: DeclareMethod adds "this" and "super" to the
  // method's own table, and StructName answers "thistype".
  if (IsThis || IsSuper || ComparePChar(Token.Start, Token.Stop, ThisType)) {
    TErrorInfo* Error = TErrorInfo::Create(eiOutsideStruct, At);
    const std::string Message =
        IsThis    ? "'this' is only known inside a method that is not static"
        : IsSuper ? "'super' is only known inside a method that is not static, of a struct that extends another"
                  : "'thistype' is only known inside a struct";
    Error->Info = StrNew(Message.data(), Message.data() + Message.size());
    return Error->Report();
  }
  TMiss Miss;
  // Only what the search leaves in Miss matters here, so its result is dropped.
  Prefixed(*Program, Token.Start, Token.Stop, Miss);
  if (Miss.Private && Miss.Private->Name) {
    TErrorInfo* Error = TErrorInfo::Create(eiPrivateName, At);
    const std::string Message = QuotedText(Miss.Private->Name) + " is private to " +
                                Miss.Scope->KindName() + " " + QuotedText(Miss.Scope->Name);
    Error->Info = StrNew(Message.data(), Message.data() + Message.size());
    return Error->Report();
  }
  // A function placed after the code that uses it.
  const TItem* Using = Program->CurrentItem;
  if (!Using) return false;
  const TItem* Later = nullptr;
  // Several functions can share a name, so the item is picked by the function itself.
  if (Miss.Later) {
    auto [First, Last] = Program->FunctionsByName.equal_range(Miss.Later->Name);
    for (auto Candidate = First; Candidate != Last; ++Candidate)
      if (Candidate->second->Function == Miss.Later) Later = Candidate->second;
  }
  auto [First, Last] = Program->FunctionsByName.equal_range(std::string(Token.Start, Token.Stop));
  for (auto Candidate = First; Candidate != Last && !Later; ++Candidate) {
    const TItem* Item = Candidate->second;
    // Order includes the library's rank, so this comparison holds across libraries as well as
    // within one. The item being checked is not later than itself.
    if (Item->Order > Using->Order && (Item->Visibility == vsPlain || Within(Program->Current, Item->Scope)))
      Later = Item;
  }
  if (!Later) return false;
  // Null stands for code outside a library. The message depends on the pair: different libraries
  // point to a missing requirement, a user in a library with a function outside one points to the
  // order, and anything else means the function is further down.
  const TVScope* From = Using->Scope ? Using->Scope->Library : nullptr;
  const TVScope* In = Later->Scope ? Later->Scope->Library : nullptr;
  std::string Message = "Function " + QuotedText(std::string(Token.Start, Token.Stop)) + " ";
  if (In && In != From)
    Message += "is in library " + QuotedText(In->Name) + ", which " +
               (From ? "library " + QuotedText(From->Name) : std::string("this code")) + " does not require";
  else if (From && !In)
    Message += "is not in a library: it comes after library " + QuotedText(From->Name);
  else
    Message += "is declared below its use";
  TErrorInfo* Error = TErrorInfo::Create(eiDeclaredLater, At);
  Error->Info = StrNew(Message.data(), Message.data() + Message.size());
  return Error->Report();
}

}  // namespace torvane
