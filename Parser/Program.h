// A vJass program: the files of a run checked as one, in the order the
// compiler gives their code (libraries first, by their requirements), with
// every diagnostic in the document whose text it points into.
#pragma once

#include <cstdint>
#include <memory>
#include <memory_resource>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "CheckLocal.h"
#include "Preprocessor.h"
#include "Scopes.h"
#include "VJassScanner.h"

namespace torvane {

enum TVScopeKind : uint8_t { skLibrary, skScope };

struct TModule;
enum TVisibility : uint8_t { vsPlain, vsPrivate, vsPublic };

// A requirement of a library: "requires [optional] Name".
struct TRequirement {
  std::string Name;
  bool Optional = false;
  TRangeInfo At;                   // the name in the header
  struct TVScope* Library = nullptr;  // once found
};

// A library or a scope.
struct TVScope {
  TVScopeKind Kind = skScope;
  bool Once = false;               // "library_once"
  std::string Name;
  std::string Prefix;              // of its public members: the enclosing scopes' names and its own, joined by "_"
  TRangeInfo NameAt;
  TVScope* Parent = nullptr;       // the scope it is in
  TVScope* Library = nullptr;      // the library it is in, or itself
  std::vector<TVScope*> Children;  // its scopes, in text order
  std::vector<TRequirement> Requires;
  std::string Initializer;         // empty without one
  TRangeInfo InitializerAt;
  uint32_t Sequence = 0;           // its header's place in text order
  uint32_t Rank = 0;               // a library's place among the libraries
  uint8_t Walk = 0;                // ordering: 0 not seen, 1 under way, 2 placed
  // Its private and public members by the names they were declared with,
  // and SCOPE_PREFIX and SCOPE_PRIVATE, which come first.
  TScope Names;
  TIdentifier* LastFixed = nullptr;  // the last name that is always visible
  std::pmr::unordered_set<const TIdentifier*> Public;
  // Every member by its name, visible yet or not: a prefixed name reaches
  // a global wherever it is declared, as the compiled globals all come first.
  std::pmr::unordered_map<std::string, TIdentifier*> Members;
  // The names "keyword" made private or public ahead of their declaration.
  std::pmr::unordered_map<std::string, TVisibility> Keywords;
  // The place of each "keyword" line in text order: its name is visible from there.
  std::pmr::unordered_map<std::string, uint32_t> KeywordSequences;
  // Its private modules by name (the others are the program's).
  std::pmr::unordered_map<std::string, TModule*> Modules;
  // For the index: its "endlibrary" or "endscope" (none when unterminated),
  // and the names its "keyword" lines give.
  TRangeInfo EndAt;
  std::vector<TRangeInfo> KeywordNames;

  // Its tables' nodes come from Memory, the program's arena.
  explicit TVScope(std::pmr::memory_resource* Memory)
      : Public(Memory), Members(Memory), Keywords(Memory), KeywordSequences(Memory), Modules(Memory) {}

  const char* KindName() const { return Kind == skLibrary ? "library" : "scope"; }
};

// What a struct's member is, besides its record's kind.
enum TMemberFlag : uint8_t {
  mfStatic = 1,
  mfPrivate = 2,
  mfReadonly = 4,
  mfStub = 8,
  mfDelegate = 16,
  mfOperator = 32,  // "method operator": "[]", "[]=", "<", "==", or a name read ("x") or set ("x=") as a member
  mfInterface = 64,  // a method of an interface: a heading without a body
  mfDefaults = 128,  // an interface's method with "defaults": a struct need not declare it
};

// What a struct's table stands for: a struct, an interface, a function
// interface ("function interface F takes ... returns ..."), or a dynamic
// array ("type T extends E array [N]").
enum TStructKind : uint8_t { stStruct, stInterface, stFunctionInterface, stDynamicArray };

// A struct: its type, and its members and methods in a table of their own.
struct TStruct {
  std::string Name;
  TRangeInfo NameAt;
  TVScope* Scope = nullptr;          // the library or scope it is in
  TType* Type = nullptr;             // its type, a base type of its own or its parent's child
  std::string ParentName;            // "extends NAME", or empty
  TRangeInfo ParentAt;
  TStruct* Parent = nullptr;
  bool ArrayStruct = false;          // "extends array"
  TStructKind Kind = stStruct;
  bool PlainCreate = false;          // an interface's "static method create takes nothing"
  int Guard = -1;                    // the static if branch it is declared in, or -1
  uint8_t Resolving = 0;             // its parent: 0 not resolved, 1 under way, 2 done
  // Its members and methods by name. Its parent is the table the struct's
  // code looks names up from next, so a method sees its members by name.
  TScope Members;
  // The private members of each module it implements, which only that
  // module's code sees: below Members, and the parent of the module's methods.
  std::unordered_map<const TModule*, std::unique_ptr<TScope>> ModulePrivates;
  std::pmr::unordered_map<const TIdentifier*, uint8_t> Flags;  // TMemberFlag bits of each member
  TRangeInfo EndAt;                  // its "endstruct", for the index; none when unterminated
  std::vector<TVariable*> Delegates;  // its "delegate" members, in text order

