// What a vJass program adds to the index of names once its passes are done:
// the declarations its own records hold (libraries and scopes, structs,
// modules, text macros, the files), the uses of their names (requirements,
// "implement", "extends", initializers, macro runs, imports, "keyword"), and
// what each name the passes declared is in the program: its kind, its
// scope or struct, its modifiers and its place in the compiled program.
#include <algorithm>
#include <cctype>
#include <cstring>
#include <filesystem>
#include <functional>

#include "Documents.h"
#include "Index.h"
#include "Program.h"

namespace torvane {

namespace {

namespace fs = std::filesystem;

bool IsBlank(char C) { return C == ' ' || C == '\t'; }
bool IsLineEnd(char C) { return C == '\n' || C == '\r'; }

// The first word of the line that holds Position.
const char* LineWord(const char* LineStart) {
  while (IsBlank(*LineStart)) ++LineStart;
  return LineStart;
}

// Where the logical line from P ends: at a line break outside a delimited
// comment (a library's header may go on over one), or at a line comment.
const char* LogicalLineEnd(const char* P) {
  for (int Depth = 0; *P; ++P) {
    if (P[0] == '/' && P[1] == '*') {
      ++Depth;
      ++P;
    } else if (Depth && P[0] == '*' && P[1] == '/') {
      --Depth;
      ++P;
    } else if (!Depth && (IsLineEnd(*P) || (P[0] == '/' && P[1] == '/'))) {
      break;
    }
  }
  return P;
}

const char* LineEnd(const char* P) {
  while (*P && !IsLineEnd(*P)) ++P;
  return P;
}

uint16_t MemberFlags(uint8_t Flags) {
  uint16_t Out = 0;
  if (Flags & mfStatic) Out |= dfStatic;
  if (Flags & mfPrivate) Out |= dfPrivate;
  if (Flags & mfReadonly) Out |= dfReadonly;
  if (Flags & mfStub) Out |= dfStub;
  if (Flags & mfDelegate) Out |= dfDelegate;
  return Out;
}

std::string Absolute(const std::string& Path) {
  std::error_code Error;
  fs::path Full = fs::absolute(fs::path(Path), Error);
  return (Error ? fs::path(Path) : Full).lexically_normal().generic_string();
}

struct TIndexer {
  TProgram& P;
  TIndex& I;
  std::unordered_map<std::string, const TDocumentInfo*> FileAt;  // the program's files by absolute path

  // A declaration of Kind named by Name, from the line's first word to the
  // end of End (or of the header's line), written as its header's line.
  uint32_t Declare(TDeclarationKind Kind, const TRangeInfo& Name, const TRangeInfo* End, const void* Record,
                   const void* Container, uint16_t Flags = 0) {
    std::optional<TTextSpan> Place = I.PlaceOf(Name.Document, Name.Start, Name.Stop);
    if (!Place || !Name.Start) return NoDeclaration;
    TIndexedDeclaration D;
    D.Kind = Kind;
    D.Name.assign(Name.Start, Name.Stop);
    D.Text = Place->Text;
    D.NameSpan = Place->Span;
    D.Flags = Flags;
    if (Name.Document->VJass && Name.Document->VJass->Macro) D.Flags |= dfMacro;
    D.Container = Container ? I.Building(Container) : NoDeclaration;
    const char* First = LineWord(Name.LineStart);
    const char* HeaderEnd = LogicalLineEnd(Name.Stop);
    D.Written = OneLine(First, HeaderEnd);
    D.Whole = D.NameSpan;
    if (std::optional<TTextSpan> Start = I.PlaceOf(Name.Document, First, First + 1); Start && Start->Text == D.Text)
      D.Whole.Start = std::min(Start->Span.Start, D.NameSpan.Start);
    const char* Last = End && End->Document == Name.Document && End->Start ? End->Stop : HeaderEnd;
    if (Last > Name.Stop)
      if (std::optional<TTextSpan> Stop = I.PlaceOf(Name.Document, Last - 1, Last); Stop && Stop->Text == D.Text)
        D.Whole.Stop = std::max(Stop->Span.Stop, D.NameSpan.Stop);
    return I.AddDeclaration(std::move(D), Record);
  }

  void Use(const TRangeInfo& At, const void* Record) {
    if (At.Start) I.AddUse(At.Document, At.Start, At.Stop, Record);
  }

