// The outline pass of a vJass check: the block structure of every file, in
// text order, and an item for every declaration, whose text the later
// passes check. What those passes check is passed over here without a
// report; what only this pass reads (the headers of libraries and scopes,
// their ends, what stands between the declarations) is reported here.
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

#include "Blocks.h"
#include "Documents.h"
#include "Program.h"
#include "ScannerHandlers.h"
#include "Statements.h"
#include "VJassWords.h"
#include "WordScan.h"

namespace torvane {

namespace {

std::string TextOf(const TTokenInfo& Token) { return std::string(Token.Start, Token.Stop); }

// Quiet for the lifetime of the guard.
struct TQuiet {
  bool Saved = QuietReports;
  TQuiet() { QuietReports = true; }
  ~TQuiet() { QuietReports = Saved; }
};

struct TOutline {
  TProgram& P;
  std::vector<TVScope*> Open;
  std::vector<int> Branches;  // the static if branches open, innermost last
  TStruct* InStruct = nullptr;

  TVScope* Top() const { return Open.empty() ? nullptr : Open.back(); }

  TItem& AddItem(TItemKind Kind, TVisibility Visibility, const TScanState& Start) {
    TItem& Item = P.Items.emplace_back();
    Item.Kind = Kind;
    Item.Visibility = Visibility;
    Item.Scope = Top();
    Item.Sequence = P.NextSequence++;
    Item.Start = Start;
    Item.Guard = Branches.empty() ? -1 : Branches.back();
    return Item;
  }

  // A branch of a static if that starts at the current token (after "if",
  // "elseif" or "else"), after Previous in the same if.
  void Branch(int Previous, bool HasCondition) {
    const TRangeInfo Keyword = RangeOf(CurrentToken);
    Next();
    TGuard& G = P.Guards.emplace_back();
    // Every branch names its if's "if".
    G.Keyword = Previous >= 0 ? P.Guards[size_t(Previous)].Keyword : Keyword;
    G.Outer = Previous >= 0 ? P.Guards[size_t(Previous)].Outer : (Branches.empty() ? -1 : Branches.back());
    G.Previous = Previous;
    G.HasCondition = HasCondition;
    G.Condition = SaveScan();
    G.Scope = Top();
    G.Struct = InStruct;
    G.Module = InStruct ? P.PastedModule() : nullptr;
    SkimLine();
    MatchLineEnd();
    if (Previous >= 0) Branches.pop_back();
    Branches.push_back(int(P.Guards.size() - 1));
  }

  // Whether the current token goes on or ends an open static if.
  bool AtBranch() const {
    const TTokenType T = CurrentToken.Token;
    return !Branches.empty() && (T == ttElseIf || T == ttElse || T == ttEndIf);
  }

  // "if", "elseif", "else" or "endif" of a static if around declarations,
  // at the current token; false for another token.
  bool StaticIf() {
    const TTokenType T = CurrentToken.Token;
    if (T == ttIf) {
      Branch(-1, true);
    } else if (T == ttElseIf && !Branches.empty()) {
      Branch(Branches.back(), true);
    } else if (T == ttElse && !Branches.empty()) {
      Branch(Branches.back(), false);
    } else if (T == ttEndIf && !Branches.empty()) {
      Branches.pop_back();
      Next();
      MatchLineEnd();
    } else {
      return false;
    }
    return true;
  }

  // Passes over the tokens of a declaration quietly, from the current one:
  // up to the token at the start of a line for which Ends is true, which
  // stays current, or to the end of the text. "debug" at the start of a
  // line leaves it the line's start.
  template <typename TEnds>
  // With Statements, the lines are a body's: those of plain statements
  // can neither end it nor paste a module into it.
  void Skim(TEnds Ends, bool Statements = false) {
    TQuiet Quiet;
    bool LineStart = false;
    while (CurrentToken.Token != ttEnd) {
      if (LineStart && CurrentToken.Token == ttDebug) {
        Next();
        continue;
      }
      // A module's text may go on with the body.
      if (LineStart && InStruct && VJassWordOf() == vwImplement && Implement()) continue;
      if (LineStart && Ends()) return;
      LineStart = CurrentToken.Token == ttLine;
      if (!LineStart) PassPlainCode();
      else if (Statements) PassStatementLines();
      Next();
    }
  }