  // Flags' nodes come from Memory, the program's arena.
  explicit TStruct(std::pmr::memory_resource* Memory) : Flags(Memory) {}

  uint8_t FlagsOf(const TIdentifier* Member) const {
    auto Found = Flags.find(Member);
    return Found == Flags.end() ? 0 : Found->second;
  }
  // Whether this struct is Other or extends it.
  bool Extends(const TStruct* Other) const;
  // The member spelt [Start, Stop) of this struct or of a struct it extends,
  // with the struct that declares it in Owner; nullptr when there is none.
  TIdentifier* FindMember(const char* Start, const char* Stop, TStruct*& Owner);
  // The interface this struct or one it extends extends, or nullptr.
  TStruct* InterfaceOf();
  // The table of Module's private members in this struct, made when first asked.
  TScope* PrivatesOf(const TModule* Module);
};

// One branch of a static if around declarations. It is taken when the
// branch around its if is, no branch before it in its if had a true
// condition, and its own condition (an "else" has none) is true.
struct TGuard {
  int Outer = -1;          // the branch around its if, or -1
  int Previous = -1;       // the branch before it in its if, or -1
  bool HasCondition = false;
  TRangeInfo Keyword;      // its "if", "elseif" or "else"
  TScanState Condition;    // at the condition's first token
  TVScope* Scope = nullptr;
  TStruct* Struct = nullptr;
  const TModule* Module = nullptr;  // the module whose pasted text it is in, or nullptr
  int8_t Value = -1;       // its condition's value, once known
};

enum TItemKind : uint8_t { ikGlobals, ikFunction, ikNative, ikType, ikHook, ikMember, ikMethod, ikFunctionInterface };

// A declaration of the program, found by the outline.
struct TItem {
  TItemKind Kind = ikGlobals;
  TVisibility Visibility = vsPlain;
  TVScope* Scope = nullptr;        // the innermost library or scope, or nullptr
  uint32_t Sequence = 0;           // its place in text order
  uint64_t Order = 0;              // its place in the compiled program
  TScanState Start;                // at its first word, its modifiers included
  TFunction* Function = nullptr;   // a function, once its heading is declared
  TScanState Body;                 // where its body starts
  TStruct* Struct = nullptr;       // a member's or a method's struct
  uint8_t Flags = 0;               // a member's or a method's TMemberFlag bits
  int Guard = -1;                  // the static if branch it is in, or -1
  const TModule* Module = nullptr; // the module whose pasted text it is in, or nullptr
  // A member's or a method's name (an operator's, after "operator"), as
  // the outline saw it, for ".exists".
  const char* NameStart = nullptr;
  const char* NameStop = nullptr;
};

// "module NAME" ... "endmodule": its text is pasted where a struct
// implements it, and checked there with that struct as thistype.
struct TModule {
  const TModuleText* Text = nullptr;
  TVScope* Scope = nullptr;        // where it is declared: names its code misses are looked up from there
  bool Outlined = false;           // the outline has passed its declaration, which set Scope
};

// A name that becomes visible when the body pass reaches Order.
struct TReveal {
  uint64_t Order;
  TScope* Into;
  TIdentifier* Name;
};

struct TProgramFile {
  std::string Name;   // as reported; imports are found next to it
  const char* Text;   // NUL-terminated, kept alive by the caller while the program is
};

struct TProgramOptions {
  TImportOptions Imports;
};

// The state of one program's check; CheckProgram makes it.
class TProgram {
 public:
  TProgram(TDocument* Scope, const TProgramOptions& Options);
  ~TProgram();
  TProgram(const TProgram&) = delete;
  TProgram& operator=(const TProgram&) = delete;

  // Memory for the program's small records, released at once with it:
  // declared first, so that it outlives every record that uses it.
  std::pmr::monotonic_buffer_resource Arena;
  // The files' documents, in the order given; the program owns them.
  std::vector<TDocumentInfo*> Roots;