  // Where a module's name is written, and its "endmodule" line.
  static TRangeInfo ModuleName(const TModuleText& M) {
    TRangeInfo At;
    At.Document = const_cast<TDocumentInfo*>(M.Document);
    At.Start = M.NameStart;
    At.Stop = M.NameStart ? M.NameStart + M.Name.size() : nullptr;
    At.Line = M.Line;
    const char* LineStart = M.NameStart;
    while (LineStart && LineStart > M.Document->Input && !IsLineEnd(LineStart[-1])) --LineStart;
    At.LineStart = LineStart;
    return At;
  }
  static TRangeInfo ModuleEnd(const TModuleText& M) {
    TRangeInfo End;
    End.Document = const_cast<TDocumentInfo*>(M.Document);
    End.Start = M.BodyStop ? LineWord(M.BodyStop) : nullptr;
    End.Stop = M.BodyStop ? LogicalLineEnd(End.Start) : nullptr;
    return End;
  }

  void Scopes() {
    for (const auto& Owned : P.Scopes) {
      TVScope* S = Owned.get();
      uint16_t Flags = S->Once ? dfOnce : 0;
      Declare(S->Kind == skLibrary ? dkLibrary : dkScope, S->NameAt, &S->EndAt, S, S->Parent, Flags);
    }
    for (const auto& Owned : P.Scopes) {
      TVScope* S = Owned.get();
      for (const TRequirement& R : S->Requires)
        if (R.Library || !R.Optional) Use(R.At, R.Library);
      if (!S->Initializer.empty()) Use(S->InitializerAt, LookUp(&S->Names, S->Initializer));
      for (const TRangeInfo& Keyword : S->KeywordNames) {
        const std::string Name(Keyword.Start, Keyword.Stop);
        auto Member = S->Members.find(Name);
        const TIdentifier* Found = Member != S->Members.end() ? Member->second : LookUp(&S->Names, Name);
        if (Found)
          Use(Keyword, Found);
        else
          Declare(dkKeyword, Keyword, nullptr, &Keyword, S);
      }
      // Its private and public names.
      for (const auto& [Name, Member] : S->Members) {
        const uint32_t Id = I.Building(Member);
        if (Id == NoDeclaration) continue;
        TIndexedDeclaration& D = I.BuildingDeclaration(Id);
        D.Flags |= S->Public.count(Member) ? dfPublic : dfPrivate;
        if (D.Container == NoDeclaration) D.Container = I.Building(S);
      }
    }
    // "static if LIBRARY_name" names the library.
    for (const TVScope* Library : P.Libraries) {
      auto Named = P.TopNames.find(Library->Name);
      if (Named == P.TopNames.end() || Named->second != Library) continue;
      if (TIdentifier* Constant = LookUp(P.Document, "LIBRARY_" + Library->Name)) I.Alias(Constant, Library);
    }
  }

  void Structs() {
    for (const auto& Owned : P.Structs) {
      TStruct* S = Owned.get();
      uint16_t Flags = 0;
      if (S->Scope && S->Scope->Members.count(S->Name) && S->Scope->Members[S->Name] == S->Type)
        Flags = S->Scope->Public.count(S->Type) ? dfPublic : dfPrivate;
      const TDeclarationKind Kind = S->Kind == stInterface           ? dkInterface
                                    : S->Kind == stFunctionInterface ? dkFunctionInterface
                                                                     : dkStruct;
      const uint32_t Id = Declare(Kind, S->NameAt, &S->EndAt, S->Type, S->Scope, Flags);
      if (Id != NoDeclaration) I.BuildingDeclaration(Id).Type = S->ArrayStruct ? "array" : S->ParentName;
    }
    for (const auto& [Text, Owned] : P.Modules) {
      TModule* M = Owned.get();
      bool Private = false;
      if (M->Scope) {
        auto Own = M->Scope->Modules.find(Text->Name);
        Private = Own != M->Scope->Modules.end() && Own->second == M;
      }
      const TRangeInfo Name = ModuleName(*Text), End = ModuleEnd(*Text);
      Declare(dkModule, Name, &End, M, M->Scope, Private ? dfPrivate : 0);
    }
    for (const auto& Owned : P.Structs) {
      TStruct* S = Owned.get();
      const uint32_t Id = I.Building(S->Type);
      if (Id != NoDeclaration && S->Parent) I.BuildingDeclaration(Id).TypeOf = I.Building(S->Parent->Type);
      if (!S->ParentName.empty()) Use(S->ParentAt, S->Parent ? S->Parent->Type : nullptr);
    }
    // "implement [optional] NAME": each pasted module, at the name of its line.
    for (const auto& [Pasted, Module] : P.PastedModules) {
      const char* Name = Pasted->Start;
      while (*Name && !IsBlank(*Name) && !IsLineEnd(*Name)) ++Name;  // "implement"
      while (IsBlank(*Name)) ++Name;
      if (std::strncmp(Name, "optional", 8) == 0 && IsBlank(Name[8])) {
        Name += 8;
        while (IsBlank(*Name)) ++Name;
      }
      const char* Stop = Name;
      while (std::isalnum(static_cast<unsigned char>(*Stop)) || *Stop == '_') ++Stop;
      if (Stop > Name) I.AddUse(Pasted->Owner, Name, Stop, Module);
    }
  }

