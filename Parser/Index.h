// An index of the names of checked texts: every declaration, and every name
// the checker looked up with the declaration it resolved to. A check fills
// it while CurrentIndex points to it; it is plain data in byte offsets that
// outlives the check's trees and scopes, and it knows nothing of how a front
// end shows it. A vJass program is indexed as one text per file (imported
// files included), with the names of macro expansions and pasted modules at
// the places of the author's files they were copied from.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "Scopes.h"

namespace torvane {

enum TDeclarationKind : uint8_t {
  dkType,
  dkNative,
  dkFunction,
  dkGlobal,
  dkConstant,  // a constant global
  dkParameter,
  dkLocal,
  // vJass
  dkLibrary,
  dkScope,
  dkStruct,
  dkInterface,
  dkModule,
  dkMember,             // a struct's or module's variable
  dkMethod,
  dkFunctionInterface,
  dkMacro,              // a text macro
  dkFile,               // an imported file, named by its path
  dkKeyword,            // "keyword NAME" that no declaration follows
};

// "type", "native", "function", "global", "constant", "parameter", "local",
// "library", "scope", "struct", "interface", "module", "member", "method",
// "function interface", "textmacro", "file", "keyword".
extern const char* const DeclarationKindNames[];

// What a vJass declaration is besides its kind (TIndexedDeclaration::Flags).
enum TDeclarationFlag : uint16_t {
  dfStatic = 1,
  dfPrivate = 2,    // private to its library, scope, struct or module
  dfPublic = 4,     // public in its library or scope: reached as SCOPE_name outside it
  dfReadonly = 8,
  dfStub = 16,
  dfDelegate = 32,
  dfOperator = 64,
  dfMacro = 128,    // its name was copied from a text macro's body or a run's argument
  dfImplicit = 256, // the compiler declares it: a struct's create, allocate, destroy, ...
  dfOnce = 512,     // "library_once", "textmacro_once"
};

// The bytes [Start, Stop) of one indexed text.
struct TSpan {
  uint32_t Start = 0;
  uint32_t Stop = 0;

  // Whether Offset lies in the span or right after its last byte, where a
  // caret that has just typed a name stands.
  bool Touches(uint32_t Offset) const { return Offset >= Start && Offset <= Stop; }
  bool operator==(const TSpan&) const = default;
};

inline constexpr uint32_t NoDeclaration = UINT32_MAX;
inline constexpr uint32_t NoText = UINT32_MAX;

struct TIndexedDeclaration {
  std::string Name;
  TDeclarationKind Kind = dkGlobal;
  bool Array = false;     // a variable declared "array"
  bool Constant = false;  // a function or native declared "constant"
  bool Rejected = false;  // redeclared: reported, never entered in a scope
  uint32_t Text = 0;      // the indexed text it is in
  TSpan NameSpan;
  // From its first token to its last: a function with its body up to "endfunction".
  TSpan Whole;
  // A function's statements: from the line break that ends its header to
  // the token that ends the body. Empty for the others.
  TSpan Body;
  uint32_t Function = NoDeclaration;  // the function of a parameter or local
  // A function's parameters are the Parameters declarations right after it.
  uint32_t Parameters = 0;
  // A variable's type, a function's return type ("nothing"), the type a type
  // extends; empty when the checker did not know it.
  std::string Type;
  std::string Value;  // a global's or constant's initialiser as written
  uintptr_t Key = 0;  // the checker's record while the check ran; what uses resolve by
  // vJass: its TDeclarationFlag bits; the library, scope, struct, module or
  // interface it is declared in; the declaration of its Type (a variable's
  // struct, a method's returned struct, the struct a struct extends); its
  // place in the compiled program (a function is visible after its place);
  // and its heading as written, on one line ("static method create takes
  // unit caster returns thistype"). A JASS declaration has none of them.
  uint16_t Flags = 0;
  uint32_t Container = NoDeclaration;
  uint32_t TypeOf = NoDeclaration;
  uint64_t Order = 0;
  std::string Written;

