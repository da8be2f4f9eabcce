#include "Scopes.h"

#include <cstddef>
#include <algorithm>
#include <cstring>
#include <memory>
#include <new>
#include <stdexcept>
#include <string>

#include "Blocks.h"
#include "Index.h"

namespace torvane {

const char* const IdentifierTypeNames[5] = {"unknown", "undeclared", "type", "variable",
                                            "function"};

// RootScopes is defined in Documents.cpp, next to the start-up code that fills it.

void TIdentifier::Free() {
  if (!Pooled) StrDispose(Name);
  Name = nullptr;
  switch (IdentifierType) {
    case itType:
      if (!Pooled) delete static_cast<TType*>(this);
      break;
    case itVariable:
      if (!Pooled) delete static_cast<TVariable*>(this);
      break;
    case itFunction: {
      auto* Function = static_cast<TFunction*>(this);
      if (Function->Scope) {
        Function->Scope->Free();
        if (!Pooled) delete Function->Scope;
      }
      // Releases the parameter array, not the variables in it.
      if (Pooled)
        Function->~TFunction();
      else
        delete Function;
      break;
    }
    default:
      if (!Pooled) delete this;
      break;
  }
}

// ---- Types -------------------------------------------------------------------

void TType::Extend(TType* Parent) {
  Extends = Parent;
  if (!Parent || Parent == this) {
    Base = this;
    Jump = this;
    Depth = 0;
  } else if (!Parent->Base) {
    Base = nullptr;  // a chain set up by hand: BaseType walks it
  } else {
    Base = Parent->Base;
    Depth = Parent->Depth + 1;
    // Jump pointers of a skew-binary shape: any type of the chain is reached
    // in a number of steps logarithmic in the distance.
    TType* J = Parent->Jump;
    Jump = Parent->Depth - J->Depth == J->Depth - J->Jump->Depth ? J->Jump : Parent;
  }
}

// Floyd's cycle search, so that a chain set up by hand that comes back to a
// type already visited still has a base: the last type before the repetition.
static TType* WalkToBase(TType* Type) {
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

TType* TType::BaseType(TType* Type) {
  if (!Type) return nullptr;
  return Type->Base ? Type->Base : WalkToBase(Type);
}

bool TType::OnChain(TType* Type, TType* Ancestor) {
  if (Type->Base && Ancestor->Base) {
    if (Type->Base != Ancestor->Base || Ancestor->Depth > Type->Depth) return false;
    while (Type->Depth > Ancestor->Depth)
      Type = Type->Jump->Depth >= Ancestor->Depth ? Type->Jump : Type->Extends;
    return Type == Ancestor;
  }
  // The base lies on the chain before any repetition, so this walk ends.
  TType* Base = BaseType(Type);
  for (TType* Walk = Type;; Walk = Walk->Extends) {
    if (Walk == Ancestor) return true;
    if (Walk == Base) return false;
  }
}

void FreeIdentifierList(TIdentifier* Head) {
  while (Head) {
    TIdentifier* Next = Head->Next;
    Head->Free();
    Head = Next;
  }
}

// ---- Pool --------------------------------------------------------------------

namespace {

// What std::pmr::new_delete_resource gives, as a constant: the built-in types
// are declared while the globals of the program's files are constructed, in
// an order that differs between linkers, maybe before this file's own.
class TNewDeleteMemory final : public std::pmr::memory_resource {
  void* do_allocate(size_t Bytes, size_t Alignment) override {
    return ::operator new(Bytes, std::align_val_t(Alignment));
  }
  void do_deallocate(void* Block, size_t Bytes, size_t Alignment) override {
    ::operator delete(Block, Bytes, std::align_val_t(Alignment));
  }
  bool do_is_equal(const std::pmr::memory_resource& Other) const noexcept override {
    return this == &Other;
  }
};

constinit TNewDeleteMemory NewDeleteMemory;

}  // namespace

TORVANE_CHECK_LOCAL std::pmr::memory_resource* BlockMemory = &NewDeleteMemory;

struct TPool::TBlock {
  TBlock* Next;
  size_t Size;
  std::pmr::memory_resource* Memory;
};

namespace {
constexpr size_t PoolFirstBlock = 64 * 1024;
constexpr size_t PoolLargestBlock = 2 * 1024 * 1024;
constexpr size_t PoolAlign = alignof(std::max_align_t) > 8 ? 8 : alignof(std::max_align_t);
constexpr size_t BlockHeader = (sizeof(TPool::TBlock) + PoolAlign - 1) & ~(PoolAlign - 1);
}  // namespace

void* TPool::Allocate(size_t Size) {
  Size = (Size + PoolAlign - 1) & ~(PoolAlign - 1);
  if (size_t(FEnd - FFree) < Size) {
    if (!FNextBlock) FNextBlock = PoolFirstBlock;
    size_t BlockSize = Size + BlockHeader > FNextBlock ? Size + BlockHeader : FNextBlock;
    TBlock* Block;
    if (FSpare && FSpare->Size >= BlockSize) {
      Block = FSpare;
      FSpare = Block->Next;
      BlockSize = Block->Size;
    } else {
      Block = static_cast<TBlock*>(BlockMemory->allocate(BlockSize, alignof(TBlock)));
      Block->Size = BlockSize;
      Block->Memory = BlockMemory;
    }
    if (BlockSize > FNextBlock && FBlocks) {
      // A large request gets a block of its own; the current block stays in use.
      Block->Next = FBlocks->Next;
      FBlocks->Next = Block;
      return reinterpret_cast<char*>(Block) + BlockHeader;
    }
    Block->Next = FBlocks;
    FBlocks = Block;
    FFree = reinterpret_cast<char*>(Block) + BlockHeader;
    FEnd = reinterpret_cast<char*>(Block) + BlockSize;
    if (FNextBlock < PoolLargestBlock) FNextBlock *= 2;
  }
  void* Result = FFree;
  FFree += Size;
  return Result;
}

void TPool::Release() {
  for (TBlock* List : {FBlocks, FSpare})
    while (List) {
      TBlock* Next = List->Next;
      List->Memory->deallocate(List, List->Size, alignof(TBlock));
      List = Next;
    }
  FBlocks = FSpare = nullptr;
  FFree = FEnd = nullptr;
  FNextBlock = 0;
}

TPool::TMark TPool::Mark() const {
  return {FBlocks, FBlocks ? FBlocks->Next : nullptr, FFree, FEnd, FNextBlock};
}

// Blocks taken since the mark lie before its first block, except the large
// blocks of their own, which Allocate puts right after the first block of
// the time: after the mark's first block when no other came since.
void TPool::RollBack(const TMark& Mark) {
  auto Spare = [this](TBlock* Block) {
    Block->Next = FSpare;
    FSpare = Block;
  };
  while (FBlocks != Mark.Blocks) {
    TBlock* Next = FBlocks->Next;
    Spare(FBlocks);
    FBlocks = Next;
  }
  while (FBlocks && FBlocks->Next != Mark.Second) {
    TBlock* Large = FBlocks->Next;
    FBlocks->Next = Large->Next;
    Spare(Large);
  }
  FFree = Mark.Free;
  FEnd = Mark.End;
  FNextBlock = Mark.NextBlock;
}

// The blocks in use go right after the first block, where RollBack looks
// for the blocks taken since a mark besides those before it; the spare ones
// to the spares.
void TPool::Adopt(TPool& Other) {
  for (TBlock* Block = Other.FBlocks; Block;) {
    TBlock* Next = Block->Next;
    if (FBlocks) {
      Block->Next = FBlocks->Next;
      FBlocks->Next = Block;
    } else {
      Block->Next = nullptr;
      FBlocks = Block;
      FFree = FEnd = nullptr;
    }
    Block = Next;
  }
  for (TBlock* Block = Other.FSpare; Block;) {
    TBlock* Next = Block->Next;
    Block->Next = FSpare;
    FSpare = Block;
    Block = Next;
  }
  Other.FBlocks = Other.FSpare = nullptr;
  Other.FFree = Other.FEnd = nullptr;
  Other.FNextBlock = 0;
}

// ---- Scopes ------------------------------------------------------------------

namespace {
// Up to this many names a scope is searched along its chain.
constexpr uint32_t ChainedNames = 8;
constexpr uint32_t FirstTableSize = 32;

// A pooled identifier's name lies right before its record, in NameSpace
// bytes: a table lookup finds the name from the slot alone, without first
// loading the record. The slot's Length carries NameBefore when it does.
constexpr uint32_t NameBefore = 1u << 31;
constexpr size_t NameSpace(uint32_t Length) { return (size_t(Length) + 8) & ~size_t(7); }

TScopeEntry MakeEntry(TIdentifier* Identifier, uint32_t Length) {
  const bool Before = Identifier->Pooled && reinterpret_cast<uintptr_t>(Identifier->Name) +
                                                NameSpace(Length) ==
                                            reinterpret_cast<uintptr_t>(Identifier);
  return {Identifier->NameHash, Length | (Before ? NameBefore : 0), Identifier};
}

const char* EntryName(const TScopeEntry& Entry, uint32_t Length) {
  if (Entry.Length & NameBefore)
    return reinterpret_cast<const char*>(Entry.Identifier) - NameSpace(Length);
  return Entry.Identifier->Name;
}

// The bit of a scope's FNameBits for a name: from the top bits of its hash,
// as the table's slot comes from the bottom ones.
constexpr uint64_t NameBit(uint32_t NameHash) { return uint64_t(1) << (NameHash >> 26); }

// Puts an entry into the first free slot of its probe sequence, after every
// entry already there that a lookup could meet first.
void Place(TScopeEntry* Table, uint32_t Mask, const TScopeEntry& Entry) {
  uint32_t I = Entry.NameHash & Mask;
  while (Table[I].Identifier) I = (I + 1) & Mask;
  Table[I] = Entry;
}

// Whether the Length bytes at A and B agree. Every load lies inside both:
// the last group of eight (or four, or two) overlaps the one before.
bool SameBytes(const char* A, const char* B, uint32_t Length) {
  if (Length >= 8) {
    for (uint32_t I = 0; I + 8 < Length; I += 8)
      if (LoadBytes<uint64_t>(A + I) != LoadBytes<uint64_t>(B + I)) return false;
    return LoadBytes<uint64_t>(A + Length - 8) == LoadBytes<uint64_t>(B + Length - 8);
  }
  if (Length >= 4)
    return LoadBytes<uint32_t>(A) == LoadBytes<uint32_t>(B) &&
           LoadBytes<uint32_t>(A + Length - 4) == LoadBytes<uint32_t>(B + Length - 4);
  if (Length >= 2)
    return LoadBytes<uint16_t>(A) == LoadBytes<uint16_t>(B) &&
           LoadBytes<uint16_t>(A + Length - 2) == LoadBytes<uint16_t>(B + Length - 2);
  return Length == 0 || *A == *B;
}
}  // namespace

TORVANE_CHECK_LOCAL TNameFallback NameFallback = nullptr;
TORVANE_CHECK_LOCAL bool LocalShadowing = false;

void TScope::Init() {
  FFirst = FLast = nullptr;
  FTable = nullptr;
  FTableMemory = nullptr;
  FMask = 0;
  FCount = 0;
  FNameBits = 0;
  FIncomplete = nullptr;
  FPool = nullptr;
  FBase = nullptr;
}

void TScope::Continue(const TScope& Base) { StartTable(&Base, Base.FCount); }

// A first table for Room names, with Base's names in it.
void TScope::StartTable(const TScope* Base, uint32_t Room) {
  FBase = Base;
  FCount = Base ? Base->FCount : 0;
  uint32_t Size = FirstTableSize;
  while (Size / 2 < Room || Size / 2 < FCount) Size *= 2;
  FTable = static_cast<TScopeEntry*>(
      BlockMemory->allocate(Size * sizeof(TScopeEntry), alignof(TScopeEntry)));
  FTableMemory = BlockMemory;
  FMask = Size - 1;
  PlaceBase();
}

TPool& TScope::Pool() {
  TScope* Top = this;
  while (Top->Parent) Top = Top->Parent;
  if (!Top->FPool) Top->FPool = new TPool;
  return *Top->FPool;
}

// Room for the name at the current token is kept before the record; Declare
// fills it in.
template <typename T>
T* TScope::New() {
  const size_t Room = CurrentToken.Token == ttIdentifier ? NameSpace(CurrentToken.Length()) : 0;
  char* Memory = static_cast<char*>(Pool().Allocate(Room + sizeof(T)));
  T* Identifier = new (Memory + Room) T;
  Identifier->Pooled = true;
  return Identifier;
}

// A bigger table, with Added, counted but not yet in the table. Of two
// entries with one spelling (Add allows that) the earlier must still be met
// first: the first table is filled in declaration order, a bigger one from
// the old table's slots taken from the start of a run of entries, which is
// the order in which a lookup meets them.
void TScope::Grow(TIdentifier* Added) {
  uint32_t Size = FTable ? (FMask + 1) * 2 : FirstTableSize;
  while (Size / 2 < FCount) Size *= 2;
  auto* Table = static_cast<TScopeEntry*>(
      BlockMemory->allocate(Size * sizeof(TScopeEntry), alignof(TScopeEntry)));
  std::uninitialized_value_construct_n(Table, Size);
  const uint32_t Mask = Size - 1;
  if (!FTable) {
    for (TIdentifier* Entry = FFirst; Entry; Entry = Entry->Next)
      Place(Table, Mask, MakeEntry(Entry, uint32_t(std::strlen(Entry->Name))));
  } else {
    uint32_t Start = 0;
    while (FTable[Start].Identifier) ++Start;
    for (uint32_t I = 0; I <= FMask; ++I) {
      const TScopeEntry& Entry = FTable[(Start + I) & FMask];
      if (Entry.Identifier) Place(Table, Mask, Entry);
    }
    Place(Table, Mask, MakeEntry(Added, uint32_t(std::strlen(Added->Name))));
  }
  FreeTable();
  FTable = Table;
  FTableMemory = BlockMemory;
  FMask = Mask;
}

void TScope::FreeTable() {
  if (FTable)
    FTableMemory->deallocate(FTable, (FMask + 1) * sizeof(TScopeEntry), alignof(TScopeEntry));
  FTable = nullptr;
}

// An empty table of the slots FTable has, with the names of FBase in it:
// a copy of its table when the two have one size, else each of its entries
// in the order a lookup meets them, as Grow moves them.
void TScope::PlaceBase() {
  const TScope* Base = FBase;
  if (Base && Base->FTable && Base->FMask == FMask) {
    std::copy_n(Base->FTable, FMask + 1, FTable);
    return;
  }
  std::fill_n(FTable, FMask + 1, TScopeEntry{0, 0, nullptr});
  if (!Base) return;
  if (!Base->FTable) {
    for (TIdentifier* Entry = Base->FFirst; Entry; Entry = Entry->Next)
      Place(FTable, FMask, MakeEntry(Entry, uint32_t(std::strlen(Entry->Name))));
    return;
  }
  uint32_t Start = 0;
  while (Base->FTable[Start].Identifier) ++Start;
  for (uint32_t I = 0; I <= Base->FMask; ++I) {
    const TScopeEntry& Entry = Base->FTable[(Start + I) & Base->FMask];
    if (Entry.Identifier) Place(FTable, FMask, Entry);
  }
}

// The table again from FBase's names and the names of the chain, in
// declaration order, in the slots it has.
void TScope::RebuildTable() {
  if (!FTable) return;
  PlaceBase();
  for (TIdentifier* Entry = FFirst; Entry; Entry = Entry->Next)
    Place(FTable, FMask, MakeEntry(Entry, uint32_t(std::strlen(Entry->Name))));
}

// Takes Identifier's entry out of the table. The entries of the run after it
// move back into the hole wherever their own probe sequence passes it, so
// that no lookup meets an empty slot before its name, and two entries of one
// spelling keep their order.
void TScope::Unplace(const TIdentifier* Identifier) {
  uint32_t Hole = Identifier->NameHash & FMask;
  while (FTable[Hole].Identifier != Identifier) Hole = (Hole + 1) & FMask;
  for (uint32_t I = (Hole + 1) & FMask; FTable[I].Identifier; I = (I + 1) & FMask) {
    const uint32_t Home = FTable[I].NameHash & FMask;
    if (((I - Home) & FMask) >= ((I - Hole) & FMask)) {
      FTable[Hole] = FTable[I];
      Hole = I;
    }
  }
  FTable[Hole] = TScopeEntry{0, 0, nullptr};
}

void TScope::Enter(TIdentifier* Identifier, uint32_t Length) {
  Identifier->Next = nullptr;
  if (FLast)
    FLast->Next = Identifier;
  else
    FFirst = Identifier;
  FLast = Identifier;
  FNameBits |= NameBit(Identifier->NameHash);
  ++FCount;
  if (FTable && FCount <= (FMask + 1) / 2)
    Place(FTable, FMask, MakeEntry(Identifier, Length));
  else if (FTable || FCount > ChainedNames)
    Grow(Identifier);
}

void TScope::StartView(const TScope& Of, uint32_t Room) { StartTable(Of.FBase, Room); }

void TScope::CopyView(const TScope& View) {
  FBase = View.FBase;
  FCount = View.FCount;
  FMask = View.FMask;
  FTable = static_cast<TScopeEntry*>(
      BlockMemory->allocate((FMask + 1) * sizeof(TScopeEntry), alignof(TScopeEntry)));
  FTableMemory = BlockMemory;
  std::copy_n(View.FTable, FMask + 1, FTable);
}

void TScope::PrefetchShow(const TIdentifier* Identifier) const {
  Prefetch(&FTable[Identifier->NameHash & FMask]);
}

void TScope::TakePool(TScope& View) {
  if (View.FPool) Pool().Adopt(*View.FPool);
}

void TScope::Show(TIdentifier* Identifier) {
  ++FCount;
  if (FCount <= (FMask + 1) / 2)
    Place(FTable, FMask, MakeEntry(Identifier, uint32_t(std::strlen(Identifier->Name))));
  else
    Grow(Identifier);
}

TIdentifier* TScope::Lookup(uint32_t NameHash, const char* Start, uint32_t Length) const {
  if (!FTable) {
    if (!(FNameBits & NameBit(NameHash))) return nullptr;
    for (TIdentifier* Entry = FFirst; Entry; Entry = Entry->Next)
      if (Entry->NameHash == NameHash && ComparePChar(Start, Start + Length, Entry->Name))
        return Entry;
    return nullptr;
  }
  for (uint32_t I = NameHash & FMask;; I = (I + 1) & FMask) {
    const TScopeEntry& Entry = FTable[I];
    if (!Entry.Identifier) return nullptr;
    if (Entry.NameHash == NameHash && (Entry.Length & ~NameBefore) == Length &&
        SameBytes(EntryName(Entry, Length), Start, Length))
      return Entry.Identifier;
  }
}

void TScope::Add(TIdentifier* Identifier) {
  for (TIdentifier* Entry = FFirst; Entry; Entry = Entry->Next)
    if (Entry->Name == Identifier->Name)
      throw std::runtime_error(std::string(Identifier->Name) + " is already declared");
  AddNew(Identifier);
}

void TScope::AddNew(TIdentifier* Identifier) {
  const uint32_t Length = uint32_t(std::strlen(Identifier->Name));
  Identifier->NameHash = HashName(Identifier->Name, Identifier->Name + Length);
  Enter(Identifier, Length);
}

// Starts loading the slot of Scope's table where the name would be.
static void PrefetchSlot(const TScope* Scope, uint32_t NameHash) {
  if (Scope && Scope->FTable) Prefetch(&Scope->FTable[NameHash & Scope->FMask]);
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
  // An outer name may be hidden, but for a plain (non-array) variable not
  // without a word: a local or parameter that hides a type or an array is
  // doubtful, though the game runs it; any other clash is reported. The new
  // name hides the old one all the same.
  if (TIdentifier* Outer = Parent && LocalShadowing ? nullptr : FindAbove()) {
    bool PlainVariable = Outer->IdentifierType == itVariable &&
                         !static_cast<TVariable*>(Outer)->Has(vfArray);
    if (!PlainVariable) {
      if (Parent && (Outer->IdentifierType == itType || Outer->IdentifierType == itVariable))
        ReportShadowing(Outer);
      else
        ReportRedeclared(Outer);
    }
  }
  if (TIdentifier* Here = Find(false)) {
    ReportRedeclared(Here);
    if (CurrentIndex) CurrentIndex->Declared(Identifier, CurrentToken, true);
    Park(FIncomplete, Identifier);
    Next();
    return;
  }
  const uint32_t Length = uint32_t(CurrentToken.Stop - CurrentToken.Start);
  if (Identifier->Pooled) {
    char* Name = reinterpret_cast<char*>(Identifier) - NameSpace(Length);
    std::memcpy(Name, CurrentToken.Start, Length);
    Name[Length] = '\0';
    Identifier->Name = Name;
  } else {
    Identifier->Name = CurrentToken.StrNew();
  }
  Identifier->NameHash = CurrentToken.NameHash;
  Enter(Identifier, Length);
  if (CurrentIndex) CurrentIndex->Declared(Identifier, CurrentToken, false);
  Next();
}

TType* TScope::DeclareType() {
  auto* Type = New<TType>();
  Type->IdentifierType = itType;
  Declare(Type);
  return Type;
}

TVariable* TScope::DeclareVariable() {
  auto* Variable = New<TVariable>();
  Variable->IdentifierType = itVariable;
  Declare(Variable);
  return Variable;
}

TFunction* TScope::DeclareFunction() {
  auto* Function = New<TFunction>();
  Function->IdentifierType = itFunction;
  Function->Scope = new (Pool().Allocate(sizeof(TScope))) TScope;
  Function->Scope->Init();
  Function->Scope->Parent = CurrentScope;
  Declare(Function);
  return Function;
}

// Searches From, then with LookAbove its parents and the root scopes.
static TIdentifier* FindFrom(const TScope* From, bool LookAbove) {
  const uint32_t NameHash = CurrentToken.NameHash;
  const char* Start = CurrentToken.Start;
  const uint32_t Length = uint32_t(CurrentToken.Stop - CurrentToken.Start);
  // The scope above a function's usually has a table, far larger than the
  // caches: start loading its slot while the function's own names are searched.
  if (LookAbove && From) PrefetchSlot(From->Parent, NameHash);
  for (const TScope* Scope = From; Scope; Scope = Scope->Parent) {
    if (TIdentifier* Found = Scope->Lookup(NameHash, Start, Length)) return Found;
    if (!LookAbove) return nullptr;
  }
  for (const TScope* Root : RootScopes)
    if (TIdentifier* Found = Root->Lookup(NameHash, Start, Length)) return Found;
  return NameFallback ? NameFallback() : nullptr;
}

TIdentifier* TScope::Find(bool LookAbove) {
  return FindFrom(this, LookAbove);
}

TIdentifier* TScope::FindAbove() {
  return FindFrom(Parent, true);
}

// The nearest name at the current token of kind Expected, from From up.
static TIdentifier* FindKindFrom(const TScope* From, TIdentifierType Expected) {
  const uint32_t NameHash = CurrentToken.NameHash;
  const char* Start = CurrentToken.Start;
  const uint32_t Length = uint32_t(CurrentToken.Stop - CurrentToken.Start);
  for (const TScope* Scope = From; Scope; Scope = Scope->Parent)
    if (TIdentifier* Found = Scope->Lookup(NameHash, Start, Length); Found && Found->IdentifierType == Expected)
      return Found;
  for (const TScope* Root : RootScopes)
    if (TIdentifier* Found = Root->Lookup(NameHash, Start, Length); Found && Found->IdentifierType == Expected)
      return Found;
  return nullptr;
}

TIdentifier* TScope::Find(TIdentifierType Expected) {
  TIdentifier* Found = Find(true);
  // A vJass member hides a name of another kind only where that kind is
  // not wanted: a struct's member named "string" leaves the type alone.
  if (Found && Found->IdentifierType != Expected && LocalShadowing)
    if (TIdentifier* OfKind = FindKindFrom(this, Expected)) Found = OfKind;
  if (CurrentIndex) CurrentIndex->Used(CurrentToken, Found);
  if (!Found) {
    ReportWithText(eiUndeclaredIdentifier, CurrentToken);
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

TScopeMark TScope::Mark() const {
  TScopeMark Mark;
  Mark.Last = FLast;
  Mark.Incomplete = FIncomplete;
  if (FPool) Mark.Pool = FPool->Mark();
  return Mark;
}

TIdentifier* TScope::Detach(TIdentifier* Last) {
  TIdentifier* Later = Last ? Last->Next : FFirst;
  if (Last)
    Last->Next = nullptr;
  else
    FFirst = nullptr;
  FLast = Last;
  uint32_t Taken = 0;
  for (TIdentifier* Entry = Later; Entry; Entry = Entry->Next) ++Taken;
  FCount -= Taken;
  if (!FTable) {
    FNameBits = 0;
    for (TIdentifier* Entry = FFirst; Entry; Entry = Entry->Next) FNameBits |= NameBit(Entry->NameHash);
  } else if (Taken <= FCount / 4) {
    // A few names after many, as when a document is checked again after the
    // standard files: their entries go, the others stay where they are.
    for (TIdentifier* Entry = Later; Entry; Entry = Entry->Next) Unplace(Entry);
  } else {
    RebuildTable();
  }
  return Later;
}

void TScope::Attach(TIdentifier* Chain) {
  while (Chain) {
    TIdentifier* Next = Chain->Next;
    Enter(Chain, uint32_t(std::strlen(Chain->Name)));
    Chain = Next;
  }
}

void TScope::RollBack(const TScopeMark& Mark) {
  FreeIdentifierList(Detach(Mark.Last));
  while (FIncomplete != Mark.Incomplete) {
    TIdentifier* Next = FIncomplete->Next;
    FIncomplete->Free();
    FIncomplete = Next;
  }
  if (FPool) FPool->RollBack(Mark.Pool);
}

void TScope::Free() {
  FreeIdentifierList(FIncomplete);
  FreeIdentifierList(FFirst);
  FreeTable();
  if (FPool) {
    FPool->Release();
    delete FPool;
  }
  Init();
}

}  // namespace torvane