  static bool IsStatementWord(const char* Start, const char* Stop) {
    static constexpr std::string_view Words[] = {"set",  "call",    "local", "if",       "else",  "elseif",
                                                 "endif", "loop", "endloop", "exitwhen", "return"};
    const std::string_view Word(Start, size_t(Stop - Start));
    for (std::string_view Statement : Words)
      if (Word == Statement) return true;
    return false;
  }

  // At the start of a line (after its line break token), passes over the
  // lines that hold a plain statement, a line comment or nothing by their
  // bytes, counting them, up to a line that the scanner must read.
  static void PassStatementLines() {
    if (ReadPassed) return;
    const char* P = Cursor;
    for (;;) {
      const char* Q = SkipBlanks(P);
      if (Q[0] == '/' && Q[1] == '/' && Q[2] != '!') {
        Q = SkipCommentText(Q + 2);
      } else if (*Q != '\n' && *Q != '\r') {
        const char* Word = Q;
        while (IsIdentifierChar(*Q)) ++Q;
        if (!IsStatementWord(Word, Q)) break;
        Q = SkipPlainCode(Q);
        if (Q[0] == '/' && Q[1] == '/') Q = SkipCommentText(Q + 2);
      }
      while (*Q && *Q != '\n' && *Q != '\r') ++Q;
      if (!*Q) break;
      Q += Q[0] == '\r' && Q[1] == '\n' ? 2 : 1;
      ++CurrentToken.Line;
      CurrentToken.LineStart = Q;
      P = Q;
    }
    Cursor = P;
  }

  // Only the first word of a line matters here: the plain code after the
  // current token is passed over by its bytes, not scanned.
  static void PassPlainCode() { Cursor = SkipPlainCode(Cursor); }

  // The rest of the line, quietly, up to its line break.
  void SkimLine() {
    TQuiet Quiet;
    while (CurrentToken.Token != ttLine && CurrentToken.Token != ttEnd) {
      PassPlainCode();
      Next();
    }
  }

  // Whether the token at the start of a line starts a declaration, which
  // ends a function's body, or with InGlobals a globals block (whose lines
  // may start with "private" and "public").
  static bool StartsDeclaration(bool InGlobals = false) {
    const TTokenType T = CurrentToken.Token;
    if (T == ttFunction || T == ttGlobals || T == ttNative) return true;
    const TVJassWord Word = VJassWordOf();
    return EndsDeclaration(Word) && !(InGlobals && (Word == vwPrivate || Word == vwPublic));
  }

  // Passes over a construct that ends with the keyword End on a line of its
  // own, with the rest of that line.
  void SkimTo(TTokenType End) {
    const bool InGlobals = End == ttEndGlobals;
    Skim([End, InGlobals] { return CurrentToken.Token == End || StartsDeclaration(InGlobals); });
    if (CurrentToken.Token == End) {
      TQuiet Quiet;
      Next();
      SkimLine();
    }
  }

  void SkimToWord(TVJassWord End) {
    Skim([End] {
      const TVJassWord Word = VJassWordOf();
      return Word == End || Word == vwEndLibrary || Word == vwEndScope || Word == vwLibrary ||
             Word == vwLibraryOnce || Word == vwScope;
    });
    if (VJassWordOf() == End) {
      TQuiet Quiet;
      Next();
      SkimLine();
    }
  }

  // A function or native, from its first word after the modifiers; Start
  // is at the modifiers.
  void Function(TVisibility Visibility, const TScanState& Start) {
    {
      TQuiet Quiet;
      Accept(ttConstant);
      const bool IsNative = Accept(ttNative);
      Accept(ttFunction);
      if (CurrentToken.Token == ttIdentifier && !IsNative) {
        // "function interface F takes ... returns ...": a type, whose
        // values are the functions of that heading.
        const char Interface[] = "interface";
        if (ComparePChar(CurrentToken.Start, CurrentToken.Stop, Interface)) {
          Next();
          QuietReports = Quiet.Saved;
          const bool Named = Check(ttIdentifier);
          QuietReports = true;
          if (Named) {
            TStruct* S = P.NewStruct(Top(), KeywordOf(CurrentToken, Visibility), CurrentToken,
                                     Branches.empty() ? -1 : Branches.back());
            S->Kind = stFunctionInterface;
            AddItem(ikFunctionInterface, vsPlain, Start).Struct = S;
          }
          SkimLine();
          return;
        }
      }
      AddItem(IsNative ? ikNative : ikFunction, KeywordOf(CurrentToken, Visibility), Start);
      SkimLine();
      if (IsNative) return;
    }
    Skim([] { return CurrentToken.Token == ttEndFunction || StartsDeclaration(); }, true);
    if (CurrentToken.Token == ttEndFunction) {
      TQuiet Quiet;
      Next();
      SkimLine();
    }
  }