  bool Has(TDeclarationFlag Flag) const { return (Flags & Flag) != 0; }
};

struct TIndexedUse {
  TSpan Span;
  // The checker's record it resolved to; 0: nothing. A record that no
  // declaration of the index has is a built-in type.
  uintptr_t Key = 0;
};

// One text checked with the index on.
struct TIndexedText {
  std::vector<TIndexedUse> Uses;  // in text order
  uint32_t FirstDeclaration = 0;  // its declarations' ids: [First, End)
  uint32_t EndDeclaration = 0;
  // A file of a vJass program: its name as the program was given it (an
  // imported file's, the path it was read from). Its declarations are in the
  // order of their names, each function's parameters and locals right after
  // it; a macro's names may stand at one place several times (once for each
  // run), so ByPosition lists the declarations by the start of their names,
  // and Macros the stretches of the text that text macros copy from: their
  // bodies and the lines of their runs.
  bool VJass = false;
  std::string Name;
  std::vector<uint32_t> ByPosition;
  std::vector<TSpan> Macros;
};

// A place in an indexed text.
struct TTextSpan {
  uint32_t Text = 0;
  TSpan Span;
  bool operator==(const TTextSpan&) const = default;
};

// A name at a place of an indexed text: the name of a declaration, or a use.
struct TIndexedName {
  uint32_t Target = NoDeclaration;   // the declaration it names or resolved to
  TSpan Span;                        // the name's bytes
  bool Declaration = false;          // the name of a declaration, else a use
  const TIndexedUse* Use = nullptr;  // the use, when it is one
};

// The index of the texts of one check, in check order. An index may rest
// on a Base: the index of texts checked before in the same scope (the
// standard files), whose declarations its uses may resolve to. Texts and
// declarations are numbered across both: the base's first, then its own.
class TIndex {
 public:
  explicit TIndex(const TIndex* Base = nullptr);

  const TIndex* Base() const { return FBase; }
  uint32_t FirstText() const { return FFirstText; }
  uint32_t EndText() const { return FFirstText + uint32_t(FTexts.size()); }
  uint32_t FirstDeclaration() const { return FFirstDeclaration; }
  uint32_t EndDeclaration() const { return FFirstDeclaration + uint32_t(FDeclarations.size()); }

  // The text or declaration of that number, here or in a base.
  const TIndexedText& Text(uint32_t Number) const;
  const TIndexedDeclaration& Declaration(uint32_t Id) const;
  // The declaration a use resolved to, or NoDeclaration: a name that
  // resolved to nothing, or to a built-in type, which no text declares.
  uint32_t Resolve(const TIndexedUse& Use) const;

  // The use whose name touches Offset in Text, or nullptr.
  const TIndexedUse* UseAt(uint32_t Text, uint32_t Offset) const;
  // The declaration whose name touches Offset in Text, or NoDeclaration.
  uint32_t DeclarationAt(uint32_t Text, uint32_t Offset) const;
  // The declared or looked-up name touching Offset in Text, or nullopt.
  std::optional<TIndexedName> NameAt(uint32_t Text, uint32_t Offset) const;
  // What the name at Offset stands for: the declaration it names or the one
  // its use resolved to; NoDeclaration when it is neither.
  uint32_t TargetAt(uint32_t Text, uint32_t Offset) const;
  // The function whose body holds Offset in Text, or NoDeclaration.
  uint32_t FunctionAt(uint32_t Text, uint32_t Offset) const;
  // Every use that resolved to the declaration Id, in all texts of this
  // index and its bases, with its declaration's name first when asked.
  std::vector<TTextSpan> References(uint32_t Id, bool WithDeclaration) const;
  // The declarations a name at Offset in Text can see, as the checker looks
  // names up there: the parameters and locals of the enclosing function
  // declared before Offset, then the global declarations made before it
  // (all of the base's texts, and those of Text before Offset).
  std::vector<uint32_t> VisibleAt(uint32_t Text, uint32_t Offset) const;
  // The parameters of a function, in order.
  std::vector<uint32_t> ParametersOf(uint32_t Function) const;

  // vJass. The members and methods of the struct, interface or module Id,
  // its own (those of the modules it implements included, and the methods
  // the compiler gives it), without those of the struct it extends.
  const std::vector<uint32_t>& MembersOf(uint32_t Id) const;
  // Whether the span of Text lies where a text macro copies from: a name
  // there is a macro's, and renaming it would rename the macro's text.
  bool InMacro(uint32_t Text, TSpan Span) const;
  // The text a vJass program's file is, by its name; NoText when none is.
  uint32_t TextNamed(const std::string& Name) const;

