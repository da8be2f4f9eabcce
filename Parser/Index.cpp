#include "Index.h"

#include <algorithm>
#include <cstring>
#include <unordered_set>

namespace torvane {

TORVANE_CHECK_LOCAL TIndex* CurrentIndex = nullptr;

const char* const DeclarationKindNames[] = {
    "type",      "native", "function", "global",    "constant", "parameter",
    "local",     "library", "scope",   "struct",    "interface", "module",
    "member",    "method", "function interface", "textmacro", "file", "keyword"};

namespace {

uint32_t KeySlot(uintptr_t Key, size_t Mask) {
  return uint32_t(((uint64_t(Key) >> 3) * 0x9E3779B97F4A7C15ull >> 32) & Mask);
}

bool IsBlank(char C) { return C == ' ' || C == '\t'; }

bool IsGlobal(TDeclarationKind Kind) { return Kind != dkParameter && Kind != dkLocal; }

}  // namespace

TIndex::TIndex(const TIndex* Base)
    : FBase(Base),
      FFirstText(Base ? Base->EndText() : 0),
      FFirstDeclaration(Base ? Base->EndDeclaration() : 0) {}

const TIndexedText& TIndex::Text(uint32_t Number) const {
  if (Number < FFirstText) return FBase->Text(Number);
  return FTexts.at(Number - FFirstText);
}

const TIndexedDeclaration& TIndex::Declaration(uint32_t Id) const {
  if (Id < FFirstDeclaration) return FBase->Declaration(Id);
  return FDeclarations.at(Id - FFirstDeclaration);
}

// ---- Building ----------------------------------------------------------------

uint32_t TIndex::Offset(const char* Position) const {
  return uint32_t(Position - FRoot->Input);
}

void TIndex::Reserve(size_t Declarations, size_t Uses) {
  FDeclarations.reserve(FDeclarations.size() + Declarations);
  FUsesWanted = Uses;
}

namespace {

// A vector with more than an eighth of its room unused is moved to one that
// fits; less is not worth the copy.
template <typename T>
void Fit(std::vector<T>& Items) {
  if (Items.capacity() - Items.size() > Items.capacity() / 8) Items.shrink_to_fit();
}

}  // namespace

void TIndex::ShrinkToFit() {
  Fit(FDeclarations);
  for (TIndexedText& Text : FTexts) {
    Fit(Text.Uses);
    Fit(Text.ByPosition);
  }
  FSpareUses = {};
}

void TIndex::Clear() {
  for (TIndexedText& Text : FTexts) FSpareUses.push_back(std::move(Text.Uses));
  FTexts.clear();
  FDeclarations.clear();
  std::fill(FKeys.begin(), FKeys.end(), std::pair<uintptr_t, uint32_t>(0, 0));
  FKeyCount = 0;
  FMembers.clear();
}

void TIndex::OpenText(const TDocumentInfo* Root) {
  FRoot = Root;
  FTexts.emplace_back();
  if (!FSpareUses.empty()) {
    FTexts.back().Uses = std::move(FSpareUses.back());
    FTexts.back().Uses.clear();
    FSpareUses.pop_back();
  }
  FTexts.back().Uses.reserve(FUsesWanted);
  FUsesWanted = 0;
  FTexts.back().FirstDeclaration = FTexts.back().EndDeclaration = EndDeclaration();
  FFunction = NoDeclaration;
}

void TIndex::CloseText() {
  TIndexedText& Text = FTexts.back();
  Text.EndDeclaration = EndDeclaration();
  auto ByStart = [](const TIndexedUse& A, const TIndexedUse& B) { return A.Span.Start < B.Span.Start; };
  if (!std::is_sorted(Text.Uses.begin(), Text.Uses.end(), ByStart))
    std::stable_sort(Text.Uses.begin(), Text.Uses.end(), ByStart);
  AddKeys(Text.FirstDeclaration - FFirstDeclaration, Text.EndDeclaration - FFirstDeclaration);
  FRoot = nullptr;
}

void TIndex::GrowKeys(size_t More) {
  size_t Wanted = 16;
  while (Wanted / 2 < FKeyCount + More) Wanted *= 2;
  if (Wanted <= FKeys.size()) return;
  std::vector<std::pair<uintptr_t, uint32_t>> Old(Wanted, {0, 0});
  Old.swap(FKeys);
  for (const auto& Entry : Old) {
    if (!Entry.first) continue;
    size_t I = KeySlot(Entry.first, FKeys.size() - 1);
    while (FKeys[I].first) I = (I + 1) & (FKeys.size() - 1);
    FKeys[I] = Entry;
  }
}

void TIndex::AddKey(uintptr_t Key, uint32_t Id) {
  size_t I = KeySlot(Key, FKeys.size() - 1);
  while (FKeys[I].first) I = (I + 1) & (FKeys.size() - 1);
  FKeys[I] = {Key, Id};
  ++FKeyCount;
}

void TIndex::AddKeys(uint32_t From, uint32_t To) {
  GrowKeys(To - From);
  for (uint32_t Own = From; Own < To; ++Own) AddKey(FDeclarations[Own].Key, FFirstDeclaration + Own);
}

void TIndex::StartDeclaration() {
  if (CurrentToken.Document == FRoot) {
    FPendingStart = Offset(CurrentToken.Start);
  } else if (FProgram) {
    FPendingDocument = CurrentToken.Document;
    FPendingAt = CurrentToken.Start;
  }
}

void TIndex::StartFunction() {
  FFunction = NoDeclaration;
  if (CurrentToken.Document == FRoot) {
    FFunctionStart = Offset(CurrentToken.Start);
  } else if (FProgram) {
    FFunctionDocument = CurrentToken.Document;
    FFunctionAt = CurrentToken.Start;
  }
}

void TIndex::Declared(const TIdentifier* Identifier, const TTokenInfo& Name, bool Rejected) {
  if (Name.Document != FRoot) {
    if (FProgram) DeclaredInProgram(Identifier, Name, Rejected);
    return;
  }
  TIndexedDeclaration& D = FDeclarations.emplace_back();
  D.Name.assign(Name.Start, Name.Stop);
  D.Rejected = Rejected;
  D.Text = EndText() - 1;
  D.NameSpan = {Offset(Name.Start), Offset(Name.Stop)};
  D.Key = reinterpret_cast<uintptr_t>(Identifier);
  switch (Identifier->IdentifierType) {
    case itType:
      D.Kind = dkType;
      D.Whole.Start = FPendingStart;
      break;
    case itFunction:
      D.Kind = dkFunction;
      D.Whole.Start = FFunctionStart;
      FFunction = EndDeclaration() - 1;
      break;
    default:
      D.Kind = dkGlobal;
      D.Whole.Start = FPendingStart;
      D.Function = FFunction;
      break;
  }
  if (D.Whole.Start > D.NameSpan.Start) D.Whole.Start = D.NameSpan.Start;
  D.Whole.Stop = D.NameSpan.Stop;
}

uint32_t TIndex::Last(const TIdentifier* Identifier) const {
  if (FDeclarations.empty() || FDeclarations.back().Key != reinterpret_cast<uintptr_t>(Identifier))
    return NoDeclaration;
  return EndDeclaration() - 1;
}

const char* TIndex::EndBeforeIn(const char* Start) const {
  const char* Text = CurrentToken.Document->Input;
  const char* Stop;
  const char* LineStart;
  if (CurrentToken.Token == ttLine) {
    Stop = CurrentToken.Stop;
    LineStart = CurrentToken.Start;
  } else {
    Stop = CurrentToken.Start;
    LineStart = CurrentToken.LineStart;
  }
  if (Start < Text || Stop < Start) return Start;
  const char* From = std::max(Start, std::min(LineStart, Stop));
  // A comment starts at "//" outside a string or a raw id.
  const bool Slash = Stop > From && std::memchr(From, '/', size_t(Stop - From));
  for (const char* P = From; Slash && P < Stop; ++P) {
    if (*P == '"' || *P == '\'') {
      const char Quote = *P;
      for (++P; P < Stop && *P != Quote; ++P)
        if (*P == '\\' && Quote == '"' && P + 1 < Stop) ++P;
    } else if (*P == '/' && P + 1 < Stop && P[1] == '/') {
      Stop = P;
      break;
    }
  }
  while (Stop > Start && IsBlank(Stop[-1])) --Stop;
  return Stop;
}

// The end of the last token before the current one, from Start on: blanks
// and a comment before a line break are not part of it.
uint32_t TIndex::EndBefore(uint32_t Start) const {
  if (CurrentToken.Document != FRoot) return Start;
  return std::max(Start, Offset(EndBeforeIn(FRoot->Input + Start)));
}

const TType* TakeRecord(TIndexedDeclaration& D, const TIdentifier* Identifier) {
  if (Identifier->IdentifierType == itType) {
    const TType* Extends = static_cast<const TType*>(Identifier)->Extends;
    if (Extends && Extends->Name) D.Type = Extends->Name;
    return Extends;
  }
  const auto* Variable = static_cast<const TVariable*>(Identifier);
  if (Variable->Has(vfParameter))
    D.Kind = dkParameter;
  else if (Variable->Has(vfLocal))
    D.Kind = dkLocal;
  else if (Variable->Has(vfConstant))
    D.Kind = dkConstant;
  D.Array = Variable->Has(vfArray);
  if (Variable->VariableType && Variable->VariableType->Name) D.Type = Variable->VariableType->Name;
  return Variable->VariableType;
}

void TIndex::EndDeclaration(const TIdentifier* Identifier) {
  const uint32_t Id = Last(Identifier);
  if (Id == NoDeclaration) return;
  if (FProgram) return EndDeclarationInProgram(Identifier);
  TIndexedDeclaration& D = FDeclarations[Id - FFirstDeclaration];
  D.Whole.Stop = std::max(D.NameSpan.Stop, EndBefore(D.Whole.Start));
  TakeRecord(D, Identifier);
  if (Identifier->IdentifierType == itType) return;
  if (D.Kind == dkConstant || D.Kind == dkGlobal) {
    // The initialiser follows the first "=": neither a type nor a name holds one.
    const char* Text = FRoot->Input;
    const char* Stop = Text + D.Whole.Stop;
    const char* P = Text + D.NameSpan.Stop;
    while (P < Stop && *P != '=') ++P;
    if (P < Stop) ++P;
    while (P < Stop && IsBlank(*P)) ++P;
    D.Value.assign(P, Stop);
  }
}

void TIndex::EndHeader(const TFunction* Function) {
  if (FProgram) return EndHeaderInProgram(Function);
  if (FFunction == NoDeclaration) return;
  TIndexedDeclaration& D = FDeclarations[FFunction - FFirstDeclaration];
  if (D.Key != reinterpret_cast<uintptr_t>(Function)) return;
  D.Kind = Function->Native ? dkNative : dkFunction;
  D.Constant = Function->Constant;
  D.Parameters = EndDeclaration() - FFunction - 1;
  if (Function->Header.Returns && Function->Header.Returns->Name)
    D.Type = Function->Header.Returns->Name;
  D.Whole.Stop = std::max(D.NameSpan.Stop, EndBefore(D.Whole.Start));
  if (!Function->Native && CurrentToken.Document == FRoot)
    D.Body.Start = D.Body.Stop =
        Offset(CurrentToken.Token == ttLine ? CurrentToken.Stop : CurrentToken.Start);
}

void TIndex::EndBody() {
  if (FProgram) return EndBodyInProgram();
  if (FFunction == NoDeclaration || CurrentToken.Document != FRoot) return;
  TIndexedDeclaration& D = FDeclarations[FFunction - FFirstDeclaration];
  D.Body.Stop = std::max(D.Body.Start, Offset(CurrentToken.Start));
}

void TIndex::EndFunction() {
  if (FProgram) return EndFunctionInProgram();
  if (FFunction != NoDeclaration) {
    TIndexedDeclaration& D = FDeclarations[FFunction - FFirstDeclaration];
    D.Whole.Stop = std::max(D.Whole.Stop, EndBefore(D.Whole.Start));
  }
  FFunction = NoDeclaration;
}

void TIndex::Used(const TTokenInfo& Token, const TIdentifier* Found) {
  if (Token.Document != FRoot) {
    if (FProgram) AddUse(Token.Document, Token.Start, Token.Stop, Found);
    return;
  }
  FTexts.back().Uses.push_back(
      {{Offset(Token.Start), Offset(Token.Stop)}, reinterpret_cast<uintptr_t>(Found)});
}

void TIndex::SpliceBody(const TIndex& Old, uint32_t Function, const TIndex& Body, int64_t Delta) {
  const TIndexedDeclaration& F = Old.Declaration(Function);
  const uint32_t Own = Old.FFirstText;
  const TIndexedText& OldText = Old.FTexts.at(0);
  auto Move = [Delta](TSpan& Span) {
    Span.Start = uint32_t(int64_t(Span.Start) + Delta);
    Span.Stop = uint32_t(int64_t(Span.Stop) + Delta);
  };
  // Old's declarations up to the function's parameters, the body's locals,
  // then Old's after the function's old locals.
  const uint32_t Locals = Function + 1 + F.Parameters - FFirstDeclaration;
  uint32_t After = Locals;
  while (After < Old.FDeclarations.size() && Old.FDeclarations[After].Function == Function) ++After;
  FDeclarations.assign(Old.FDeclarations.begin(), Old.FDeclarations.begin() + Locals);
  TIndexedDeclaration& Spliced = FDeclarations[Function - FFirstDeclaration];
  Spliced.Whole.Stop = uint32_t(int64_t(Spliced.Whole.Stop) + Delta);
  Spliced.Body.Stop = uint32_t(int64_t(Spliced.Body.Stop) + Delta);
  for (TIndexedDeclaration D : Body.FDeclarations) {
    D.Text = Own;
    D.Function = Function;
    FDeclarations.push_back(std::move(D));
  }
  const int64_t Shift = int64_t(Body.FDeclarations.size()) - int64_t(After - Locals);
  for (uint32_t I = After; I < Old.FDeclarations.size(); ++I) {
    TIndexedDeclaration D = Old.FDeclarations[I];
    Move(D.NameSpan);
    Move(D.Whole);
    if (D.Body.Stop > D.Body.Start || D.Body.Start) Move(D.Body);
    if (D.Function != NoDeclaration) D.Function = uint32_t(int64_t(D.Function) + Shift);
    FDeclarations.push_back(std::move(D));
  }

  TIndexedText& Text = FTexts.emplace_back();
  Text.FirstDeclaration = FFirstDeclaration;
  Text.EndDeclaration = EndDeclaration();
  const std::vector<TIndexedUse>& BodyUses = Body.FTexts.at(0).Uses;
  Text.Uses.reserve(OldText.Uses.size() + BodyUses.size());
  auto Use = OldText.Uses.begin();
  for (; Use != OldText.Uses.end() && Use->Span.Start <= F.Body.Start; ++Use) Text.Uses.push_back(*Use);
  Text.Uses.insert(Text.Uses.end(), BodyUses.begin(), BodyUses.end());
  while (Use != OldText.Uses.end() && Use->Span.Start < F.Body.Stop) ++Use;
  for (; Use != OldText.Uses.end(); ++Use) {
    Text.Uses.push_back(*Use);
    Move(Text.Uses.back().Span);
  }
  AddKeys(0, uint32_t(FDeclarations.size()));
}

// ---- Questions -----------------------------------------------------------------

uint32_t TIndex::Find(uintptr_t Key) const {
  if (FKeyCount) {
    const size_t Mask = FKeys.size() - 1;
    for (size_t I = KeySlot(Key, Mask); FKeys[I].first; I = (I + 1) & Mask)
      if (FKeys[I].first == Key) return FKeys[I].second;
  }
  return FBase ? FBase->Find(Key) : NoDeclaration;
}

uint32_t TIndex::Resolve(const TIndexedUse& Use) const {
  return Use.Key ? Find(Use.Key) : NoDeclaration;
}

const TIndexedUse* TIndex::UseAt(uint32_t Number, uint32_t At) const {
  const std::vector<TIndexedUse>& Uses = Text(Number).Uses;
  auto After = std::upper_bound(Uses.begin(), Uses.end(), At,
                                [](uint32_t O, const TIndexedUse& U) { return O < U.Span.Start; });
  if (After == Uses.begin()) return nullptr;
  const TIndexedUse& Use = *std::prev(After);
  return Use.Span.Touches(At) ? &Use : nullptr;
}

uint32_t TIndex::DeclarationAt(uint32_t Number, uint32_t At) const {
  const TIndexedText& T = Text(Number);
  if (T.VJass) return ProgramDeclarationAt(T, At);
  uint32_t Low = T.FirstDeclaration, High = T.EndDeclaration;
  // The last declaration whose name starts at or before At.
  while (Low < High) {
    uint32_t Middle = Low + (High - Low) / 2;
    if (Declaration(Middle).NameSpan.Start <= At)
      Low = Middle + 1;
    else
      High = Middle;
  }
  if (Low == T.FirstDeclaration) return NoDeclaration;
  return Declaration(Low - 1).NameSpan.Touches(At) ? Low - 1 : NoDeclaration;
}

std::optional<TIndexedName> TIndex::NameAt(uint32_t Number, uint32_t At) const {
  const uint32_t Declared = DeclarationAt(Number, At);
  if (Declared != NoDeclaration) return TIndexedName{Declared, Declaration(Declared).NameSpan, true, nullptr};
  const TIndexedUse* Use = UseAt(Number, At);
  if (!Use) return std::nullopt;
  return TIndexedName{Resolve(*Use), Use->Span, false, Use};
}

uint32_t TIndex::TargetAt(uint32_t Number, uint32_t At) const {
  const std::optional<TIndexedName> Name = NameAt(Number, At);
  return Name ? Name->Target : NoDeclaration;
}

uint32_t TIndex::FunctionAt(uint32_t Number, uint32_t At) const {
  const TIndexedText& T = Text(Number);
  if (T.VJass) return ProgramFunctionAt(T, At);
  uint32_t Low = T.FirstDeclaration, High = T.EndDeclaration;
  while (Low < High) {
    uint32_t Middle = Low + (High - Low) / 2;
    if (Declaration(Middle).NameSpan.Start < At)
      Low = Middle + 1;
    else
      High = Middle;
  }
  if (Low == T.FirstDeclaration) return NoDeclaration;
  uint32_t Candidate = Low - 1;
  const TIndexedDeclaration& Before = Declaration(Candidate);
  if (Before.Function != NoDeclaration) Candidate = Before.Function;
  const TIndexedDeclaration& Function = Declaration(Candidate);
  if (Function.Kind != dkFunction || Function.Body.Stop <= Function.Body.Start) return NoDeclaration;
  return At > Function.Body.Start && At <= Function.Body.Stop ? Candidate : NoDeclaration;
}

std::vector<TTextSpan> TIndex::References(uint32_t Id, bool WithDeclaration) const {
  std::vector<TTextSpan> Found;
  const TIndexedDeclaration& Target = Declaration(Id);
  if (WithDeclaration) Found.push_back({Target.Text, Target.NameSpan});
  for (uint32_t Number = 0; Number < EndText(); ++Number)
    for (const TIndexedUse& Use : Text(Number).Uses)
      if (Use.Key == Target.Key) Found.push_back({Number, Use.Span});
  return Found;
}

std::vector<uint32_t> TIndex::ParametersOf(uint32_t Function) const {
  std::vector<uint32_t> Result;
  const uint32_t Count = Declaration(Function).Parameters;
  for (uint32_t I = 1; I <= Count; ++I) Result.push_back(Function + I);
  return Result;
}

std::vector<uint32_t> TIndex::VisibleAt(uint32_t Number, uint32_t At) const {
  if (Text(Number).VJass) return VisibleInProgram(Number, At);
  std::vector<uint32_t> Visible;
  std::unordered_set<std::string> Hiding;
  const uint32_t Function = FunctionAt(Number, At);
  if (Function != NoDeclaration) {
    const TIndexedText& T = Text(Number);
    for (uint32_t Id = Function + 1; Id < T.EndDeclaration; ++Id) {
      const TIndexedDeclaration& D = Declaration(Id);
      if (D.Function != Function || D.NameSpan.Start >= At) break;
      if (D.Rejected) continue;
      Visible.push_back(Id);
      Hiding.insert(D.Name);
    }
  }
  for (uint32_t Earlier = 0; Earlier <= Number; ++Earlier) {
    const TIndexedText& T = Text(Earlier);
    for (uint32_t Id = T.FirstDeclaration; Id < T.EndDeclaration; ++Id) {
      const TIndexedDeclaration& D = Declaration(Id);
      if (Earlier == Number && D.NameSpan.Start >= At) break;
      if (D.Rejected || !IsGlobal(D.Kind) || Hiding.count(D.Name)) continue;
      Visible.push_back(Id);
    }
  }
  return Visible;
}

}  // namespace torvane