  // Everything below is the passes' state.
  TDocument* Document;             // the global scope
  TPreprocessor Preprocessor;
  std::vector<std::unique_ptr<TVScope>> Scopes;  // in text order
  std::vector<TVScope*> TopScopes;               // not inside another, in text order
  std::vector<TVScope*> Libraries;               // in text order
  std::vector<TVScope*> Ranked;                  // the libraries in compiled order
  std::pmr::unordered_map<std::string, TVScope*> TopNames{&Arena};  // libraries and top scopes by name
  std::vector<std::unique_ptr<TStruct>> Structs;  // in text order
  std::pmr::unordered_map<const TType*, TStruct*> StructOfType{&Arena};
  std::vector<TIdentifier*> Orphans;  // records of names declared twice, in no table
  std::pmr::unordered_map<const TModuleText*, std::unique_ptr<TModule>> Modules{&Arena};
  std::pmr::unordered_map<std::string, TModule*> TopModules{&Arena};  // the modules that are not private, by name
  // Each "implement" line by the start of its word: the module's pasted text,
  // or nullptr for one the struct already has or that names no module.
  std::pmr::unordered_map<const char*, TDocumentInfo*> Implemented{&Arena};
  std::pmr::unordered_map<const TDocumentInfo*, const TModule*> PastedModules{&Arena};  // of the pasted texts
  // The module of Text, made when first asked.
  TModule* ModuleOf(const TModuleText* Text);
  // The module Name names from Scope: one of Scope's or of a scope around
  // it, one of the program's, or one the outline has not reached yet.
  TModule* FindModule(TVScope* Scope, const std::string& Name);
  // The module whose pasted text holds the current token, or nullptr.
  const TModule* PastedModule() const;
  // Whether the current document is M's pasted text or inside one.
  bool Pasting(const TModule* M) const;
  // The values of the boolean constants written "true" or "false", for
  // the conditions of static ifs.
  std::pmr::unordered_map<const TIdentifier*, bool> BooleanValues{&Arena};
  std::vector<TGuard> Guards;

  // Whether the static if branch Guard (-1: none) is taken; its condition
  // is evaluated the first time, with the constants declared by then.
  bool Taken(int Guard);
  // Whether Struct, a struct it extends or one of the modules it
  // implements declares the member [Start, Stop) in a branch taken, or the
  // compiler gives it one of that name (".exists").
  bool MemberExists(const TStruct* Struct, const char* Start, const char* Stop);
  bool Live(const TItem& Item) { return Taken(Item.Guard); }
  std::vector<TItem> Items;                      // in compiled order once ordered
  std::vector<TReveal> Reveals;                  // in order of Order
  size_t Revealed = 0;
  std::pmr::unordered_set<const TIdentifier*> Hidden{&Arena};  // names declared and not visible yet
  // Every function by its name, visible yet or not, with its item.
  std::pmr::unordered_multimap<std::string, const TItem*> FunctionsByName{&Arena};
  uint32_t NextSequence = 0;
  // The members and methods of each struct, by their place in Items, once
  // the program is ordered and MemberExists first asks.
  std::unordered_map<const TStruct*, std::vector<size_t>> ItemsOfStruct;
  // The type of a function or a method named without an argument list: its
  // pointer, an integer that any function interface takes.
  TType* FunctionPointer = nullptr;
  // Where each method's name is written, for the reports about its heading.
  std::unordered_map<const TFunction*, TRangeInfo> MethodNames;
  TVScope* Current = nullptr;      // the scope of the item being checked
  const TItem* CurrentItem = nullptr;

