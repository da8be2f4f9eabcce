/*
 * Decides whether a declaration can be renamed without changing what the program means. The old
 * text and the renamed text are both checked in full, and the two results must agree once offsets
 * are shifted and the old name is read as the new one: first the diagnostics, then what the names
 * stand for. CheckRename does this for one text after the standard ones, while CheckProgramRename
 * does it file by file, after RenamePlaces has found the spans and ProgramClash has ruled out
 * names already taken. FindRenameClash works from an index alone, with no second check. Problem
 * offsets refer to the old text.
 */
#include "RenameCheck.h"

#include <algorithm>
#include <tuple>
#include <unordered_map>

#include "Blocks.h"
#include "Completion.h"
#include "Scanner.h"

namespace torvane {

namespace {

// True for functions and struct types as well as variables: whatever is not a parameter or a
// local.
bool IsGlobal(const TIndexedDeclaration& D) { return D.Kind != dkParameter && D.Kind != dkLocal; }

// ASCII only and independent of the locale, so each byte of a multi-byte character counts as a
// non-word character.
bool IsWordChar(char C) {
  return (C >= 'a' && C <= 'z') || (C >= 'A' && C <= 'Z') || (C >= '0' && C <= '9') || C == '_';
}

// A diagnostic of a check, as plain data: a child's lie on its directive in
// the root, Where telling the child and the place inside it.
struct TFlatDiagnostic {
  // For an error of the root this is its own span; for one in a child it is the span of the
  // directive, and Where is what tells two such errors apart.
  uint32_t Offset, Length;
  TErrorType Type;
  std::string Where, Message;
};

// Recurses with Offset and Length unchanged, so an error in a grandchild also lies on the
// directive in the root. A document's own errors come before those of its children; two checks are
// compared entry by entry, so this order has to be the same in both.
void FlattenChild(const TDocumentInfo* Child, uint32_t Offset, uint32_t Length,
                  std::vector<TFlatDiagnostic>& Out) {
  for (const TErrorInfo* E = Child->Errors; E; E = E->Next)
    Out.push_back({Offset, Length, E->ErrorType,
                   Child->Name + " " + std::to_string(E->Line) + ":" + std::to_string(E->Column()),
                   E->ToString()});
  for (const TDocumentInfo* Grandchild : Child->ChildrenInTextOrder())
    FlattenChild(Grandchild, Offset, Length, Out);
}

// Text must be the very buffer that was checked, since offsets are pointer distances from its
// start.
std::vector<TFlatDiagnostic> Flatten(const TDocumentInfo* Root, const char* Text) {
  std::vector<TFlatDiagnostic> Out;
  for (const TErrorInfo* E = Root->Errors; E; E = E->Next)
    Out.push_back({uint32_t(Distance(Text, E->Start)), E->Length, E->ErrorType, "", E->ToString()});
  for (const TDocumentInfo* Child : Root->ChildrenInTextOrder())
    FlattenChild(Child, uint32_t(Distance(Text, Child->Start)), uint32_t(Distance(Child->Start, Child->Stop)),
                 Out);
  return Out;
}

// One check of a text after the standard texts: its diagnostics and index.
struct TScratchCheck {
  TIndex Index;
  std::vector<TFlatDiagnostic> Diagnostics;

  // The diagnostics are copied to plain data inside the callback, so nothing kept here points into
  // the document tree. The texts of Standard keep their numbers, and the checked text gets the
  // next one.
  TScratchCheck(const TStandardScope& Scope, const TIndex& Standard, const std::string& Text) : Index(&Standard) {
    TIndexing Indexing(&Index);
    Scope.CheckAfter(Text.c_str(), [&](TDocumentInfo* Root) { Diagnostics = Flatten(Root, Text.c_str()); });
  }
};

// Where the offsets of a text go when the names at Places, OldLength bytes
// each, are replaced by names NewLength bytes long.
class TShift {
 public:
  // Places must be sorted and must not overlap, since both directions count the names before an
  // offset. With names at 10..13 and 20..23 and lengths 3 and 5, the growth is 2 and the new names
  // are at 10..15 and 22..27.
  TShift(const std::vector<TSpan>& Places, size_t OldLength, size_t NewLength)
      : FPlaces(Places), FGrowth(int64_t(NewLength) - int64_t(OldLength)), FNewLength(uint32_t(NewLength)) {}