  // The visibility a name gets in the current scope: the modifier written,
  // or one that "keyword" gave the name before.
  TVisibility KeywordOf(const TTokenInfo& Name, TVisibility Written) const {
    if (Written != vsPlain || !Top() || Name.Token != ttIdentifier) return Written;
    for (TVScope* Scope = Top(); Scope; Scope = Scope->Parent) {
      auto Found = Scope->Keywords.find(TextOf(Name));
      if (Found != Scope->Keywords.end()) return Scope == Top() ? Found->second : vsPlain;
    }
    return Written;
  }

  // "library" NAME ["initializer" NAME] [("requires"|"needs"|"uses") ["optional"] NAME ...]
  // and "scope" NAME ["initializer" NAME], at the current token's word.
  void Header(TVScopeKind Kind, bool Once) {
    Next();
    if (!Check(ttIdentifier)) {
      SkimLine();
      MatchLineEnd();
      return;
    }
    if (Kind == skLibrary && Top()) {
      ReportMessage(eiNestedLibrary, RangeOf(CurrentToken),
                    "Library '" + TextOf(CurrentToken) + "' is inside " + Top()->KindName() + " '" +
                        Top()->Name + "': libraries cannot be nested");
    }
    const std::string Name = TextOf(CurrentToken);
    // A library_once whose name is taken is left out whole.
    if (Kind == skLibrary) {
      auto Taken = P.TopNames.find(Name);
      if (Taken != P.TopNames.end() && Taken->second->Kind == skLibrary && (Once || Taken->second->Once)) {
        SkimToWord(vwEndLibrary);
        return;
      }
    }
    TVScope* Scope = P.NewScope(Kind, Top(), CurrentToken);
    Scope->Once = Once;
    Next();
    bool InRequirements = false;
    bool Optional = false;
    while (CurrentToken.Token != ttLine && CurrentToken.Token != ttEnd) {
      const TVJassWord Word = VJassWordOf();
      if (Word == vwInitializer) {
        Next();
        if (Check(ttIdentifier)) {
          Scope->Initializer = TextOf(CurrentToken);
          Scope->InitializerAt = RangeOf(CurrentToken);
          Next();
        }
      } else if (Kind == skLibrary && (Word == vwRequires || Word == vwNeeds || Word == vwUses)) {
        InRequirements = true;
        Next();
      } else if (InRequirements && Word == vwOptional) {
        Optional = true;
        Next();
      } else if (InRequirements && CurrentToken.Token == ttIdentifier) {
        TRequirement& Requirement = Scope->Requires.emplace_back();
        Requirement.Name = TextOf(CurrentToken);
        Requirement.Optional = Optional;
        Requirement.At = RangeOf(CurrentToken);
        Optional = false;
        Next();
      } else if (InRequirements && CurrentToken.Token == ttComma) {
        Next();
      } else {
        Unexpected(true);
      }
    }
    MatchLineEnd();
    Open.push_back(Scope);
  }

  // "endlibrary" or "endscope": closes the innermost block of its kind;
  // the blocks still open inside it are reported as unterminated.
  void End(TVScopeKind Kind) {
    size_t Match = Open.size();
    while (Match > 0 && Open[Match - 1]->Kind != Kind) --Match;
    if (Match == 0) {
      Unexpected(true);
      SkimLine();
      MatchLineEnd();
      return;
    }
    while (Open.size() > Match) Unclosed();
    Open.back()->EndAt = RangeOf(CurrentToken);
    Open.pop_back();
    Next();
    MatchLineEnd();
  }

  // Reports the innermost open block as unterminated and closes it.
  void Unclosed() {
    TVScope* Scope = Open.back();
    const std::string Closer = Scope->Kind == skLibrary ? "endlibrary" : "endscope";
    ReportMessage(eiUnterminatedBlock, Scope->NameAt,
                  "Expected '" + Closer + "' to close '" + Scope->KindName() + " " + Scope->Name + "'");
    Open.pop_back();
  }

