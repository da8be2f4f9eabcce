// Declared names and the scopes that hold them: 256 hash buckets per scope,
// looked up by the current token's text and hash byte.
#pragma once

#include <cstdint>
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
  TIdentifier* Next = nullptr; // next in the bucket chain or in FIncomplete
  TIdentifierType IdentifierType = itUnknown;

  // Frees the identifier and what it owns (for a function: its parameter
  // array and its scope).
  void Free();
};

struct TType : TIdentifier {
  TType* Extends = nullptr;

  // The last type of the Extends chain (Type itself for a base type, nullptr
  // for nullptr). Stops at a type already visited, so a cycle still ends.
  static TType* BaseType(TType* Type);
};

struct TVariable : TIdentifier {
  TVariableFlags Flags = 0;
  TType* VariableType = nullptr;
  bool Initialized = false;

  bool Has(TVariableFlag Flag) const { return (Flags & FlagOf(Flag)) != 0; }
  void Include(TVariableFlag Flag) { Flags |= FlagOf(Flag); }
};

struct TFunctionHeader {
  std::vector<TVariable*> Parameters;  // the variables live in the function's scope
  TType* Returns = nullptr;            // NothingType for "returns nothing"
};

struct TFunction : TIdentifier {
  TFunctionHeader Header;
  bool Native = false;
  bool Constant = false;
  TScope* Scope = nullptr;  // owned
};

struct TScope {
  TIdentifier* FBuckets[256] = {};
  TIdentifier* FIncomplete = nullptr;  // unnamed identifiers, kept only to be freed
  TScope* Parent = nullptr;

  // Empties the buckets and FIncomplete; Parent is left alone.
  void Init();
  // Enters an identifier that already has its Name. Throws std::runtime_error
  // ("NAME is already declared") when this very identifier is already in.
  void Add(TIdentifier* Identifier);
  // Enters Identifier under the current token's name, reporting a missing or
  // redeclared name; consumes the name unless it is missing.
  void Declare(TIdentifier* Identifier);
  TType* DeclareType();
  TVariable* DeclareVariable();
  TFunction* DeclareFunction();
  // Looks the current identifier up silently, here and, with LookAbove, above.
  TIdentifier* Find(bool LookAbove);
  TIdentifier* FindAbove();
  // Looks up here and above; reports an undeclared name or a name of another kind.
  TIdentifier* Find(TIdentifierType Expected);
  TType* FindType(bool Advance);
  TVariable* FindVariable(bool Advance);
  TFunction* FindFunction(bool Advance);
  // Frees every identifier; the record itself and its fields stay.
  void Free();
};

// The global scope of one checked text.
struct TDocument : TScope {
  TDocumentInfo* Info = nullptr;
};

extern const char* const IdentifierTypeNames[5];
// Scopes above every top scope, searched in order; holds BuiltinScope.
extern std::vector<TScope*> RootScopes;

void FreeIdentifierList(TIdentifier* Head);

// Reports Kind at Token about a declared name (the Identifier field).
void ReportIdentifier(TErrorType Kind, const TTokenInfo& Token, TIdentifier* Identifier);

}  // namespace torvane