  // An offset of the text in the renamed text; one inside a name lands
  // inside the new name, or at its end.
  uint32_t Forward(uint32_t Offset) const {
    // Finds the first name that ends after Offset; the names before it lie wholly before Offset,
    // and each adds one growth. An offset at the end of a name counts as behind it: in the example
    // above 13 becomes 15, the end of the new name.
    auto After = std::upper_bound(FPlaces.begin(), FPlaces.end(), Offset,
                                  [](uint32_t O, const TSpan& P) { return O < P.Stop; });
    const int64_t Before = After - FPlaces.begin();
    // Strictly inside a name: 21 has one name before it and becomes 20 + 2 + 1 = 23. The minimum
    // matters when the new name is shorter, as the offset would otherwise run past its end.
    if (After != FPlaces.end() && After->Start < Offset)
      return uint32_t(After->Start + Before * FGrowth + std::min(Offset - After->Start, FNewLength));
    return uint32_t(Offset + Before * FGrowth);
  }
  // An offset of the renamed text in the text; one inside a new name lands
  // at the start of the old one.
  uint32_t Back(uint32_t Offset) const {
    // Stands when there are no places, or when Offset is not behind the first new name.
    uint32_t Result = Offset;
    for (size_t I = 0; I < FPlaces.size(); ++I) {
      // Where the new name starts in the renamed text: the old start moved by the growth of the
      // names before it.
      const int64_t Start = FPlaces[I].Start + int64_t(I) * FGrowth;
      if (Offset < Start + FNewLength) {
        // At the exact start of a new name the Result of the previous round is already right. In
        // the example above 22 gives 20 from the first round, and 24, inside the second name, is
        // set to 20 here.
        if (Offset > Start) Result = FPlaces[I].Start;
        break;
      }
      Result = uint32_t(Offset - (int64_t(I) + 1) * FGrowth);
    }
    return Result;
  }
  TSpan Forward(TSpan Span) const { return {Forward(Span.Start), Forward(Span.Stop)}; }

 private:
  // Held by reference, so the vector has to outlive the shift and stay unchanged.
  const std::vector<TSpan>& FPlaces;
  int64_t FGrowth;
  uint32_t FNewLength;
};

// The words and the other characters of a message, one word or character each.
std::vector<std::string_view> Pieces(std::string_view Text) {
  // The views point into Text, which has to outlive them. "a1 + b" gives "a1", " ", "+", " " and
  // "b".
  std::vector<std::string_view> Out;
  for (size_t I = 0; I < Text.size();) {
    size_t End = I + 1;
    if (IsWordChar(Text[I]))
      while (End < Text.size() && IsWordChar(Text[End])) ++End;
    Out.push_back(Text.substr(I, End - I));
    I = End;
  }
  return Out;
}

// Whether New says what Old says, but for OldName where New has NewName.
bool SameBut(std::string_view Old, std::string_view New, std::string_view OldName, std::string_view NewName) {
  if (Old == New) return true;
  // The old name has to be a whole word to be matched, so a longer word that merely contains it
  // must be equal on both sides. With x renamed to y, "x is unused" matches "y is unused", but
  // "x_1" does not match "y_1".
  const std::vector<std::string_view> A = Pieces(Old), B = Pieces(New);
  if (A.size() != B.size()) return false;
  for (size_t I = 0; I < A.size(); ++I)
    if (A[I] != B[I] && !(A[I] == OldName && B[I] == NewName)) return false;
  return true;
}

// Holds a reference and views only, so it is meant to live no longer than the shift and the names
// it was made from.
struct TComparison {
  const TShift& Shift;
  std::string_view OldName, NewName;

  bool Same(const TFlatDiagnostic& Old, const TFlatDiagnostic& New) const {
    // Both ends are moved, so a diagnostic that spans the name changes its length too. With a name
    // at 10..13 growing from 3 to 5 bytes, one at 8..18 is expected at 8..20.
    const TSpan Moved = Shift.Forward(TSpan{Old.Offset, Old.Offset + Old.Length});
    return Old.Type == New.Type && Moved.Start == New.Offset && Moved.Stop - Moved.Start == New.Length &&
           SameBut(Old.Where, New.Where, OldName, NewName) && SameBut(Old.Message, New.Message, OldName, NewName);
  }