  // Whether the word at the current token ends a struct that lacks its
  // "endstruct": a block at the level of libraries, or a function.
  static bool EndsStruct() {
    const TTokenType T = CurrentToken.Token;
    if (T == ttFunction || T == ttGlobals || T == ttNative) return true;
    switch (VJassWordOf()) {
      case vwLibrary: case vwLibraryOnce: case vwEndLibrary: case vwScope: case vwEndScope:
      case vwStruct: case vwModule: case vwEndModule: case vwInterface: case vwEndInterface:
        return true;
      default:
        return false;
    }
  }

  // "struct" NAME ["extends" (NAME | "array")] {member | method} "endstruct",
  // from "struct", with the visibility written before it.
  // "interface" NAME {member | method heading} "endinterface" likewise, with Kind.
  void Struct(TVisibility Visibility, TStructKind Kind = stStruct) {
    const TVJassWord EndWord = Kind == stInterface ? vwEndInterface : vwEndStruct;
    Next();
    if (!Check(ttIdentifier)) {
      SkimToWord(EndWord);
      return;
    }
    TStruct* S = P.NewStruct(Top(), KeywordOf(CurrentToken, Visibility), CurrentToken,
                             Branches.empty() ? -1 : Branches.back());
    S->Kind = Kind;
    InStruct = S;
    struct TLeave {
      TStruct*& In;
      ~TLeave() { In = nullptr; }
    } Leave{InStruct};
    Next();
    if (Kind == stStruct && Accept(ttExtends)) {
      if (Accept(ttArray)) {
        S->ArrayStruct = true;
        SkimLine();
      } else if (Check(ttIdentifier)) {
        S->ParentName = TextOf(CurrentToken);
        S->ParentAt = RangeOf(CurrentToken);
        Next();
      }
    }
    MatchLineEnd();
    Body(S);
  }

  // "type" NAME "extends" TYPE ["array" "[" SIZE ["," STORAGE] "]"]: a
  // dynamic array is a type with members, like a struct.
  void Type(TVisibility Visibility, const TScanState& Start) {
    TItem& Item = AddItem(ikType, Visibility, Start);
    TQuiet Quiet;
    Next();
    const TTokenInfo Name = CurrentToken;
    bool Array = false;
    while (CurrentToken.Token != ttLine && CurrentToken.Token != ttEnd) {
      Array = Array || CurrentToken.Token == ttArray;
      Next();
    }
    if (Array && Name.Token == ttIdentifier) {
      Item.Struct = P.NewStruct(Top(), KeywordOf(Name, Visibility), Name, Branches.empty() ? -1 : Branches.back());
      Item.Struct->Kind = stDynamicArray;
    }
  }

  // "module" NAME ... "endmodule", from "module": passed over, its text is
  // checked where a struct implements it.
  void Module(TVisibility Visibility) {
    Next();
    if (!Check(ttIdentifier)) {
      SkimToWord(vwEndModule);
      return;
    }
    const TModuleText* Text = P.Preprocessor.ModuleAt(CurrentToken.Start);
    if (!Text) {
      ReportMessage(eiUnterminatedBlock, RangeOf(CurrentToken),
                    "Expected 'endmodule' to close 'module " + TextOf(CurrentToken) + "'");
      SkimToWord(vwEndModule);
      return;
    }
    TModule* M = P.ModuleOf(Text);
    M->Scope = Top();
    M->Outlined = true;
    // A public module is its scope's by its name, and everyone's by its
    // prefixed name.
    auto& Table = Visibility != vsPlain && Top() ? Top()->Modules : P.TopModules;
    bool Fresh = Table.emplace(Text->Name, M).second;
    if (Visibility == vsPublic && Top()) Fresh = P.TopModules.emplace(Top()->Prefix + "_" + Text->Name, M).second && Fresh;
    if (!Fresh)
      ReportMessage(eiRedeclared, RangeOf(CurrentToken), QuotedText(Text->Name) + " has already been declared as a module");
    // On at its "endmodule".
    Cursor = Text->BodyStop;
    CurrentToken.Line = Text->EndLine;
    CurrentToken.LineStart = Text->BodyStop;
    CurrentToken.Token = ttLine;
    Next();
    Next();
    MatchLineEnd();
  }

  // Each struct with each module pasted into it.
  std::pmr::set<std::pair<const TStruct*, const TModule*>> Implemented{&P.Arena};