  // Room for this many more declarations, and uses in the next text: a
  // caller that checks similar texts again can spare the growing.
  void Reserve(size_t Declarations, size_t Uses);
  // Gives back most of the room reserved or grown beyond what the index
  // holds: for an index that is complete and kept to be read.
  void ShrinkToFit();
  // Forgets every text and declaration of its own and keeps its memory, to
  // be filled again by another check after the same base.
  void Clear();
  // Fills this empty index, on Old's base, with Old's one text after the
  // body of its function Function was checked again into Body (an index on
  // the same base that CheckFunctionBody filled): Old's entries outside the
  // body, those after it moved by Delta bytes, and Body's within it.
  void SpliceBody(const TIndex& Old, uint32_t Function, const TIndex& Body, int64_t Delta);

  // Called by CheckText: a new text, whose root document is Root.
  void OpenText(const TDocumentInfo* Root);
  void CloseText();

  // The hooks of the scopes and the parser, called while this is CurrentIndex.
  // A construct that declares a name begins at the current token.
  void StartDeclaration();
  // A function or native begins at the current token.
  void StartFunction();
  // Identifier was declared under Name, or Rejected as redeclared.
  void Declared(const TIdentifier* Identifier, const TTokenInfo& Name, bool Rejected);
  // The declaration of Identifier ends before the current token.
  void EndDeclaration(const TIdentifier* Identifier);
  // The header of Function ends at the current token, where its body starts.
  void EndHeader(const TFunction* Function);
  // The body of the function being parsed ends at the current token.
  void EndBody();
  // The function begun by the last StartFunction ends before the current token.
  void EndFunction();
  // The name at Token was looked up and resolved to Found (nullptr: nothing).
  void Used(const TTokenInfo& Token, const TIdentifier* Found);

  // Building the index of a vJass program (CheckProgram, VIndex.cpp). The
  // program's files and imported files, each a text, in the order given.
  void OpenProgram(const std::vector<const TDocumentInfo*>& Files);
  // Where [Start, Stop) of Document (any document of the program) was
  // written: its text and span in one of the files, or nullopt.
  std::optional<TTextSpan> PlaceOf(const TDocumentInfo* Document, const char* Start, const char* Stop) const;
  // A declaration the program's records make (a library, a struct, ...),
  // whose uses resolve by Record; its number until CloseProgram.
  uint32_t AddDeclaration(TIndexedDeclaration Declaration, const void* Record);
  // A use of Record at [Start, Stop) of Document.
  void AddUse(const TDocumentInfo* Document, const char* Start, const char* Stop, const void* Record);
  // Uses of Record stand for the declaration of Other.
  void Alias(const void* Record, const void* Other);
  // The declaration whose record is Record, its number until CloseProgram;
  // NoDeclaration when none.
  uint32_t Building(const void* Record) const;
  TIndexedDeclaration& BuildingDeclaration(uint32_t Number) { return FDeclarations.at(Number); }
  uint32_t BuildingCount() const { return uint32_t(FDeclarations.size()); }
  // The members of the struct, module or interface of record Struct (ids as
  // Building gives them), for MembersOf.
  void SetMembers(const void* Struct, std::vector<uint32_t> Members);
  // The stretches of Document's text that text macros copy from.
  void AddMacroSpan(const TDocumentInfo* Document, const char* Start, const char* Stop);
  // Puts the program's declarations in order, one for each name written
  // (a module's members pasted in several structs, a macro's names expanded
  // the same way in several runs: the first), and makes the program's uses
  // stand for them.
  void CloseProgram();
  // The type record of the last variable declared, or of a function's return
  // (the TypeOf to be), while a program is built.
  uintptr_t BuildingType(uint32_t Number) const { return FBuilt.at(Number).Type; }

 private:
  uint32_t Find(uintptr_t Key) const;
  uint32_t Last(const TIdentifier* Identifier) const;
  uint32_t Offset(const char* Position) const;
  // Where a construct that started at Start ends when the current token follows it.
  uint32_t EndBefore(uint32_t Start) const;
  void AddKeys(uint32_t From, uint32_t To);
  // Room in FKeys for More keys beside those it holds.
  void GrowKeys(size_t More);

