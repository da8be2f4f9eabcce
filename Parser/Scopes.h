// Declared names and the scopes that hold them, looked up by the current
// token's text and name hash.
#pragma once

#include <cstdint>
#include <memory_resource>
#include <vector>

#include "Scanner.h"

namespace torvane {

enum TIdentifierType : uint8_t { itUnknown, itUndeclared, itType, itVariable, itFunction };

enum TVariableFlag : uint8_t { vfArray, vfParameter, vfConstant, vfLocal };
using TVariableFlags = uint8_t;  // bit n stands for the flag with ordinal n

constexpr TVariableFlags FlagOf(TVariableFlag Flag) { return TVariableFlags(1u << Flag); }

struct TScope;

// Base of every declared name; the derived records start with its fields.
struct TIdentifier {
  char* Name = nullptr;        // owned; nullptr when the name was missing or taken
  TIdentifier* Next = nullptr; // next in its scope's declaration order, or in FIncomplete
  uint32_t NameHash = 0;       // HashName of Name
  TIdentifierType IdentifierType = itUnknown;
  bool Pooled = false;         // record and name live in the top scope's pool

  // Frees the identifier and what it owns (for a function: its parameter
  // array and its scope).
  void Free();
};

struct TType : TIdentifier {
  TType* Extends = nullptr;
  // Remembered by Extend: the last type of the Extends chain, the number of
  // steps to it, and a farther type of the chain for walking it in few steps.
  // Base is nullptr on a record whose Extends was set by hand.
  TType* Base = nullptr;
  TType* Jump = nullptr;
  uint32_t Depth = 0;

  // Sets Extends (nullptr, a declared type, or this type itself).
  void Extend(TType* Parent);
  // The last type of the Extends chain (Type itself for a base type, nullptr
  // for nullptr). A cycle still ends: at the type before the chain repeats.
  static TType* BaseType(TType* Type);
  // Whether Ancestor lies on Type's Extends chain, up to and with its base.
  static bool OnChain(TType* Type, TType* Ancestor);
};

struct TVariable : TIdentifier {
  TVariableFlags Flags = 0;
  // A parameter; a local that has been given a value; a global that has one
  // when the globals are set (an initial value, or an array's elements).
  bool Initialized = false;
  TType* VariableType = nullptr;

  bool Has(TVariableFlag Flag) const { return (Flags & FlagOf(Flag)) != 0; }
  void Include(TVariableFlag Flag) { Flags |= FlagOf(Flag); }
};

struct TFunctionHeader {
  std::vector<TVariable*> Parameters;  // the variables live in the function's scope
  // The parameters' types in order, beside the variables, so that a call
  // checks its arguments without visiting them.
  std::vector<TType*> ParameterTypes;
  TType* Returns = nullptr;            // NothingType for "returns nothing"
};

struct TFunction : TIdentifier {
  bool Native = false;
  bool Constant = false;
  TFunctionHeader Header;
  TScope* Scope = nullptr;  // owned
};

// One slot of a scope's table.
struct TScopeEntry {
  uint32_t NameHash;
  uint32_t Length;
  TIdentifier* Identifier;  // nullptr: an empty slot
};

// Where the pool blocks and scope tables of the calling thread's checks
// take their memory: new and delete unless a front end sets a resource of
// its own, for instance one that backs large blocks with large pages. Set it
// on a thread before its first scope is filled; every block goes back to
// the resource it came from, maybe from another thread.
extern TORVANE_CHECK_LOCAL std::pmr::memory_resource* BlockMemory;

// Memory for the identifiers of a top scope and its functions' scopes,
// released at once. Blocks double in size up to PoolLargestBlock.
struct TPool {
  struct TBlock;
  // Where the pool stood at one moment, for RollBack.
  struct TMark {
    TBlock* Blocks = nullptr;
    TBlock* Second = nullptr;
    char* Free = nullptr;
    char* End = nullptr;
    size_t NextBlock = 0;
  };

  TBlock* FBlocks = nullptr;
  char* FFree = nullptr;
  char* FEnd = nullptr;
  size_t FNextBlock = 0;  // the size of the next block; 0 before the first
  TBlock* FSpare = nullptr;  // blocks given back by RollBack, used again first

  void* Allocate(size_t Size);
  void Release();
  // Where the pool stands now.
  TMark Mark() const;
  // Releases everything allocated since Mark was taken. The blocks stay
  // with the pool for what is allocated next: the memory of a text checked
  // again and again is not returned and taken anew each time.
  void RollBack(const TMark& Mark);
  // Takes the blocks of Other, which is left empty, as if allocated now:
  // what lives in them lives as long as this pool, or until a RollBack to
  // a mark taken before.
  void Adopt(TPool& Other);
};

// What a top scope held at one moment: TScope::Mark takes it, and
// TScope::RollBack forgets every name declared since.
struct TScopeMark {
  TIdentifier* Last = nullptr;
  TIdentifier* Incomplete = nullptr;
  TPool::TMark Pool;  // empty when the scope had no pool yet
};

struct TScope {
  // Names in declaration order, chained by Next. A scope of a few names is
  // searched along this chain; a larger one also has a table: open
  // addressing over a power of two of slots, indexed by the name hash.
  TIdentifier* FFirst = nullptr;
  TIdentifier* FLast = nullptr;
  TScopeEntry* FTable = nullptr;
  std::pmr::memory_resource* FTableMemory = nullptr;  // the resource FTable came from
  uint32_t FMask = 0;   // slots - 1
  uint32_t FCount = 0;  // names in the scope
  // One bit per name, chosen by its name hash: a name whose bit is clear is
  // not here, and the chain is not walked for it. Only a scope without a
  // table uses it; with a table it may keep bits of names taken out.
  uint64_t FNameBits = 0;
  TIdentifier* FIncomplete = nullptr;  // unnamed identifiers, kept only to be freed
  TScope* Parent = nullptr;
  TPool* FPool = nullptr;  // of a top scope, made when first used
  // The top scope this one goes on from (Continue): its names are in FTable
  // but not on the chain. nullptr for the others.
  const TScope* FBase = nullptr;