  // The first diagnostic one check has and the other has not.
  std::optional<TRenameProblem> Diagnostics(const std::vector<TFlatDiagnostic>& Old,
                                            const std::vector<TFlatDiagnostic>& New) const {
    // Both lists are walked in step, so diagnostics that merely change their order count as a
    // difference.
    size_t I = 0;
    while (I < Old.size() && I < New.size() && Same(Old[I], New[I])) ++I;
    if (I == Old.size() && I == New.size()) return std::nullopt;
    // At the first mismatch, if the new diagnostic matches a later old one, the old one in between
    // has vanished: A, B, C against B, C reports A as gone. Otherwise the new one is an addition:
    // B against A, B reports A as new. When New has run out, Old still has an entry, as both
    // ending was handled above, so the index used below is in range in either case.
    const bool Gone = I == New.size() ||
                      (I < Old.size() && std::any_of(Old.begin() + I, Old.end(), [&](const TFlatDiagnostic& D) {
                         return Same(D, New[I]);
                       }));
    TRenameProblem Problem;
    if (Gone) {
      Problem.Kind = rpNoLongerReported;
      Problem.Offset = Old[I].Offset;
      Problem.Message = Old[I].Message;
    } else {
      Problem.Kind = rpReported;
      // The diagnostic exists only in the renamed text, so its offset is taken back to the old
      // one, where the caller can show it.
      Problem.Offset = Shift.Back(New[I].Offset);
      Problem.Message = New[I].Message;
    }
    return Problem;
  }
};

// Also the base for refusals, whose callers add a message or replace the kind.
TRenameProblem Rebound(uint32_t Offset) {
  TRenameProblem Problem;
  Problem.Kind = rpRebound;
  Problem.Offset = Offset;
  return Problem;
}

// The first name of the text that would stand for another declaration, or
// be declared otherwise, in the renamed text.
std::optional<TRenameProblem> CompareNames(const TIndex& Old, const TIndex& New, uint32_t Own,
                                           const TShift& Shift) {
  // Declarations and uses are paired by their order, and ids are compared as plain numbers. This
  // works because a rename that changes nothing else gives both indexes the same numbering; one
  // declaration more or less shifts those behind it and is found as a mismatch.
  const TIndexedText &OldText = Old.Text(Own), &NewText = New.Text(Own);
  for (uint32_t Id = OldText.FirstDeclaration; Id < OldText.EndDeclaration; ++Id) {
    const TIndexedDeclaration& D = Old.Declaration(Id);
    // Guards the lookup below when the renamed text has fewer declarations.
    if (Id >= NewText.EndDeclaration) return Rebound(D.NameSpan.Start);
    const TIndexedDeclaration& E = New.Declaration(Id);
    // The name itself is not compared, as it is expected to differ for the renamed declaration.
    // Rejected is, so a declaration that is refused only under the new name is caught even though
    // its place is right.
    if (E.Kind != D.Kind || E.Rejected != D.Rejected || E.Function != D.Function ||
        !(E.NameSpan == Shift.Forward(D.NameSpan)))
      return Rebound(D.NameSpan.Start);
  }
  if (NewText.EndDeclaration != OldText.EndDeclaration) {
    // The old declarations have matched up to here, so the first extra one is at the old end.
    const TIndexedDeclaration& E = New.Declaration(OldText.EndDeclaration);
    return Rebound(Shift.Back(E.NameSpan.Start));
  }
  const std::vector<TIndexedUse>&A = OldText.Uses, &B = NewText.Uses;
  for (size_t I = 0; I < A.size(); ++I) {
    if (I == B.size() || !(B[I].Span == Shift.Forward(A[I].Span)))
      return Rebound(A[I].Span.Start);
    // The heart of the check: the same use has to lead to the same id in both indexes. Where
    // neither resolves, the uses still differ if just one of them has a zero key.
    const uint32_t Was = Old.Resolve(A[I]), Is = New.Resolve(B[I]);
    if (Was != Is || (Was == NoDeclaration && (A[I].Key == 0) != (B[I].Key == 0)))
      return Rebound(A[I].Span.Start);
  }
  // The uses of the old text have matched, so the first surplus one is reported, at its offset
  // taken back.
  if (B.size() > A.size()) return Rebound(Shift.Back(B[A.size()].Span.Start));
  return std::nullopt;
}

}  // namespace

std::optional<TRenameProblem> FindRenameClash(const TIndex& Index, uint32_t Own, uint32_t Id,
                                              std::string_view NewName) {
  const TIndexedDeclaration& Renamed = Index.Declaration(Id);
  std::vector<uint32_t> Functions;
  // One entry for each place, so a function that uses the name five times comes up five times;
  // sorting and removing duplicates leaves it once.
  for (const TTextSpan& P : Index.References(Id, true)) Functions.push_back(Index.FunctionAt(Own, P.Span.Start));
  // Added apart from the places, so that the function declaring a parameter or local is searched
  // in its own right.
  if (Renamed.Function != NoDeclaration) Functions.push_back(Renamed.Function);
  std::sort(Functions.begin(), Functions.end());
  Functions.erase(std::unique(Functions.begin(), Functions.end()), Functions.end());
  // A parameter or local of a function where the name is used or declared.
  const TIndexedText& T = Index.Text(Own);
  for (uint32_t F : Functions) {
    if (F == NoDeclaration) continue;
    // Relies on the parameters and locals of a function having the ids right after its own: the
    // walk stops at the first declaration that belongs to something else.
    for (uint32_t L = F + 1; L < T.EndDeclaration && Index.Declaration(L).Function == F; ++L) {
      const TIndexedDeclaration& Local = Index.Declaration(L);
      if (L != Id && !Local.Rejected && Local.Name == NewName) {
        TRenameProblem Problem;
        Problem.Kind = rpDeclaredInFunction;
        Problem.Other = L;
        Problem.Function = F;
        return Problem;
      }
    }
  }
  // Starts at id 0, so declarations of the standard texts clash as well.
  for (uint32_t G = 0; G < Index.EndDeclaration(); ++G) {
    const TIndexedDeclaration& Other = Index.Declaration(G);
    if (G == Id || Other.Rejected || !IsGlobal(Other) || Other.Name != NewName) continue;
    TRenameProblem Problem;
    Problem.Other = G;
    // A local may hide a plain global variable, as the checker allows.
    const bool Hideable = (Other.Kind == dkGlobal || Other.Kind == dkConstant) && !Other.Array;
    // Two globals cannot share the name, and a local cannot take that of a function, an array or
    // another kind that may not be hidden. What passes here is a parameter or local against a
    // plain variable or constant.
    if (IsGlobal(Renamed) || !Hideable) {
      Problem.Kind = rpDeclared;
      return Problem;
    }
    // The renamed local would hide the global where the function uses it.
    const TIndexedDeclaration& Function = Index.Declaration(Renamed.Function);
    // Hiding does harm only if the body of the function refers to that global: such a use would
    // then mean the local. Without one the search goes on with the next global.
    for (const TIndexedUse& Use : T.Uses)
      if (Use.Span.Start > Function.Body.Start && Use.Span.Stop <= Function.Body.Stop && Index.Resolve(Use) == G) {
        Problem.Kind = rpWouldHide;
        Problem.Function = Renamed.Function;
        return Problem;
      }
  }
  return std::nullopt;
}

TRenameCheck CheckRename(const TStandardScope& Scope, const TIndex& Standard, const std::string& Text,
                         uint32_t NameOffset, const std::string& NewName) {
  TRenameCheck Result;
  // The standard texts are numbered first, so the text under check gets this number in both
  // indexes.
  const uint32_t Own = Standard.EndText();
  TScratchCheck Before(Scope, Standard, Text);
  const uint32_t Id = Before.Index.DeclarationAt(Own, NameOffset);
  // A declaration of the standard texts is refused too, since only Text can be rewritten. No
  // places are returned in this case.
  if (Id == NoDeclaration || Before.Index.Declaration(Id).Text != Own) {
    Result.Problem = Rebound(NameOffset);
    return Result;
  }
  // A reference into the index of Before, which therefore has to stay alive until the comparison
  // is done.
  const std::string& OldName = Before.Index.Declaration(Id).Name;
  for (const TTextSpan& P : Before.Index.References(Id, true))
    if (P.Text == Own) Result.Places.push_back(P.Span);
  // Rebuilding the text and shifting offsets both need ascending spans without duplicates; a span
  // listed twice would put the new name in twice.
  std::sort(Result.Places.begin(), Result.Places.end(),
            [](const TSpan& A, const TSpan& B) { return A.Start < B.Start; });
  Result.Places.erase(std::unique(Result.Places.begin(), Result.Places.end()), Result.Places.end());

  std::string Renamed;
  Renamed.reserve(Text.size() + Result.Places.size() * NewName.size());
  uint32_t From = 0;
  // Copies the text between the names and puts NewName in place of each span; what follows the
  // last name is added after the loop.
  for (const TSpan& P : Result.Places) {
    Renamed.append(Text, From, P.Start - From).append(NewName);
    From = P.Stop;
  }
  Renamed.append(Text, From);

  TScratchCheck After(Scope, Standard, Renamed);
  const TShift Shift(Result.Places, OldName.size(), NewName.size());
  // Diagnostics come first, as they give the more telling problem; the names are compared only if
  // these agree. The places stay in the result even when a problem is found.
  Result.Problem = TComparison{Shift, OldName, NewName}.Diagnostics(Before.Diagnostics, After.Diagnostics);
  if (!Result.Problem) Result.Problem = CompareNames(Before.Index, After.Index, Own, Shift);
  return Result;
}

}  // namespace torvane