  // What the items' functions and methods are in the program.
  void Items() {
    for (const TItem& Item : P.Items) {
      if (!Item.Function) continue;
      const uint32_t Id = I.Building(Item.Function);
      if (Id == NoDeclaration) continue;
      TIndexedDeclaration& D = I.BuildingDeclaration(Id);
      if (D.Order && D.Order <= Item.Order) continue;  // a module's copy placed after the first
      D.Order = Item.Order;
      if (Item.Kind == ikMethod) D.Kind = dkMethod;
      D.Flags |= MemberFlags(Item.Flags);
      if (Item.Visibility == vsPrivate) D.Flags |= dfPrivate;
      if (Item.Visibility == vsPublic) D.Flags |= dfPublic;
      if (Item.Module)
        D.Container = I.Building(Item.Module);
      else if (Item.Struct)
        D.Container = I.Building(Item.Struct->Type);
      else if (Item.Scope)
        D.Container = I.Building(Item.Scope);
    }
  }

  // The members of each struct, those the compiler gives it declared at its name.
  void Members() {
    for (const auto& Owned : P.Structs) {
      TStruct* S = Owned.get();
      const uint32_t Struct = I.Building(S->Type);
      if (Struct == NoDeclaration) continue;
      std::vector<uint32_t> Members;
      // By name: the compiler's members get their numbers in the same order in every check.
      std::vector<std::pair<const TIdentifier*, uint8_t>> Flagged(S->Flags.begin(), S->Flags.end());
      std::sort(Flagged.begin(), Flagged.end(), [](const auto& A, const auto& B) {
        return std::strcmp(A.first->Name ? A.first->Name : "", B.first->Name ? B.first->Name : "") < 0;
      });
      for (const auto& [Member, Flags] : Flagged) {
        if (!Member->Name) continue;
        uint32_t Id = I.Building(Member);
        if (Id == NoDeclaration) {
          Id = Implicit(*S, Struct, Member, Flags);
        } else {
          TIndexedDeclaration& D = I.BuildingDeclaration(Id);
          if (D.Kind == dkGlobal || D.Kind == dkConstant) D.Kind = dkMember;
          D.Flags |= MemberFlags(Flags);
          if (D.Container == NoDeclaration) D.Container = Struct;
        }
        if (Id != NoDeclaration) Members.push_back(Id);
      }
      std::sort(Members.begin(), Members.end());
      I.SetMembers(S->Type, std::move(Members));
    }
    // A module's members are those written in it.
    std::unordered_map<uint32_t, std::vector<uint32_t>> OfModule;
    for (uint32_t Id = 0; Id < I.BuildingCount(); ++Id) {
      const TIndexedDeclaration& D = I.BuildingDeclaration(Id);
      if (D.Container != NoDeclaration && D.Function == NoDeclaration &&
          I.BuildingDeclaration(D.Container).Kind == dkModule)
        OfModule[D.Container].push_back(Id);
    }
    for (const auto& [Text, Owned] : P.Modules) {
      const uint32_t Module = I.Building(Owned.get());
      if (Module == NoDeclaration) continue;
      for (uint32_t Id : OfModule[Module]) {
        TIndexedDeclaration& D = I.BuildingDeclaration(Id);
        if (D.Kind == dkGlobal || D.Kind == dkConstant) D.Kind = dkMember;
      }
      I.SetMembers(Owned.get(), OfModule[Module]);
    }
  }

