// What may be written at a caret: the context of the line up to it, and the
// declarations of an index that fit there, best first. The context is read
// from the line's words alone; which names exist, and their types, come
// from the index of the check.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "Index.h"

namespace torvane {

enum TContextKind : uint8_t {
  ckNothing,            // in a comment or string, after a value, or where a new name is written
  ckLineStart,          // where a statement or declaration begins: keywords (and types in globals)
  ckCall,               // after "call": functions
  ckAssign,             // after "set": variables
  ckType,               // after "takes", "returns", "local", "extends", ...: types
  ckFunctionReference,  // after "function" in an expression: functions
  ckExpression,         // a value: variables, constants, functions
  // vJass
  ckMember,             // after "." (Receiver): the members and methods of its struct
  ckLibrary,            // after "requires", "needs", "uses" (and "optional", ","): libraries
  ckModule,             // after "implement" ("optional"): modules
  ckMacro,              // after "//! runtextmacro" ("optional"): text macros
};

enum TBlockKind : uint8_t { bkTop, bkGlobals, bkFunction };

struct TContext {
  TContextKind Kind = ckNothing;
  TBlockKind Block = bkTop;
  TSpan Word;  // the part of a name right before the caret; empty when none
  // The innermost call whose argument list holds the caret: its callee's
  // name, and the number of commas before the caret in it.
  bool InCall = false;
  TSpan Callee;
  uint32_t Argument = 0;
  // What the value at the caret should be, when known: a type written on
  // the line ("local integer i = ", "if " wants a boolean), the type of a
  // name ("set x = "), or the function's return type ("return ").
  std::string ExpectedType;
  TSpan Target;
  bool Returned = false;
  bool NothingFits = false;  // after "takes" or "returns"
  // ckMember: the expression before the "." ("a.b[i].c()", "thistype",
  // "super"); empty for a "." that follows no value (".x", this's member).
  TSpan Receiver;
  // A call whose callee follows a "." ("m.tick(", ".create("): the
  // expression before that "." (empty as for Receiver).
  bool MemberCallee = false;
  TSpan CalleeReceiver;
};

// The context of the caret at Offset in Text (JASS or vJass).
TContext ContextAt(std::string_view Text, uint32_t Offset);

// The first of Visible (ids of Index) declared under Name, or NoDeclaration.
uint32_t FindVisible(const TIndex& Index, const std::vector<uint32_t>& Visible, std::string_view Name);

// The type the value at the caret should have: Context's expected type,
// that of its target or of the callee's parameter, or the return type of
// Function; empty when unknown. Names are those of Text and resolve among Visible.
std::string ExpectedType(const TIndex& Index, const std::vector<uint32_t>& Visible,
                         const TContext& Context, std::string_view Text, uint32_t Function);

// vJass: what a value written before a "." is, as the index sees it at
// Checked (the caret's place in Text): of which struct, interface or module,
// the struct itself ("thistype", a struct's name) or one of its values; or
// a method named without a call ("tick" in "m.tick.execute").
struct TReceiver {
  uint32_t Struct = NoDeclaration;
  bool Static = false;
  uint32_t Method = NoDeclaration;
};
// The value Expression (a span of Current, Context.Receiver) stands for;
// Struct stays NoDeclaration when it is not known.
TReceiver ReceiverAt(const TIndex& Index, uint32_t Text, std::string_view Current, TSpan Expression,
                     uint32_t Checked);
// The members and methods a value of the struct Struct has: its own (its
// modules' included), then those of what it extends, then those its
// delegates lend it; each name once, the nearest.
std::vector<uint32_t> MembersThrough(const TIndex& Index, uint32_t Struct);
// The member or method of that name a value of Struct has, or NoDeclaration.
uint32_t MemberNamed(const TIndex& Index, uint32_t Struct, std::string_view Name);
// The function, native or method the call around the caret calls (Context
// of Current at the caret, Checked its place in Text): a name that the
// caret's place sees, a method after ".", the method of ".execute(" and
// ".evaluate(", a struct's "create"; NoDeclaration when unknown.
uint32_t CalleeAt(const TIndex& Index, uint32_t Text, std::string_view Current, const TContext& Context,
                  uint32_t Checked);

// One thing that may be written: a declaration of the index, or a keyword
// or built-in type (Declaration is then NoDeclaration).
struct TCandidate {
  uint32_t Declaration = NoDeclaration;
  std::string_view Keyword;
  // 0: a parameter or local of the enclosing function; 1: a value of the
  // expected type, a built-in type where a type is wanted, a keyword that
  // starts a line; 2: anything else that fits the context; 3: a keyword
  // among values.
  uint8_t Rank = 2;
};

// Whether Name matches Word: its letters in order, regardless of case, the
// first one first.
bool MatchesWord(std::string_view Name, std::string_view Word);

// What may be written at a caret, as an index of an earlier version of the
// text sees it: the context of Current (the text as it is now) at Offset,
// and the declarations of Index and the keywords that fit it and match the
// word before the caret, best first: names that start with the word (as
// typed, then regardless of case) before those that only hold its letters;
// then by rank; then the indexed text Text's own names before those of the
// texts before it (the standard files); then in the order the index sees
// them. Checked is the caret's place in Text.
struct TCompletions {
  TContext Context;
  std::vector<TCandidate> Offered;
};
TCompletions CompletionsAt(const TIndex& Index, uint32_t Text, std::string_view Current, uint32_t Offset,
                           uint32_t Checked);

}  // namespace torvane