  // "implement" ["optional"] NAME in struct InStruct, at "implement": the
  // module's text is pasted after the line and read on from its start, once
  // per struct; true when it was. A module implemented again, or one that
  // does not exist, or one whose own text is being read, leaves the line's
  // end current.
  bool Implement() {
    struct TLoud {
      bool Saved = QuietReports;
      TLoud() { QuietReports = false; }
      ~TLoud() { QuietReports = Saved; }
    } Loud;
    const TTokenInfo Word = CurrentToken;
    Next();
    const bool Optional = VJassWordOf() == vwOptional;
    if (Optional) Next();
    P.Implemented[Word.Start] = nullptr;
    if (!Check(ttIdentifier)) {
      SkimLine();
      return false;
    }
    const TTokenInfo Name = CurrentToken;
    // A module's text finds modules from where the module is declared.
    const TModule* Within = P.PastedModule();
    TModule* M = P.FindModule(Within ? Within->Scope : Top(), TextOf(Name));
    if (!M && Within) M = P.FindModule(Top(), TextOf(Name));
    if (!M && !Optional)
      ReportMessage(eiUndefinedModule, RangeOf(Name), "Undefined module " + QuotedText(TextOf(Name)));
    // A module's text that declares a struct implementing the module again
    // would be pasted without end.
    if (!M || !InStruct || P.Pasting(M) || !Implemented.emplace(InStruct, M).second) {
      Next();
      SkimLine();
      return false;
    }
    const char* LineEnd = Name.Stop;
    while (!IsLineEnd(*LineEnd)) ++LineEnd;
    TDocumentInfo* Child =
        P.Preprocessor.Paste(CurrentDocumentInfo, *M->Text, Word.Start, LineEnd, Word.Line, Word.LineStart);
    P.Implemented[Word.Start] = Child;
    P.PastedModules[Child] = M;
    EnterInline(Child);
    return true;
  }

  // The name of the member or method whose line goes on at the current
  // token: after "method" ["operator"], or [constant] TYPE [array].
  static void NameAhead(TItemKind Kind, TItem& Item) {
    TQuiet Quiet;
    const TScanState Saved = SaveScan();
    if (Kind == ikMethod) {
      Next();
      if (VJassWordOf() == vwOperator) Next();
    } else {
      Accept(ttConstant);
      Next();
      Accept(ttArray);
    }
    if (CurrentToken.Token == ttIdentifier || (CurrentToken.Token >= FirstKeyword && CurrentToken.Token < TokenTypeCount)) {
      Item.NameStart = CurrentToken.Start;
      Item.NameStop = CurrentToken.Stop;
    }
    RestoreScan(Saved);
  }

  // Whether the "constant" at the current token makes a method constant.
  static bool ConstantMethod() {
    TQuiet Quiet;
    const TScanState Saved = SaveScan();
    Next();
    const bool Method = VJassWordOf() == vwMethod;
    RestoreScan(Saved);
    return Method;
  }

  // The members and methods of struct S up to "endstruct", with the text
  // of the modules it implements.
  void Body(TStruct* S) {
    auto Add = [&](TItemKind Kind, const TScanState& Start, uint8_t Flags) {
      TItem& Item = AddItem(Kind, vsPlain, Start);
      Item.Struct = S;
      Item.Flags = Flags;
      Item.Module = P.PastedModule();
      NameAhead(Kind, Item);
    };
    for (;;) {
      const TTokenType T = CurrentToken.Token;
      if (T == ttLine || T == ttDebug) {
        Next();
        continue;
      }
      const bool Interface = S->Kind == stInterface;
      if (VJassWordOf() == (Interface ? vwEndInterface : vwEndStruct)) {
        S->EndAt = RangeOf(CurrentToken);
        Next();
        MatchLineEnd();
        return;
      }
      if (T == ttEnd || EndsStruct()) {
        ReportMessage(eiUnterminatedBlock, S->NameAt,
                      Interface ? "Expected 'endinterface' to close 'interface " + S->Name + "'"
                                : "Expected 'endstruct' to close 'struct " + S->Name + "'");
        return;
      }
      const TScanState Start = SaveScan();
      uint8_t Flags = 0;
      for (;;) {
        const TVJassWord Word = VJassWordOf();
        if (Word == vwPrivate) Flags |= mfPrivate;
        else if (Word == vwStatic) Flags |= mfStatic;
        else if (Word == vwReadonly) Flags |= mfReadonly;
        else if (Word == vwStub) Flags |= mfStub;
        else if (Word == vwDelegate) Flags |= mfDelegate;
        else if (CurrentToken.Token == ttConstant && ConstantMethod()) {}
        else if (Word != vwPublic) break;
        Next();
      }
      const TVJassWord Word = VJassWordOf();
      if (Word == vwMethod && Interface) {
        // A heading alone: "defaults VALUE" is read with it.
        Add(ikMethod, Start, Flags | mfInterface);
        SkimLine();
      } else if (Word == vwMethod) {
        Add(ikMethod, Start, Flags);
        SkimLine();
        Skim([] { return VJassWordOf() == vwEndMethod || StartsDeclaration(); }, true);
        if (VJassWordOf() == vwEndMethod) {
          TQuiet Quiet;
          Next();
          SkimLine();
        }
      } else if ((Flags == mfStatic && CurrentToken.Token == ttIf) || (!Flags && AtBranch())) {
        StaticIf();
      } else if (Word == vwImplement) {
        if (!Implement()) MatchLineEnd();
      } else if (CurrentToken.Token == ttIdentifier || CurrentToken.Token == ttConstant) {
        Add(ikMember, Start, Flags);
        SkimLine();
      } else {
        Unexpected(true);
        SkimLine();
      }
    }
  }

