// The index of a vJass program: its files as texts, the names the passes
// declare and look up at the places of the author's files they were written
// at (through macro expansions and pasted modules), and the questions over
// such texts whose answers differ from a JASS text's.
#include <algorithm>
#include <cstring>
#include <map>
#include <tuple>
#include <unordered_set>

#include "Blocks.h"
#include "Index.h"
#include "Preprocessor.h"

namespace torvane {

namespace {

// What FRoot is while a program is indexed: no token's document.
const TDocumentInfo ProgramMark;

bool IsBlank(char C) { return C == ' ' || C == '\t'; }
bool IsLineEnd(char C) { return C == '\n' || C == '\r'; }

// True for a text that a macro's expansion made. DeclaredInProgram marks names read from one with
// dfMacro, since their place in the author's file says nothing about where the expansion stands.
bool IsExpansion(const TDocumentInfo* Document) { return Document->VJass && Document->VJass->Macro; }

// A name code can use outside a struct: a type, a function or a variable.
bool IsGlobalKind(TDeclarationKind Kind) {
  // Members, parameters and locals fall to the default, so VisibleInProgram reaches them through
  // their struct or function instead.
  switch (Kind) {
    case dkType: case dkNative: case dkFunction: case dkGlobal: case dkConstant:
    case dkStruct: case dkInterface: case dkFunctionInterface:
      return true;
    default:
      return false;
  }
}

}  // namespace

// The heading [Start, Stop) of a declaration on one line: blanks and line
// breaks made one space, comments left out.
std::string OneLine(const char* Start, const char* Stop) {
  std::string Out;
  // A space that is owed but not yet written. It is paid just before the next kept character, so
  // the result neither starts nor ends with a space: "integer  x // count" becomes "integer x".
  bool Space = false;
  for (const char* P = Start; P < Stop; ++P) {
    // A literal is copied whole, so blanks and slashes inside it stay as written. A backslash
    // skips the next character in a string only, not in a quoted code; an unclosed literal runs to
    // Stop.
    if (*P == '"' || *P == '\'') {
      const char Quote = *P;
      const char* End = P + 1;
      while (End < Stop && *End != Quote) End += *End == '\\' && Quote == '"' && End + 1 < Stop ? 2 : 1;
      if (Space && !Out.empty()) Out += ' ';
      Space = false;
      Out.append(P, std::min(End + 1, Stop));
      P = End;
    } else if (P + 1 < Stop && P[0] == '/' && P[1] == '/') {
      while (P < Stop && !IsLineEnd(*P)) ++P;
      Space = true;
      // The loop steps on once more, so going back one lets it see the line end next. The block
      // comment below steps back for the same reason.
      --P;
    } else if (P + 1 < Stop && P[0] == '/' && P[1] == '*') {
      int Depth = 1;
      for (P += 2; P < Stop && Depth > 0; ++P) {
        if (P + 1 < Stop && P[0] == '/' && P[1] == '*') ++Depth, ++P;
        else if (P + 1 < Stop && P[0] == '*' && P[1] == '/') --Depth, ++P;
      }
      Space = true;
      --P;
    } else if (IsBlank(*P) || IsLineEnd(*P)) {
      Space = true;
    } else {
      if (Space && !Out.empty()) Out += ' ';
      Space = false;
      Out += *P;
    }
  }
  return Out;
}

// ---- Building ----------------------------------------------------------------

void TIndex::OpenProgram(const std::vector<const TDocumentInfo*>& Files) {
  // Starts the building: from here until CloseProgram, declarations carry numbers in the order
  // they were added, which CloseProgram turns into their final ids.
  FProgram = true;
  FRoot = &ProgramMark;
  FFunction = NoDeclaration;
  for (const TDocumentInfo* File : Files) {
    // The text's number is taken before the text is added, so it is the number the new entry gets.
    // A file listed twice keeps its first text.
    if (!FTextOf.emplace(File, EndText()).second) continue;
    TIndexedText& Text = FTexts.emplace_back();
    Text.VJass = true;
    Text.Name = File->Name;
  }
}

// Turns a stretch of any document into a stretch of an author's file. A file of the program gives
// its own offsets; an expansion is followed through its map to where the text was written. No
// value means that the stretch has no place in an indexed file, and callers then record nothing
// for it.
std::optional<TTextSpan> TIndex::PlaceOf(const TDocumentInfo* Document, const char* Start, const char* Stop) const {
  if (!Document) return std::nullopt;
  auto Found = FTextOf.find(Document);
  if (Found != FTextOf.end())
    return TTextSpan{Found->second, {uint32_t(Start - Document->Input), uint32_t(Stop - Document->Input)}};
  if (!Document->VJass || Document->VJass->Map().empty()) return std::nullopt;
  const TSourcePlace Place = SourcePlaceOf(Document, Start, uint32_t(Stop - Start), 0, Start);
  Found = FTextOf.find(Place.Document);
  if (Found == FTextOf.end()) return std::nullopt;
  return TTextSpan{Found->second, {Place.Offset, Place.Offset + Place.Length}};
}

// The offset of Position in the given text, or nothing when it was written in another one. Callers
// use this to keep a declaration's spans within the file that holds its name.
std::optional<uint32_t> TIndex::OffsetIn(uint32_t Text, const TDocumentInfo* Document, const char* Position) const {
  // A place is a byte's: the end of a stretch is where its last byte was written, and one on.
  const bool End = Position > Document->Input && (!*Position || IsLineEnd(*Position));
  // At a line end or the closing zero, the byte before is looked up and one added. If the line
  // break is at offset 10, byte 9 is placed and the answer is 10; in an expansion the break itself
  // may map elsewhere.
  const char* Byte = End ? Position - 1 : Position;
  std::optional<TTextSpan> Place = PlaceOf(Document, Byte, Byte + 1);
  if (!Place || Place->Text != Text) return std::nullopt;
  return Place->Span.Start + (End ? 1 : 0);
}

// The building number of a record, or NoDeclaration. The numbers index FDeclarations and FBuilt
// until CloseProgram reorders them, so they must not be kept beyond it.
uint32_t TIndex::Building(const void* Record) const {
  auto Found = FBuildKeys.find(reinterpret_cast<uintptr_t>(Record));
  return Found == FBuildKeys.end() ? NoDeclaration : Found->second;
}

uint32_t TIndex::BuildingFunction() const {
  return CurrentFunction ? Building(CurrentFunction) : NoDeclaration;
}

// Adds a finished declaration under its record. FBuilt grows along with FDeclarations because both
// are read by the same number. If a record is added twice, emplace leaves it pointing to the
// first.
uint32_t TIndex::AddDeclaration(TIndexedDeclaration Declaration, const void* Record) {
  const uint32_t Number = uint32_t(FDeclarations.size());
  Declaration.Key = reinterpret_cast<uintptr_t>(Record);
  FDeclarations.push_back(std::move(Declaration));
  FBuilt.emplace_back();
  FBuildKeys.emplace(FDeclarations.back().Key, Number);
  return Number;
}

// The use holds the record's key, not a number, so it can be added before the declaration is.
// CloseProgram redirects keys of dropped copies.
void TIndex::AddUse(const TDocumentInfo* Document, const char* Start, const char* Stop, const void* Record) {
  std::optional<TTextSpan> Place = PlaceOf(Document, Start, Stop);
  if (!Place) return;
  FTexts[Place->Text - FFirstText].Uses.push_back({Place->Span, reinterpret_cast<uintptr_t>(Record)});
}

void TIndex::Alias(const void* Record, const void* Other) {
  // Kept as a pair and resolved in CloseProgram, so Other may still be undeclared at this point.
  FAliases.emplace_back(reinterpret_cast<uintptr_t>(Record), reinterpret_cast<uintptr_t>(Other));
}

void TIndex::SetMembers(const void* Struct, std::vector<uint32_t> Members) {
  // The members are building numbers, renumbered in CloseProgram. A second call for the same
  // record replaces the first list.
  FBuildMembers[reinterpret_cast<uintptr_t>(Struct)] = std::move(Members);
}

void TIndex::AddMacroSpan(const TDocumentInfo* Document, const char* Start, const char* Stop) {
  auto Found = FTextOf.find(Document);
  if (Found == FTextOf.end()) return;
  FTexts[Found->second - FFirstText].Macros.push_back(
      {uint32_t(Start - Document->Input), uint32_t(Stop - Document->Input)});
}

// Opens a declaration at its name, with a provisional span. EndDeclarationInProgram completes the
// last one added, so no other may be added between the two; a function is completed by the header,
// body and end calls instead.
void TIndex::DeclaredInProgram(const TIdentifier* Identifier, const TTokenInfo& Name, bool Rejected) {
  std::optional<TTextSpan> Place = PlaceOf(Name.Document, Name.Start, Name.Stop);
  if (!Place) return;
  TIndexedDeclaration& D = FDeclarations.emplace_back();
  TBuilt& B = FBuilt.emplace_back();
  D.Name.assign(Name.Start, Name.Stop);
  D.Rejected = Rejected;
  D.Text = Place->Text;
  D.NameSpan = Place->Span;
  D.Key = reinterpret_cast<uintptr_t>(Identifier);
  if (IsExpansion(Name.Document)) D.Flags |= dfMacro;
  // D holds offsets in the author's file, B pointers into the document being read. The two differ
  // inside an expansion, and the later calls need the pointers to cut out the text.
  B.Document = Name.Document;
  B.NameStop = Name.Stop;
  B.Start = Name.Start;
  // Where the declaration began, before its name. A function has its own pair, which the
  // declarations of its parameters and locals do not disturb here.
  const TDocumentInfo* StartDocument = FPendingDocument;
  const char* StartAt = FPendingAt;
  switch (Identifier->IdentifierType) {
    case itType:
      D.Kind = dkType;
      break;
    case itFunction:
      D.Kind = dkFunction;
      StartDocument = FFunctionDocument;
      StartAt = FFunctionAt;
      break;
    default:
      D.Kind = dkGlobal;
      // A variable met while a function is being read belongs to that function; CloseProgram
      // groups by this number.
      if (const uint32_t Function = BuildingFunction(); Function != NoDeclaration) D.Function = Function;
      break;
  }
  // The remembered start counts only if it lies in the name's document and not after the name.
  // Otherwise the declaration starts at its name.
  if (StartDocument == Name.Document && StartAt && StartAt <= Name.Start) B.Start = StartAt;
  const std::optional<uint32_t> Start = OffsetIn(D.Text, B.Document, B.Start);
  // Start and name may map to different files or in reverse order when a macro put them together;
  // the span then begins at the name, so it stays well formed.
  D.Whole = {Start && *Start <= D.NameSpan.Start ? *Start : D.NameSpan.Start, D.NameSpan.Stop};
  FBuildKeys.emplace(D.Key, uint32_t(FDeclarations.size() - 1));
}

void TIndex::EndDeclarationInProgram(const TIdentifier* Identifier) {
  const uint32_t Own = uint32_t(FDeclarations.size() - 1);
  TIndexedDeclaration& D = FDeclarations[Own];
  TBuilt& B = FBuilt[Own];
  // The end can be measured only while the current token is still in the declaration's document.
  // When reading has moved to another one, the name's end stands in.
  const char* Stop = CurrentToken.Document == B.Document ? EndBeforeIn(B.Start) : B.NameStop;
  if (Stop < B.NameStop) Stop = B.NameStop;
  if (const std::optional<uint32_t> End = OffsetIn(D.Text, B.Document, Stop); End && *End >= D.NameSpan.Stop)
    D.Whole.Stop = *End;
  // Just the type's record is kept here. CloseProgram turns it into a declaration number, once all
  // types are known.
  B.Type = reinterpret_cast<uintptr_t>(TakeRecord(D, Identifier));
  if (Identifier->IdentifierType == itType) {
    D.Written = OneLine(B.Start, Stop);
    return;
  }
  if (D.Kind == dkConstant || D.Kind == dkGlobal) {
    // The value is what follows the first "=" after the name: "integer x = 5" gives the value "5".
    // Without one, P stops at Stop and the value is empty.
    const char* P = B.NameStop;
    while (P < Stop && *P != '=') ++P;
    if (P < Stop) ++P;
    while (P < Stop && IsBlank(*P)) ++P;
    D.Value = OneLine(P, Stop);
    D.Written = OneLine(B.Start, Stop);
  }
}

// Completes a function once its header has been read. Kind, return type and parameter count are
// set in any case; the texts and spans need the current token to be in the function's own
// document.
void TIndex::EndHeaderInProgram(const TFunction* Function) {
  const uint32_t Own = Building(Function);
  if (Own == NoDeclaration) return;
  TIndexedDeclaration& D = FDeclarations[Own];
  TBuilt& B = FBuilt[Own];
  D.Kind = Function->Native ? dkNative : dkFunction;
  D.Constant = Function->Constant;
  // What was added since the function is its parameters: with the function at 10 and 13
  // declarations in all, 13 - 10 - 1 = 2. This holds only before any local is added, and
  // CloseProgram counts anew.
  D.Parameters = uint32_t(FDeclarations.size()) - Own - 1;
  if (Function->Header.Returns && Function->Header.Returns->Name) D.Type = Function->Header.Returns->Name;
  B.Type = reinterpret_cast<uintptr_t>(Function->Header.Returns);
  if (CurrentToken.Document != B.Document) return;
  const char* Stop = EndBeforeIn(B.Start);
  if (Stop < B.NameStop) Stop = B.NameStop;
  D.Written = OneLine(B.Start, Stop);
  if (const std::optional<uint32_t> End = OffsetIn(D.Text, B.Document, Stop); End && *End >= D.NameSpan.Stop)
    D.Whole.Stop = *End;
  if (Function->Native) return;
  // The body starts after the header's line break, or at the current token if that is not a line
  // break. It stays empty, with start equal to stop, until EndBodyInProgram moves its stop.
  const char* Body = CurrentToken.Token == ttLine ? CurrentToken.Stop : CurrentToken.Start;
  if (const std::optional<uint32_t> At = OffsetIn(D.Text, B.Document, Body); At && *At >= D.Whole.Stop)
    D.Body.Start = D.Body.Stop = *At;
}

void TIndex::EndBodyInProgram() {
  const uint32_t Own = BuildingFunction();
  if (Own == NoDeclaration) return;
  TIndexedDeclaration& D = FDeclarations[Own];
  // Zero means that no body was opened, as for a native. A real body cannot start there, since its
  // header comes first.
  if (!D.Body.Start) return;
  const std::optional<uint32_t> At = OffsetIn(D.Text, CurrentToken.Document, CurrentToken.Start);
  if (At && *At >= D.Body.Start) D.Body.Stop = *At;
}

void TIndex::EndFunctionInProgram() {
  const uint32_t Own = BuildingFunction();
  if (Own == NoDeclaration) return;
  TIndexedDeclaration& D = FDeclarations[Own];
  const TBuilt& B = FBuilt[Own];
  if (CurrentToken.Document != B.Document) return;
  const std::optional<uint32_t> End = OffsetIn(D.Text, B.Document, EndBeforeIn(B.Start));
  // The span may only grow: an end that maps before the header's end, as a macro's text can, is
  // ignored.
  if (End && *End >= D.Whole.Stop) D.Whole.Stop = *End;
}

// Turns what was built into the index that is queried: merges copies, orders and renumbers
// declarations, then resolves records, members and uses to the new ids. The steps depend on this
// order, as building numbers lose their meaning once FDeclarations is replaced.
void TIndex::CloseProgram() {
  const uint32_t Count = uint32_t(FDeclarations.size());
  // One declaration for each name written: the first that was not refused.
  std::vector<uint32_t> Canonical(Count);
  // The name is part of the key because one place in a macro can yield several names. The function
  // is too, so that equal places in different functions stay apart. The views point into
  // FDeclarations, which must not grow during this loop.
  std::map<std::tuple<uint32_t, uint32_t, uint32_t, std::string_view, uint32_t>, uint32_t> Written;
  for (uint32_t I = 0; I < Count; ++I) {
    TIndexedDeclaration& D = FDeclarations[I];
    // A function is added before its parameters, so its entry is already settled. Mapping it first
    // lets the parameters of a second copy match those of the first.
    if (D.Function != NoDeclaration) D.Function = Canonical[D.Function];
    Canonical[I] = I;
    if (D.Has(dfImplicit)) continue;
    auto [Slot, First] =
        Written.try_emplace({D.Text, D.NameSpan.Start, D.NameSpan.Stop, std::string_view(D.Name), D.Function}, I);
    if (First) continue;
    if (FDeclarations[Slot->second].Rejected && !D.Rejected) {
      // The accepted one stands for both.
      Canonical[Slot->second] = I;
      // Earlier copies that pointed to the refused one are moved along, so Canonical leads to a
      // kept declaration in one step. If 3 was refused and 7 is accepted, everything at 3 now goes
      // to 7.
      for (uint32_t J = 0; J < I; ++J)
        if (Canonical[J] == Slot->second) Canonical[J] = I;
      Slot->second = I;
    } else {
      Canonical[I] = Slot->second;
    }
  }

  // Each file's declarations by the place of their names, each function's
  // parameters and locals right after it.
  std::vector<uint32_t> Kept;
  for (uint32_t I = 0; I < Count; ++I)
    if (Canonical[I] == I) Kept.push_back(I);
  // The declaration whose place decides the sorting: the function for its parameters and locals,
  // otherwise the declaration itself.
  auto Head = [&](uint32_t I) {
    const uint32_t F = FDeclarations[I].Function;
    return F != NoDeclaration && Canonical[F] == F ? F : I;
  };
  std::stable_sort(Kept.begin(), Kept.end(), [&](uint32_t A, uint32_t B) {
    const uint32_t HA = Head(A), HB = Head(B);
    const TIndexedDeclaration &DA = FDeclarations[HA], &DB = FDeclarations[HB];
    // The head's number keeps two functions written at one place from mixing their locals; the own
    // number then keeps the order of building within a group.
    return std::tie(DA.Text, DA.NameSpan.Start, HA, A) < std::tie(DB.Text, DB.NameSpan.Start, HB, B);
  });
  std::vector<uint32_t> NewId(Count, NoDeclaration);
  for (uint32_t I = 0; I < Kept.size(); ++I) NewId[Kept[I]] = FFirstDeclaration + I;
  // From building number to final id, by way of the kept copy. It relies on each Canonical entry
  // naming a kept declaration, as only those have a new id.
  auto Renumber = [&](uint32_t Old) { return Old == NoDeclaration ? NoDeclaration : NewId[Canonical[Old]]; };

  // The type records, for TypeOf, resolved before the records are renumbered.
  std::vector<uint32_t> TypeOf(Count, NoDeclaration);
  for (uint32_t I = 0; I < Count; ++I)
    if (FBuilt[I].Type) TypeOf[I] = Building(reinterpret_cast<const void*>(FBuilt[I].Type));

  std::vector<TIndexedDeclaration> Ordered;
  std::vector<uint32_t> GroupText;  // the text of its function's name, or of its own
  Ordered.reserve(Kept.size());
  GroupText.reserve(Kept.size());
  for (uint32_t Old : Kept) {
    GroupText.push_back(FDeclarations[Head(Old)].Text);
    TIndexedDeclaration D = std::move(FDeclarations[Old]);
    D.Function = Renumber(D.Function);
    D.Container = Renumber(D.Container);
    // A declaration written where its block's name is ("module Counted" read
    // as a global in a globals block) is one with the block: it has no block.
    if (D.Container == NewId[Old]) D.Container = NoDeclaration;
    // A number set during building wins over the one found through the type's record.
    D.TypeOf = D.TypeOf != NoDeclaration ? Renumber(D.TypeOf) : Renumber(TypeOf[Old]);
    Ordered.push_back(std::move(D));
  }
  // A function's parameters are those right after it that are its own.
  for (uint32_t I = 0; I < Ordered.size(); ++I) {
    TIndexedDeclaration& D = Ordered[I];
    if (D.Kind != dkFunction && D.Kind != dkNative && D.Kind != dkMethod) continue;
    // Counted again, since the header's count may include parameters that were merged into another
    // copy. The sorting put them directly behind their function.
    uint32_t Parameters = 0;
    const uint32_t Id = FFirstDeclaration + I;
    while (I + 1 + Parameters < Ordered.size() && Ordered[I + 1 + Parameters].Function == Id &&
           Ordered[I + 1 + Parameters].Kind == dkParameter)
      ++Parameters;
    D.Parameters = Parameters;
  }

  // The keys: each record, that of every copy, and the aliases.
  std::unordered_map<uintptr_t, uintptr_t> CanonicalKey;
  // Dropped declarations were not moved out above, so their keys can still be read here.
  for (uint32_t I = 0; I < Count; ++I)
    if (Canonical[I] != I) CanonicalKey[FDeclarations[I].Key] = Ordered[NewId[Canonical[I]] - FFirstDeclaration].Key;
  for (const auto& [Record, Other] : FAliases) {
    const uint32_t Target = Building(reinterpret_cast<const void*>(Other));
    if (Target != NoDeclaration) CanonicalKey[Record] = Ordered[Renumber(Target) - FFirstDeclaration].Key;
  }
  FDeclarations = std::move(Ordered);
  GrowKeys(FDeclarations.size() + CanonicalKey.size());
  for (uint32_t I = 0; I < FDeclarations.size(); ++I) AddKey(FDeclarations[I].Key, FFirstDeclaration + I);
  // Must follow the loop above: Find answers with the id that the kept declaration's key was just
  // given.
  for (const auto& [Record, Key] : CanonicalKey) AddKey(Record, Find(Key));

  for (auto& [Struct, Members] : FBuildMembers) {
    const uint32_t Id = Renumber(Building(reinterpret_cast<const void*>(Struct)));
    if (Id == NoDeclaration) continue;
    // Several records of one struct may end at the same id. Their lists are joined, with each
    // member entered once and in the order first met.
    std::vector<uint32_t>& Own = FMembers[Id];
    for (uint32_t Member : Members)
      if (const uint32_t M = Renumber(Member); M != NoDeclaration && std::find(Own.begin(), Own.end(), M) == Own.end())
        Own.push_back(M);
  }

  // The texts: their declarations (a function's parameters and locals in
  // the text of its name), and their uses in order, once each.
  uint32_t Next = 0;
  for (uint32_t Number = 0; Number < FTexts.size(); ++Number) {
    TIndexedText& Text = FTexts[Number];
    if (!Text.VJass) continue;
    const uint32_t Own = FFirstText + Number;
    // Declarations are sorted by text, so one pass cuts them into ranges. With groups in texts 0,
    // 0, 2, text 0 gets two, text 1 an empty range and text 2 the last one.
    Text.FirstDeclaration = FFirstDeclaration + Next;
    while (Next < FDeclarations.size() && GroupText[Next] == Own) ++Next;
    Text.EndDeclaration = FFirstDeclaration + Next;
  }
  for (uint32_t I = 0; I < FDeclarations.size(); ++I) {
    const TIndexedDeclaration& D = FDeclarations[I];
    // Here a declaration goes to the text of its own name, not of its function's, so a lookup by
    // position finds it where it was written.
    if (!D.Has(dfImplicit) && D.Kind != dkFile) FTexts[D.Text - FFirstText].ByPosition.push_back(FFirstDeclaration + I);
  }
  for (uint32_t Number = 0; Number < FTexts.size(); ++Number) {
    TIndexedText& Text = FTexts[Number];
    if (!Text.VJass) continue;
    std::stable_sort(Text.ByPosition.begin(), Text.ByPosition.end(), [&](uint32_t A, uint32_t B) {
      return Declaration(A).NameSpan.Start < Declaration(B).NameSpan.Start;
    });
    // Redirecting comes before the removal of repeats below, which would otherwise take uses of
    // two copies for different ones.
    for (TIndexedUse& Use : Text.Uses)
      if (auto Found = CanonicalKey.find(Use.Key); Found != CanonicalKey.end()) Use.Key = Found->second;
    // Brings equal spans together; the removal of repeats looks back only as far as the span stays
    // the same.
    std::stable_sort(Text.Uses.begin(), Text.Uses.end(), [](const TIndexedUse& A, const TIndexedUse& B) {
      return std::tie(A.Span.Start, A.Span.Stop) < std::tie(B.Span.Start, B.Span.Stop);
    });
    // A module's code is checked once in each struct that implements it, a
    // static if's condition may be asked more than once.
    std::vector<TIndexedUse> Once;
    Once.reserve(Text.Uses.size());
    for (const TIndexedUse& Use : Text.Uses) {
      bool Seen = false;
      // Uses at one place with different keys are all kept, as macro text can name something else
      // in each expansion.
      for (auto It = Once.rbegin(); It != Once.rend() && It->Span == Use.Span; ++It) Seen = Seen || It->Key == Use.Key;
      if (!Seen) Once.push_back(Use);
    }
    Text.Uses = std::move(Once);
    // InMacro searches these by their start.
    std::sort(Text.Macros.begin(), Text.Macros.end(),
              [](const TSpan& A, const TSpan& B) { return A.Start < B.Start; });
  }

  FProgram = false;
  FRoot = nullptr;
  // What only the building needed goes with its memory.
  FBuilt = {};
  FTextOf = {};
  FBuildKeys = {};
  FAliases = {};
  FBuildMembers = {};
  FPendingDocument = FFunctionDocument = nullptr;
  FPendingAt = FFunctionAt = nullptr;
}

// ---- Questions -----------------------------------------------------------------

const std::vector<uint32_t>& TIndex::MembersOf(uint32_t Id) const {
  // An empty list with static life, so the returned reference stays valid when there are no
  // members.
  static const std::vector<uint32_t> None;
  // Smaller ids belong to the index this one is built upon.
  if (Id < FFirstDeclaration) return FBase ? FBase->MembersOf(Id) : None;
  auto Found = FMembers.find(Id);
  return Found == FMembers.end() ? None : Found->second;
}

bool TIndex::InMacro(uint32_t Number, TSpan Span) const {
  const std::vector<TSpan>& Macros = Text(Number).Macros;
  // Looks at the last macro that starts at or before the span, and tests the span's start alone.
  // For a macro at [100, 200), a start of 100 or 199 is inside and 200 is not.
  auto After = std::upper_bound(Macros.begin(), Macros.end(), Span.Start,
                                [](uint32_t O, const TSpan& M) { return O < M.Start; });
  return After != Macros.begin() && Span.Start < std::prev(After)->Stop;
}

uint32_t TIndex::TextNamed(const std::string& Name) const {
  for (uint32_t Number = 0; Number < FTexts.size(); ++Number)
    if (FTexts[Number].VJass && FTexts[Number].Name == Name) return FFirstText + Number;
  // Own texts come first, so a name that both indexes have gives this one's.
  return FBase ? FBase->TextNamed(Name) : NoText;
}

uint32_t TIndex::ProgramDeclarationAt(const TIndexedText& T, uint32_t At) const {
  // The last declaration whose name starts at or before At, and touches it.
  auto After = std::upper_bound(T.ByPosition.begin(), T.ByPosition.end(), At,
                                [this](uint32_t O, uint32_t Id) { return O < Declaration(Id).NameSpan.Start; });
  // Goes back over names that share a start, until one touches At or one ends before it. With
  // names at [5, 8) and [20, 24), At 22 finds the second, while At 12 meets the first, which ends
  // at 8, and gives up.
  while (After != T.ByPosition.begin()) {
    --After;
    const TSpan& Span = Declaration(*After).NameSpan;
    if (Span.Touches(At)) return *After;
    if (Span.Stop < At) break;
  }
  return NoDeclaration;
}

uint32_t TIndex::ProgramFunctionAt(const TIndexedText& T, uint32_t At) const {
  uint32_t Found = NoDeclaration;
  for (uint32_t Id = T.FirstDeclaration; Id < T.EndDeclaration; ++Id) {
    const TIndexedDeclaration& D = Declaration(Id);
    // Natives and functions whose body was not measured have an empty body and can hold no
    // position.
    if ((D.Kind != dkFunction && D.Kind != dkMethod) || D.Body.Stop <= D.Body.Start) continue;
    // The innermost: a body holds no other, but a macro's text may stand in one.
    if (At > D.Body.Start && At <= D.Body.Stop &&
        (Found == NoDeclaration || Declaration(Found).Body.Start < D.Body.Start))
      Found = Id;
  }
  return Found;
}

// Collects the names usable at a position, from the nearest to the farthest: locals, struct
// members, scope names, globals. The order matters, because the first declaration of a name hides
// those added later.
std::vector<uint32_t> TIndex::VisibleInProgram(uint32_t Number, uint32_t At) const {
  std::vector<uint32_t> Visible;
  std::unordered_set<std::string_view> Hiding;
  auto Add = [&](uint32_t Id) {
    const TIndexedDeclaration& D = Declaration(Id);
    // The refused test comes first, so a refused declaration does not take the name away from an
    // accepted one.
    if (D.Rejected || !Hiding.insert(D.Name).second) return;
    Visible.push_back(Id);
  };
  const uint32_t Function = FunctionAt(Number, At);
  // The function's parameters and locals declared before At.
  if (Function != NoDeclaration) {
    const TIndexedText& T = Text(Number);
    // Relies on the order from CloseProgram, which puts a function's parameters and locals right
    // behind it. A name from a macro passes whatever its offset, since that offset lies in the
    // macro's text.
    for (uint32_t Id = Function + 1; Id < T.EndDeclaration && Declaration(Id).Function == Function; ++Id)
      if (Declaration(Id).NameSpan.Start < At || Declaration(Id).Has(dfMacro)) Add(Id);
  }
  // Where At stands: the function's container, else the innermost block around it.
  uint32_t Container = Function != NoDeclaration ? Declaration(Function).Container : NoDeclaration;
  if (Function == NoDeclaration) {
    const TIndexedText& T = Text(Number);
    for (uint32_t Id = T.FirstDeclaration; Id < T.EndDeclaration; ++Id) {
      const TIndexedDeclaration& D = Declaration(Id);
      // Compares kinds by range, so it depends on the order of TDeclarationKind. Among the blocks
      // around At, the one that starts last is the innermost.
      if (D.Kind < dkLibrary || D.Kind > dkModule || At <= D.Whole.Start || At > D.Whole.Stop) continue;
      if (Container == NoDeclaration || Declaration(Container).Whole.Start <= D.Whole.Start) Container = Id;
    }
  }
  // A method sees its struct's members by their names, and those of the structs it extends.
  std::vector<uint32_t> Seen;  // structs that extend each other, as one may while editing
  // Climbs from a struct to the one it extends, nearest first, so a struct's own member hides an
  // inherited one. If A extends B and B extends A, the climb ends on meeting A again.
  for (uint32_t Struct = Container; Struct != NoDeclaration;) {
    const TIndexedDeclaration& S = Declaration(Struct);
    if ((S.Kind != dkStruct && S.Kind != dkModule && S.Kind != dkInterface) ||
        std::find(Seen.begin(), Seen.end(), Struct) != Seen.end())
      break;
    Seen.push_back(Struct);
    for (uint32_t Member : MembersOf(Struct)) Add(Member);
    Container = S.Container;
    Struct = S.Kind == dkStruct && S.TypeOf != Struct ? S.TypeOf : NoDeclaration;
  }
  // The private and public names of the scopes around it, under their own names.
  for (uint32_t Scope = Container; Scope != NoDeclaration; Scope = Declaration(Scope).Container) {
    for (uint32_t Id = 0; Id < EndDeclaration(); ++Id) {
      const TIndexedDeclaration& D = Declaration(Id);
      if (D.Container == Scope && (D.Flags & (dfPrivate | dfPublic)) && IsGlobalKind(D.Kind)) Add(Id);
    }
  }
  // The globals; functions placed before the function At is in.
  const uint64_t Before = Function != NoDeclaration ? Declaration(Function).Order : UINT64_MAX;
  for (uint32_t Id = 0; Id < EndDeclaration(); ++Id) {
    const TIndexedDeclaration& D = Declaration(Id);
    if (!IsGlobalKind(D.Kind) || (D.Flags & (dfPrivate | dfPublic))) continue;
    // What stands inside a struct, interface or module is reached through the members above, not
    // as a global.
    if (D.Container != NoDeclaration && Declaration(D.Container).Kind >= dkStruct &&
        Declaration(D.Container).Kind <= dkModule)
      continue;
    // The placement rule covers functions of vJass texts only; those of other texts pass. The
    // function itself is let through, so it can be named in its own body.
    if ((D.Kind == dkFunction || D.Kind == dkNative) && Text(D.Text).VJass && D.Order >= Before && Id != Function)
      continue;
    Add(Id);
  }
  return Visible;
}

}  // namespace torvane