  uint32_t Implicit(const TStruct& S, uint32_t Struct, const TIdentifier* Member, uint8_t Flags) {
    const TIndexedDeclaration& Owner = I.BuildingDeclaration(Struct);
    TIndexedDeclaration D;
    D.Name = Member->Name;
    D.Text = Owner.Text;
    D.NameSpan = D.Whole = Owner.NameSpan;
    D.Container = Struct;
    D.Flags = dfImplicit | MemberFlags(Flags);
    std::string Written = (Flags & mfPrivate) ? "private " : "";
    if (Flags & mfStatic) Written += "static ";
    if (Member->IdentifierType == itFunction) {
      const auto* Method = static_cast<const TFunction*>(Member);
      D.Kind = dkMethod;
      D.Type = Method->Header.Returns && Method->Header.Returns->Name ? Method->Header.Returns->Name : "nothing";
      if (Method->Header.Returns == S.Type) D.TypeOf = Struct;
      Written += "method " + D.Name + " takes nothing returns " + D.Type;
    } else {
      const auto* Variable = static_cast<const TVariable*>(Member);
      D.Kind = dkMember;
      D.Type = Variable->VariableType && Variable->VariableType->Name ? Variable->VariableType->Name : "";
      Written += "constant " + D.Type + " " + D.Name;
    }
    D.Written = std::move(Written);
    return I.AddDeclaration(std::move(D), Member);
  }

  // Each declaration outside a function that has no scope yet: the
  // innermost library, scope, struct or module its name is written in.
  void Containers() {
    std::vector<uint32_t> Blocks;
    for (uint32_t Id = 0; Id < I.BuildingCount(); ++Id) {
      const TDeclarationKind Kind = I.BuildingDeclaration(Id).Kind;
      if (Kind == dkLibrary || Kind == dkScope || Kind == dkStruct || Kind == dkModule) Blocks.push_back(Id);
    }
    for (uint32_t Id = 0; Id < I.BuildingCount(); ++Id) {
      TIndexedDeclaration& D = I.BuildingDeclaration(Id);
      if (D.Function != NoDeclaration || D.Has(dfImplicit)) continue;
      const bool Block = D.Kind == dkLibrary || D.Kind == dkScope || D.Kind == dkStruct || D.Kind == dkModule;
      // A module's methods and members are the module's wherever it is pasted.
      uint32_t Inner = NoDeclaration;
      for (uint32_t B : Blocks) {
        const TIndexedDeclaration& Around = I.BuildingDeclaration(B);
        if (B == Id || Around.Text != D.Text || D.NameSpan.Start <= Around.Whole.Start ||
            D.NameSpan.Start >= Around.Whole.Stop)
          continue;
        if (Inner == NoDeclaration || I.BuildingDeclaration(Inner).Whole.Start < Around.Whole.Start) Inner = B;
      }
      if (Inner == NoDeclaration || Block) continue;
      if (I.BuildingDeclaration(Inner).Kind == dkModule || D.Container == NoDeclaration) D.Container = Inner;
    }
  }

  // A variable outside functions is written from its line's first word on:
  // "private static integer count", "readonly real x".
  void Modifiers(const std::vector<const TDocumentInfo*>& Files) {
    std::vector<const TDocumentInfo*> Texts;
    for (const TDocumentInfo* File : Files)
      if (std::find(Texts.begin(), Texts.end(), File) == Texts.end()) Texts.push_back(File);
    for (uint32_t Id = 0; Id < I.BuildingCount(); ++Id) {
      TIndexedDeclaration& D = I.BuildingDeclaration(Id);
      if (D.Function != NoDeclaration || D.Has(dfMacro) || D.Has(dfImplicit) || D.Written.empty() ||
          (D.Kind != dkGlobal && D.Kind != dkConstant && D.Kind != dkMember))
        continue;
      const size_t Number = D.Text - I.FirstText();
      if (D.Text < I.FirstText() || Number >= Texts.size()) continue;
      const char* Text = Texts[Number]->Input;
      const char* Start = Text + D.Whole.Start;
      const char* First = Start;
      while (First > Text && !IsLineEnd(First[-1])) --First;
      First = LineWord(First);
      if (First >= Start) continue;
      D.Written = OneLine(First, Text + D.Whole.Stop);
      D.Whole.Start = uint32_t(First - Text);
    }
  }

  // Every document of the program's tree, with F.
  void EachDocument(const std::function<void(TDocumentInfo*)>& F) {
    std::function<void(TDocumentInfo*)> Walk = [&](TDocumentInfo* Document) {
      F(Document);
      for (TDocumentInfo* Child = Document->Children; Child; Child = Child->Next) Walk(Child);
    };
    for (TDocumentInfo* Root : P.Roots) Walk(Root);
  }