  // "keyword" NAME, with the visibility written before it.
  void Keyword(TVisibility Visibility) {
    Next();
    if (Check(ttIdentifier)) {
      if (Top()) {
        Top()->Keywords[TextOf(CurrentToken)] = Visibility;
        Top()->KeywordNames.push_back(RangeOf(CurrentToken));
        Top()->KeywordSequences.try_emplace(TextOf(CurrentToken), P.NextSequence++);
      }
      Next();
    }
    MatchLineEnd();
  }

  void Root(TDocumentInfo* Root) {
    CurrentDocumentInfo = Root;
    Cursor = Root->Input;
    CurrentToken = TTokenInfo();
    CurrentToken.Token = ttNone;
    CurrentToken.Document = Root;
    CurrentToken.LineStart = Root->Input;
    Next();
    for (;;) {
      const TTokenType T = CurrentToken.Token;
      if (T == ttEnd) break;
      if (T == ttLine || T == ttDebug) {
        Next();
        continue;
      }
      const TScanState Start = SaveScan();
      TVisibility Visibility = vsPlain;
      TVJassWord Word = VJassWordOf();
      if (Word == vwPrivate || Word == vwPublic) {
        Visibility = Word == vwPrivate ? vsPrivate : vsPublic;
        if (!Top()) ReportMisplacedModifier(CurrentToken);
        Next();
        Word = VJassWordOf();
        if (!Top()) Visibility = vsPlain;
      }
      switch (CurrentToken.Token) {
        case ttGlobals:
          AddItem(ikGlobals, Visibility, Start);
          SkimTo(ttEndGlobals);
          continue;
        case ttFunction:
        case ttConstant:
        case ttNative:
          Function(Visibility, Start);
          continue;
        case ttType:
          Type(Visibility, Start);
          continue;
        default:
          break;
      }
      switch (Word) {
        case vwLibrary:
        case vwLibraryOnce:
          Header(skLibrary, Word == vwLibraryOnce);
          break;
        case vwScope:
          Header(skScope, false);
          break;
        case vwEndLibrary:
          End(skLibrary);
          break;
        case vwEndScope:
          End(skScope);
          break;
        case vwKeyword:
          Keyword(Visibility);
          break;
        case vwHook:
          AddItem(ikHook, vsPlain, Start);
          SkimLine();
          break;
        case vwStatic:
          Next();
          if (!StaticIf()) Unexpected(true);
          break;
        case vwStruct:
          Struct(Visibility);
          break;
        case vwModule:
          Module(Visibility);
          break;
        case vwInterface:
          Struct(Visibility, stInterface);
          break;
        default:
          if (AtBranch()) {
            StaticIf();
          } else {
            // One report for a line that is no declaration.
            Unexpected(true);
            SkimLine();
          }
          break;
      }
    }
    while (!Open.empty()) Unclosed();
    for (; !Branches.empty(); Branches.pop_back()) {
      ReportMessage(eiUnterminatedBlock, P.Guards[size_t(Branches.back())].Keyword,
                    "Expected 'endif' to close 'static if'");
    }
  }
};

}  // namespace

void OutlineProgram(TProgram& Program) {
  TOutline Outline{Program, {}, {}, nullptr, {}};
  for (TDocumentInfo* Root : Program.Roots) Outline.Root(Root);
}

}  // namespace torvane