  const TIndex* FBase;
  uint32_t FFirstText;
  uint32_t FFirstDeclaration;
  std::vector<TIndexedText> FTexts;
  std::vector<TIndexedDeclaration> FDeclarations;
  // Open addressing from a declaration's Key to its id (own declarations).
  std::vector<std::pair<uintptr_t, uint32_t>> FKeys;
  uint32_t FKeyCount = 0;
  size_t FUsesWanted = 0;
  std::vector<std::vector<TIndexedUse>> FSpareUses;  // kept by Clear

  // While a text is checked.
  const TDocumentInfo* FRoot = nullptr;
  uint32_t FPendingStart = 0;
  uint32_t FFunction = NoDeclaration;
  uint32_t FFunctionStart = 0;

  // vJass: the members of the structs, by id.
  std::unordered_map<uint32_t, std::vector<uint32_t>> FMembers;
  // While a program is checked: the real place of each own declaration,
  // the text of each file, the declarations by record and the aliases.
  struct TBuilt {
    const TDocumentInfo* Document = nullptr;
    const char* Start = nullptr;     // its first token
    const char* NameStop = nullptr;
    uintptr_t Type = 0;              // its type's record, for TypeOf
  };
  bool FProgram = false;
  std::vector<TBuilt> FBuilt;
  std::unordered_map<const TDocumentInfo*, uint32_t> FTextOf;
  std::unordered_map<uintptr_t, uint32_t> FBuildKeys;
  std::vector<std::pair<uintptr_t, uintptr_t>> FAliases;
  std::unordered_map<uintptr_t, std::vector<uint32_t>> FBuildMembers;
  const TDocumentInfo* FPendingDocument = nullptr;
  const char* FPendingAt = nullptr;
  const TDocumentInfo* FFunctionDocument = nullptr;
  const char* FFunctionAt = nullptr;

  void DeclaredInProgram(const TIdentifier* Identifier, const TTokenInfo& Name, bool Rejected);
  void EndDeclarationInProgram(const TIdentifier* Identifier);
  void EndHeaderInProgram(const TFunction* Function);
  void EndBodyInProgram();
  void EndFunctionInProgram();
  // The function whose heading or body the checker is in, as Building numbers it.
  uint32_t BuildingFunction() const;
  // The end of the last token before the current one, in the current
  // token's document, from Start on (EndBefore's rule).
  const char* EndBeforeIn(const char* Start) const;
  // The offset in Text where Position of Document was written, when it was
  // written in Text.
  std::optional<uint32_t> OffsetIn(uint32_t Text, const TDocumentInfo* Document, const char* Position) const;
  void AddKey(uintptr_t Key, uint32_t Id);  // with room for it

  // The questions over a vJass program's file.
  uint32_t ProgramDeclarationAt(const TIndexedText& T, uint32_t At) const;
  uint32_t ProgramFunctionAt(const TIndexedText& T, uint32_t At) const;
  std::vector<uint32_t> VisibleInProgram(uint32_t Text, uint32_t At) const;
};


// What the checker's record Identifier tells of its declaration D: the type
// a type extends; a variable's kind, whether an array, its type. Returns the
// record of that type, or nullptr.
const TType* TakeRecord(TIndexedDeclaration& D, const TIdentifier* Identifier);

// The stretch [Start, Stop) of a text on one line: blanks and line breaks
// made one space, comments left out; a declaration's heading as written.
std::string OneLine(const char* Start, const char* Stop);

// The index the check being run fills, or nullptr (the default): no index.
extern TORVANE_CHECK_LOCAL TIndex* CurrentIndex;

// Makes Index the CurrentIndex for as long as it lives, and puts the one
// before back after, also when the check is cut short by an exception.
class TIndexing {
 public:
  explicit TIndexing(TIndex* Index) : FBefore(CurrentIndex) { CurrentIndex = Index; }
  ~TIndexing() { CurrentIndex = FBefore; }
  TIndexing(const TIndexing&) = delete;
  TIndexing& operator=(const TIndexing&) = delete;

 private:
  TIndex* FBefore;
};

}  // namespace torvane