  void Macros() {
    for (const auto& [Name, Macro] : P.Preprocessor.Macros()) {
      TRangeInfo At;
      At.Document = const_cast<TDocumentInfo*>(Macro->Document);
      At.Start = Macro->NameStart;
      At.Stop = Macro->NameStop;
      At.Line = Macro->Line;
      At.LineStart = Macro->LineStart;
      const char* Last = LineEnd(Macro->BodyStop);
      TRangeInfo End = At;
      End.Start = Macro->BodyStop;
      End.Stop = Last;
      const uint32_t Id = Declare(dkMacro, At, &End, Macro.get(), nullptr, Macro->Once ? dfOnce : 0);
      // "textmacro NAME takes a, b", without the "//!".
      if (Id != NoDeclaration)
        I.BuildingDeclaration(Id).Written = OneLine(LineWord(Macro->LineStart) + 3, LineEnd(Macro->NameStop));
      I.AddMacroSpan(Macro->Document, Macro->LineStart, Last);
    }
    EachDocument([&](TDocumentInfo* Document) {
      if (!Document->VJass) return;
      for (const TDirective& D : Document->VJass->Directives) {
        if (D.Kind != drRun) continue;
        const TMacro* Macro =
            D.Child && D.Child->VJass ? D.Child->VJass->Macro : P.Preprocessor.FindMacro(D.NameStart, D.NameStop);
        if (Macro || !D.Optional) I.AddUse(Document, D.NameStart, D.NameStop, Macro);
        I.AddMacroSpan(Document, D.LineStart, D.LineEnd);
      }
    });
  }

  // Each file is a declaration at its start; "//! import" uses it.
  void Files(const std::vector<const TDocumentInfo*>& All) {
    for (const TDocumentInfo* File : All) {
      std::optional<TTextSpan> Place = I.PlaceOf(File, File->Input, File->Input);
      if (!Place) continue;
      TIndexedDeclaration D;
      D.Kind = dkFile;
      D.Name = File->Name;
      D.Written = "file " + File->Name;
      D.Text = Place->Text;
      I.AddDeclaration(std::move(D), File);
      FileAt.emplace(Absolute(File->VJass ? File->VJass->Path : File->Name), File);
    }
    EachDocument([&](TDocumentInfo* Document) {
      if (!Document->VJass) return;
      for (const TDirective& D : Document->VJass->Directives) {
        // The file's name between the quotes of "//! import [vjass] "name"".
        if (D.Kind != drImport && D.Kind != drLine) continue;
        const char* Word = D.Start + 3;
        while (IsBlank(*Word)) ++Word;
        if (std::strncmp(Word, "import", 6) != 0 || !IsBlank(Word[6])) continue;
        const char* Open = static_cast<const char*>(std::memchr(Word, '"', size_t(D.LineEnd - Word)));
        if (!Open || std::string_view(Word, size_t(Open - Word)).find("zinc") != std::string_view::npos) continue;
        const char* Close = static_cast<const char*>(std::memchr(Open + 1, '"', size_t(D.LineEnd - Open - 1)));
        if (!Close) continue;
        const TDocumentInfo* File = D.Child;
        if (!File) File = FileNamed(Document, std::string(Open + 1, Close));
        if (File) I.AddUse(Document, Open + 1, Close, File);
      }
    });
  }

  // The file of the program an import names, found as the import finds it.
  const TDocumentInfo* FileNamed(const TDocumentInfo* Importer, const std::string& Written) const {
    while (Importer->Owner && (!Importer->VJass || Importer->VJass->Path.empty())) Importer = Importer->Owner;
    std::vector<std::string> Candidates{ImportedPath(Importer->VJass ? Importer->VJass->Path : "", Written)};
    for (const std::string& Folder : P.Preprocessor.ImportPaths()) Candidates.push_back(ImportedPath(Folder + "/", Written));
    for (const std::string& Path : Candidates)
      if (auto Found = FileAt.find(Absolute(Path)); Found != FileAt.end()) return Found->second;
    return nullptr;
  }
};

}  // namespace

void IndexProgram(TProgram& Program) {
  TIndex& Index = *CurrentIndex;
  TIndexer Indexer{Program, Index, {}};
  Indexer.Files(ProgramFiles(Program));
  Indexer.Scopes();
  Indexer.Structs();
  Indexer.Items();
  Indexer.Members();
  Indexer.Macros();
  Indexer.Containers();
  Indexer.Modifiers(ProgramFiles(Program));
  Index.CloseProgram();
}

}  // namespace torvane