namespace torvane {

namespace {

std::string Quoted(std::string_view Name) {
  std::string Out(1, '\'');
  Out.append(Name).push_back('\'');
  return Out;
}

// The first character must be a letter, so "a_1" is a name while "_a" and "1a" are not.
bool IsName(std::string_view Name) {
  if (Name.empty() || !((Name[0] >= 'a' && Name[0] <= 'z') || (Name[0] >= 'A' && Name[0] <= 'Z'))) return false;
  return std::all_of(Name.begin(), Name.end(), IsWordChar);
}

// The file and line of a place of a program's text, for a message.
std::string PlaceText(const TIndexedProgram& Program, uint32_t Text, uint32_t Offset) {
  // Only the texts of the program are looked up by their bytes and name below.
  if (Text < Program.Index.FirstText()) return "a standard file";
  const std::string_view Bytes = Program.BytesOf(Text);
  const uint32_t Line = 1 + uint32_t(std::count(Bytes.begin(), Bytes.begin() + std::min<size_t>(Offset, Bytes.size()), '\n'));
  return Program.Index.Text(Text).Name + ":" + std::to_string(Line);
}

// Brings the problems of one file into the form TComparison takes, in their given order. Where
// stays empty, as each problem already has a span in its own file.
std::vector<TFlatDiagnostic> ProblemsOf(const TIndexedProgram& Program, uint32_t Text) {
  std::vector<TFlatDiagnostic> Out;
  for (const TProgramProblem& P : Program.Problems)
    if (P.Text == Text) Out.push_back({P.Span.Start, P.Span.Stop - P.Span.Start, P.Kind, "", P.Message});
  return Out;
}

// A declaration named NewName that the renamed name would clash with where
// it is declared or used: one those places see, a member of the same
// struct or of what it extends, a name of the same library or scope.
uint32_t ProgramClash(const TIndex& Index, uint32_t Id, const std::vector<TTextSpan>& Places,
                      std::string_view NewName) {
  const TIndexedDeclaration& Renamed = Index.Declaration(Id);
  auto Other = [&](uint32_t O) {
    const TIndexedDeclaration& D = Index.Declaration(O);
    return O != Id && !D.Rejected && D.Name == NewName;
  };
  // Only a declaration of the new name can clash: without one, nothing is looked at where the name is.
  bool Named = false;
  for (uint32_t O = 0; O < Index.EndDeclaration() && !Named; ++O) Named = Other(O);
  if (!Named) return NoDeclaration;
  for (const TTextSpan& P : Places)
    for (uint32_t O : Index.VisibleAt(P.Text, P.Span.Start))
      if (Other(O)) return O;
  if (Renamed.Container != NoDeclaration) {
    // The members of its struct, of what that extends, and of the structs that extend it.
    for (uint32_t S = 0; S < Index.EndDeclaration(); ++S) {
      if (Index.Declaration(S).Kind != dkStruct) continue;
      // A struct counts if it is the container itself or if the renamed member is found among its
      // members, as in a struct that extends the container. A clash in such a struct matters
      // although the container does not have the name.
      const std::vector<uint32_t> Members = MembersThrough(Index, S);
      if (S != Renamed.Container && std::find(Members.begin(), Members.end(), Id) == Members.end()) continue;
      for (uint32_t O : Members)
        if (Other(O)) return O;
    }
    // Covers containers that are not structs too. Parameters and locals are left out, as they
    // belong to a function and not to the container's own names.
    for (uint32_t O = 0; O < Index.EndDeclaration(); ++O)
      if (Index.Declaration(O).Container == Renamed.Container && Index.Declaration(O).Function == NoDeclaration &&
          Other(O))
        return O;
  }
  // Names of the program's own kinds: libraries, modules, macros, struct types.
  if (Renamed.Function == NoDeclaration && Renamed.Container == NoDeclaration)
    for (uint32_t O = 0; O < Index.EndDeclaration(); ++O)
      if (Other(O) && Index.Declaration(O).Kind == Renamed.Kind) return O;
  return NoDeclaration;
}

}  // namespace

namespace {

// The declaration a rename at NameOffset renames and where it is written,
// or why none is renamed there.
struct TRenamed {
  uint32_t Id = NoDeclaration;
  std::vector<TTextSpan> Places;
};

// Fills Result with the spans grouped by file, or with a problem and a message, and never with
// both. The caller has to look at Result.Problem before using the returned Id, which is
// NoDeclaration after a refusal.
TRenamed RenamePlaces(const TIndexedProgram& Program, uint32_t Text, uint32_t NameOffset, TProgramRename& Result) {
  const TIndex& Index = Program.Index;
  const TIndexedProgram* Before = &Program;
  // At and Offset name the place to show, which may be a reference in another file than the one
  // the rename was asked for.
  auto Refuse = [&](uint32_t At, uint32_t Offset, std::string Message) {
    Result.Places.clear();
    Result.Problem = Rebound(Offset);
    Result.ProblemText = At;
    Result.Message = std::move(Message);
    return TRenamed();
  };
  if (Text < Index.FirstText() || Text >= Index.EndText()) return Refuse(Text, NameOffset, "No such file");
  const uint32_t Id = Index.TargetAt(Text, NameOffset);
  if (Id == NoDeclaration) return Refuse(Text, NameOffset, "No name to rename here");
  const TIndexedDeclaration& D = Index.Declaration(Id);
  const std::string OldName = D.Name;
  if (D.Text < Index.FirstText()) return Refuse(Text, NameOffset, Quoted(OldName) + " is declared in a standard file");
  if (D.Has(dfImplicit)) return Refuse(Text, NameOffset, Quoted(OldName) + " is declared by the compiler");
  if (D.Kind == dkFile || D.Kind == dkKeyword) return Refuse(Text, NameOffset, Quoted(OldName) + " cannot be renamed");
  std::vector<TTextSpan> Places = Index.References(Id, true);
  // Sorted by file and then by offset: the removal of duplicates needs equal places side by side,
  // and the grouping at the end needs each file in one run.
  std::sort(Places.begin(), Places.end(), [](const TTextSpan& A, const TTextSpan& B) {
    return std::tie(A.Text, A.Span.Start) < std::tie(B.Text, B.Span.Start);
  });
  Places.erase(std::unique(Places.begin(), Places.end(),
                           [](const TTextSpan& A, const TTextSpan& B) { return A.Text == B.Text && A.Span == B.Span; }),
               Places.end());
  // "thistype" stands for its struct without spelling it.
  Places.erase(std::remove_if(Places.begin(), Places.end(),
                              [&](const TTextSpan& P) {
                                return Before->BytesOf(P.Text).substr(P.Span.Start, P.Span.Stop - P.Span.Start) ==
                                       "thistype";
                              }),
               Places.end());
  for (TTextSpan& P : Places) {
    // Text that a macro produces cannot be changed at one use without changing the macro itself. A
    // macro's own name is exempt from the first test, but a declaration that comes from a macro is
    // refused at its name.
    if ((D.Kind != dkMacro && Index.InMacro(P.Text, P.Span)) || (D.Has(dfMacro) && P.Span == D.NameSpan))
      return Refuse(P.Text, P.Span.Start,
                    Quoted(OldName) + " comes from a text macro's expansion (" + PlaceText(*Before, P.Text, P.Span.Start) +
                        "): renaming it would change the macro");
    // A public name used with its scope's prefix: "SCOPE_name".
    const std::string_view Written = Before->BytesOf(P.Text).substr(P.Span.Start, P.Span.Stop - P.Span.Start);
    if (Written != OldName) {
      // Only the tail is replaced, so the prefix stays: for a four-letter name, "SCOPE_name" at
      // 40..50 is cut to 46..50. The underscore is required, or a longer word with the same ending
      // would pass.
      if (Written.size() > OldName.size() && Written.substr(Written.size() - OldName.size()) == OldName &&
          Written[Written.size() - OldName.size() - 1] == '_')
        P.Span.Start = P.Span.Stop - uint32_t(OldName.size());
      else
        return Refuse(P.Text, P.Span.Start, Quoted(OldName) + " is written otherwise here");
    }
  }
  for (const TTextSpan& P : Places) {
    // Opens a new group when the file changes; thanks to the sorting each file gets just one.
    if (Result.Places.empty() || Result.Places.back().first != P.Text) Result.Places.push_back({P.Text, {}});
    Result.Places.back().second.push_back(P.Span);
  }
  return {Id, std::move(Places)};
}

}  // namespace

// Answers whether there is something to rename here, and where it is written, before a new name is
// known. The returned id is not needed, since places or problem are in Result.
TProgramRename PrepareProgramRename(const TIndexedProgram& Program, uint32_t Text, uint32_t NameOffset) {
  TProgramRename Result;
  RenamePlaces(Program, Text, NameOffset, Result);
  return Result;
}

TProgramRename CheckProgramRename(const TStandardScope& Scope, const TIndex& Standard,
                                  const std::vector<TProgramSource>& Files, const TImportOptions& Imports,
                                  uint32_t Text, uint32_t NameOffset, const std::string& NewName) {
  // Checks the old program for callers that have no index at hand; it lives until the other
  // overload returns.
  const std::unique_ptr<TIndexedProgram> Before = CheckIndexedProgram(Scope, Standard, Files, Imports);
  return CheckProgramRename(Scope, Standard, *Before, Files, Imports, Text, NameOffset, NewName);
}

// Program must be the result of checking the same Files with the same Scope, Standard and Imports,
// since the renamed program is checked with these and compared to it.
TProgramRename CheckProgramRename(const TStandardScope& Scope, const TIndex& Standard, const TIndexedProgram& Program,
                                  const std::vector<TProgramSource>& Files, const TImportOptions& Imports,
                                  uint32_t Text, uint32_t NameOffset, const std::string& NewName) {
  TProgramRename Result;
  const TIndexedProgram* Before = &Program;
  const TIndex& Index = Program.Index;
  const TRenamed Renaming = RenamePlaces(Program, Text, NameOffset, Result);
  if (Result.Problem) return Result;
  const uint32_t Id = Renaming.Id;
  const std::vector<TTextSpan>& Places = Renaming.Places;
  const std::string OldName = Index.Declaration(Id).Name;
  auto Refuse = [&](uint32_t At, uint32_t Offset, std::string Message) {
    Result.Places.clear();
    Result.Problem = Rebound(Offset);
    Result.ProblemText = At;
    Result.Message = std::move(Message);
    return Result;
  };
  if (!IsName(NewName)) return Refuse(Text, NameOffset, Quoted(NewName) + " is not a name");
  // Nothing would change, so the places are returned without a second check.
  if (NewName == OldName) return Result;
  if (const uint32_t Clash = ProgramClash(Index, Id, Places, NewName); Clash != NoDeclaration) {
    const TIndexedDeclaration& C = Index.Declaration(Clash);
    // Called for what it stores in Result; the copy it returns is dropped, and the kind and the
    // clashing declaration are then set on the stored problem.
    Refuse(Text, NameOffset,
           Quoted(NewName) + " is already declared (" + PlaceText(*Before, C.Text, C.NameSpan.Start) +
               ") where " + Quoted(OldName) + " is declared or used");
    Result.Problem->Kind = rpDeclared;
    Result.Problem->Other = Clash;
    return Result;
  }

  // The renamed files: those given, and those imported, which the import reads renamed.
  auto Renamed = [&](uint32_t T) {
    const std::string_view Bytes = Before->BytesOf(T);
    std::string Out;
    uint32_t From = 0;
    for (const auto& [Number, Spans] : Result.Places)
      if (Number == T)
        for (const TSpan& S : Spans) {
          Out.append(Bytes.substr(From, S.Start - From)).append(NewName);
          From = S.Stop;
        }
    Out.append(Bytes.substr(From));
    return Out;
  };
  std::vector<TProgramSource> RenamedFiles = Files;
  std::unordered_map<std::string, std::string> RenamedImports;
  for (const auto& [Number, Spans] : Result.Places) {
    // Imported and Paths are counted from the first file of the program, while text numbers
    // include the standard texts.
    const size_t Own = Number - Index.FirstText();
    if (Before->Imported[Own]) {
      RenamedImports[Before->Paths[Own]] = Renamed(Number);
      continue;
    }
    for (TProgramSource& F : RenamedFiles)
      if (F.Name == Before->Paths[Own]) F.Text = Renamed(Number);
  }
  TImportOptions RenamedOptions = Imports;
  // Serves the renamed text of an imported file in place of the stored one, and leaves other paths
  // to the caller's reader, or fails if there is none. It refers to RenamedImports and Imports, so
  // both have to live through the check below.
  RenamedOptions.ReadFile = [&](const std::string& Path, std::string& Bytes) {
    auto Found = RenamedImports.find(Path);
    if (Found == RenamedImports.end()) return Imports.ReadFile && Imports.ReadFile(Path, Bytes);
    Bytes = Found->second;
    return true;
  };
  const std::unique_ptr<TIndexedProgram> After = CheckIndexedProgram(Scope, Standard, RenamedFiles, RenamedOptions);

  // For files without places: the shift is then the identity, and such a file must come out
  // exactly alike but for the name in messages. Static because the shift keeps a reference to the
  // vector.
  static const std::vector<TSpan> None;
  // Files without places are compared too, since a rename can change what is reported or meant
  // elsewhere. The files go in ascending order and stop at the first problem, so the ids of
  // earlier files are known to agree when a later one is compared.
  for (uint32_t T = Index.FirstText(); T < Index.EndText() && !Result.Problem; ++T) {
    const std::vector<TSpan>* Spans = &None;
    for (const auto& [Number, S] : Result.Places)
      if (Number == T) Spans = &S;
    const TShift Shift(*Spans, OldName.size(), NewName.size());
    // The renamed program has fewer files, so there is nothing to compare this one with.
    if (T >= After->Index.EndText()) {
      Result.Problem = Rebound(0);
    } else {
      Result.Problem = TComparison{Shift, OldName, NewName}.Diagnostics(ProblemsOf(*Before, T), ProblemsOf(*After, T));
      if (!Result.Problem) Result.Problem = CompareNames(Index, After->Index, T, Shift);
    }
    if (Result.Problem) Result.ProblemText = T;
  }
  // The loop covers the files of the old program only; a surplus file in the renamed one is
  // noticed here.
  if (!Result.Problem && After->Index.EndText() != Index.EndText()) {
    Result.Problem = Rebound(0);
    Result.ProblemText = Text;
  }
  if (Result.Problem) {
    // The offset was taken back to the old text, so the line is counted in the old program. The
    // text of a new diagnostic comes from the renamed program and may therefore show the new name.
    const std::string Where = PlaceText(*Before, Result.ProblemText, Result.Problem->Offset);
    switch (Result.Problem->Kind) {
      case rpReported:
        Result.Message = "The renamed program would get a diagnostic (" + Where + "): " + Result.Problem->Message;
        break;
      case rpNoLongerReported:
        Result.Message = "The renamed program would lose a diagnostic (" + Where + "): " + Result.Problem->Message;
        break;
      default:
        Result.Message = "A name would stand for something else after the rename (" + Where + ")";
        break;
    }
  }
  return Result;
}

}  // namespace torvane