  // Names become visible up to Order.
  void RevealUpTo(uint64_t Order);
  // The scope a new library or scope opens in Parent (nullptr: at the top).
  TVScope* NewScope(TVScopeKind Kind, TVScope* Parent, const TTokenInfo& Name);
  // The table names are looked up from in Scope (nullptr: the globals).
  TScope* TableOf(TVScope* Scope) { return Scope ? &Scope->Names : static_cast<TScope*>(Document); }
  // A new struct in Scope named by Name, its type declared in Scope's table
  // (Visibility private or public) or the globals.
  // One in the static if branch Guard whose name an earlier struct in
  // another branch has is a twin, settled by SettleTwins.
  TStruct* NewStruct(TVScope* Scope, TVisibility Visibility, const TTokenInfo& Name, int Guard);
  // Of the structs declared under one name in branches of static ifs, the
  // one whose branch is taken goes by the name; two taken are a redeclaration.
  void SettleTwins();
  std::vector<std::pair<TStruct*, TStruct*>> Twins;  // a struct and the earlier one of its name
  // The struct Type is, or nullptr.
  TStruct* StructOf(const TType* Type) const {
    auto Found = StructOfType.find(Type);
    return Found == StructOfType.end() ? nullptr : Found->second;
  }
  // The struct of the item being checked, or nullptr.
  TStruct* CurrentStruct() const { return CurrentItem ? CurrentItem->Struct : nullptr; }
};

// Checks Files as one vJass program in Scope, after what was checked there
// before (the standard files, plain JASS). Init must have run. The program
// keeps the files' trees and what the check declared outside Scope; render
// the messages (which name declared names) before it is destroyed, and
// destroy it before Scope forgets what the program declared in it.
std::unique_ptr<TProgram> CheckProgram(TDocument* Scope, const std::vector<TProgramFile>& Files,
                                       const TProgramOptions& Options);

// The passes, in Outline.cpp, VScopes.cpp and VStructs.cpp.
void OutlineProgram(TProgram& Program);
void OrderProgram(TProgram& Program);
// The structs' parents, members, methods' headings and the methods every
// struct has; the hooks of member access and of the struct types' rules.
void ResolveStructs(TProgram& Program);
void DeclareMember(TProgram& Program, const TItem& Item);
void DeclareMethod(TProgram& Program, TItem& Item);
void AddStructMethods(TProgram& Program);
// "type T extends E array [N]": T's operators "[]" and "[]=".
void DeclareDynamicArray(TProgram& Program, const TItem& Item);
// "function interface F takes ... returns ...": F's "evaluate" and "execute".
void DeclareFunctionInterface(TProgram& Program, const TItem& Item);
// Each struct that extends an interface declares its methods that have no
// "defaults", with their headings.
void CheckInterfaces(TProgram& Program);
// Whether two headings take the same types and return the same one.
bool SameHeading(const TFunctionHeader& A, const TFunctionHeader& B);
// "takes T, U returns R" of Function.
std::string HeadingOf(const TFunction* Function);
// The name an operator method is declared under when the struct declares it
// both static and not: the first under its own name, the other under its
// name and this suffix.
inline constexpr char OtherOperatorSuffix[] = "#";
// The hooks of member access and of the struct types' rules (VMembers.cpp).
void SetStructHooks(bool On);
// The diagnostics of a module's code that do not depend on the struct it is
// pasted in are kept once, in the first struct that implements it.
void DropRepeatedModuleRecords(TProgram& Program);
// "this" and "thistype" where the lookup found nothing: the current
// method's instance and struct, or nullptr.
TIdentifier* StructName();
// A member of a delegate of the current struct named by the current token
// alone, where the lookup found nothing, or nullptr.
TIdentifier* DelegatedName();
// "static if" condition "then" ... "endif" in a body, at "static": the
// branch the condition takes is checked, the others passed over.
void ParseStaticIf();
// The value a "constant boolean NAME = true|false" global at the current
// line will have, for RememberBoolean once it is declared.
int BooleanValueAhead();
// The lookup fallback and the undeclared-name hook of a vJass check.
TIdentifier* ScopedName();
bool ReportKnownName(const TTokenInfo& Token);
// "private" or "public" outside a library or scope.
void ReportMisplacedModifier(const TTokenInfo& Modifier);
// Fills CurrentIndex, once the passes are done, with what the program's
// records declare (libraries, scopes, structs, modules, macros, imported
// files) and the uses of their names, and tells it what the names the
// passes declared are in the program (VIndex.cpp).
void IndexProgram(TProgram& Program);
// The name Name looked up from Table and the tables above it, as the
// program's code finds it there.
TIdentifier* LookUp(const TScope* Table, const std::string& Name);
// The documents of the program's files, each followed by those it imports.
std::vector<const TDocumentInfo*> ProgramFiles(const TProgram& Program);
// The program whose check is running.
extern TORVANE_CHECK_LOCAL TProgram* CurrentProgram;
// A constant the compiler declares (SCOPE_PREFIX, "this", ...), in the
// running program's arena: it must live in a table the program frees. One
// that outlives the program (LIBRARY_name in the globals) is not pooled.
TVariable* NewConstant(const std::string& Name, TType* Type, bool InProgram = true);

}  // namespace torvane