  // Empties the scope and FIncomplete; Parent is left alone.
  void Init();
  // Makes this empty top scope go on from Base, a top scope that it never
  // changes: Base's names are found here and clash with names declared here
  // as if declared here, while the chain, the pool and Mark and RollBack
  // hold this scope's own names only. Base must stay as it is while this
  // scope is used, so that any number of scopes, on any threads, may go on
  // from it at once.
  void Continue(const TScope& Base);
  // Enters an identifier that already has its Name. Throws std::runtime_error
  // ("NAME is already declared") when this very identifier is already in.
  void Add(TIdentifier* Identifier);
  // AddNew enters a new identifier that already has its Name, without
  // Add's walk over the scope's names.
  void AddNew(TIdentifier* Identifier);
  // Enters Identifier under the current token's name, reporting a missing or
  // redeclared name; consumes the name unless it is missing.
  void Declare(TIdentifier* Identifier);
  // DeclareType, DeclareVariable and DeclareFunction make a new identifier of
  // their kind and Declare it; a function gets its own scope below this one.
  TType* DeclareType();
  TVariable* DeclareVariable();
  TFunction* DeclareFunction();
  // Looks the current identifier up silently, here and, with LookAbove, above.
  TIdentifier* Find(bool LookAbove);
  TIdentifier* FindAbove();
  // Looks up here and above; reports an undeclared name or a name of another kind.
  TIdentifier* Find(TIdentifierType Expected);
  // FindType, FindVariable and FindFunction look up the name at the current
  // token, here and above, and return it when it names a declaration of
  // their kind; otherwise they report why and return nullptr. A missing name
  // (another token) is reported and left in place; a found or wrong name is
  // consumed when Advance is set, and left current for the caller otherwise.
  TType* FindType(bool Advance);
  TVariable* FindVariable(bool Advance);
  TFunction* FindFunction(bool Advance);
  // The identifier named [Start, Start + Length) with that name hash, or nullptr.
  TIdentifier* Lookup(uint32_t NameHash, const char* Start, uint32_t Length) const;
  // Frees every identifier; the record itself stays, emptied: Init it before reuse.
  void Free();
  // Mark and RollBack work on a top scope (one without Parent): RollBack
  // frees every name declared in it since Mark, with their functions' scopes
  // and the pool memory they took, so that the scope is as it was at Mark
  // (a later text changes nothing in the names declared before).
  TScopeMark Mark() const;
  void RollBack(const TScopeMark& Mark);
  // Takes the names declared after Last (all of them for nullptr) out of the
  // scope, unfreed and still chained, and returns the first; Attach puts
  // such a chain back at the end. Parked names stay where they are.
  TIdentifier* Detach(TIdentifier* Last);
  void Attach(TIdentifier* Chain);
  // A view of the top scope Of, for a check of one of its functions on
  // another thread while Of goes on growing: a top scope with no names of
  // its own, whose table holds Of's base names (Continue) and those of Of's
  // chain that Show enters, in their order. StartView begins it on an
  // emptied scope, with room for Room names before the table grows, or
  // CopyView as a copy of another view of Of or of Of itself (its table
  // holds just what a view of all its names would); Free ends it. PrefetchShow
  // starts loading what Show will write for Identifier.
  void StartView(const TScope& Of, uint32_t Room);
  void CopyView(const TScope& View);
  void Show(TIdentifier* Identifier);
  void PrefetchShow(const TIdentifier* Identifier) const;
  // Frees the table of a view no longer looked in; its pool stays.
  void DropTable() { FreeTable(); }
  // Takes the pool blocks of View, which a check on another thread filled,
  // into this scope's pool: what they hold lives as long as this scope's
  // names, or until a RollBack to a mark taken before.
  void TakePool(TScope& View);

 private:
  void Enter(TIdentifier* Identifier, uint32_t Length);
  void Grow(TIdentifier* Added);
  void FreeTable();
  void StartTable(const TScope* Base, uint32_t Room);
  void PlaceBase();
  void RebuildTable();
  void Unplace(const TIdentifier* Identifier);
  TPool& Pool();
  template <typename T>
  T* New();
};

// The global scope of one checked text.
struct TDocument : TScope {
  TDocumentInfo* Info = nullptr;
};

extern const char* const IdentifierTypeNames[5];
// When set, a lookup that looks above and finds nothing asks it last, with
// the name at the current token: a vJass check resolves scoped names
// ("Scope_name") there. It returns the record, or nullptr.
using TNameFallback = TIdentifier* (*)();
extern TORVANE_CHECK_LOCAL TNameFallback NameFallback;
// While set, a name declared in a scope below the top one (a local, a
// parameter, a vJass scope's or struct's member) may hide any name above it
// without a report (vJass local shadowing).
extern TORVANE_CHECK_LOCAL bool LocalShadowing;
// Scopes above every top scope, searched in order; holds BuiltinScope.
extern std::vector<TScope*> RootScopes;

void FreeIdentifierList(TIdentifier* Head);

// Starts loading the memory at Address, which a later step will read: a
// lookup's table slot, a called function's parameters.
inline void Prefetch(const void* Address) {
#if defined(__GNUC__)
  __builtin_prefetch(Address);
#else
  (void)Address;
#endif
}


}  // namespace torvane
