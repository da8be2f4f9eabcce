// An index of the names of checked texts: every declaration, and every name
// the checker looked up with the declaration it resolved to. A check fills
// it while CurrentIndex points to it; it is plain data in byte offsets that
// outlives the check's trees and scopes, and it knows nothing of how a front
// end shows it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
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
};

// "type", "native", "function", "global", "constant", "parameter", "local".
extern const char* const DeclarationKindNames[];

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

  // Room for this many more declarations, and uses in the next text: a
  // caller that checks similar texts again can spare the growing.
  void Reserve(size_t Declarations, size_t Uses);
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

 private:
  uint32_t Find(uintptr_t Key) const;
  uint32_t Last(const TIdentifier* Identifier) const;
  uint32_t Offset(const char* Position) const;
  // Where a construct that started at Start ends when the current token follows it.
  uint32_t EndBefore(uint32_t Start) const;
  void AddKeys(uint32_t From, uint32_t To);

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
};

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
