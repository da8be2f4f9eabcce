#include "Preprocessor.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string_view>
#include <system_error>

#include "ScannerHandlers.h"
#include "WordScan.h"

namespace torvane {

namespace fs = std::filesystem;

void FreeVJassText(TVJassText* Text) { delete Text; }

TDirective* TVJassText::DirectiveAt(const char* Start) {
  auto At = std::lower_bound(Directives.begin(), Directives.end(), Start,
                             [](const TDirective& D, const char* P) { return D.Start < P; });
  return At != Directives.end() && At->Start == Start ? &*At : nullptr;
}

TSourcePlace SourcePlaceOf(const TDocumentInfo* Document, const char* At, uint32_t Length,
                           uint32_t Line, const char* LineStart) {
  while (Document->VJass && !Document->VJass->Map().empty()) {
    const std::vector<TExpansionPiece>& Pieces = Document->VJass->Map();
    auto PieceOf = [&Pieces](uint32_t Offset) {
      auto After = std::upper_bound(Pieces.begin(), Pieces.end(), Offset,
                                    [](uint32_t O, const TExpansionPiece& P) { return O < P.At; });
      return After == Pieces.begin() ? Pieces.begin() : std::prev(After);
    };
    auto Original = [](const TExpansionPiece& Piece, uint32_t Offset) {
      return Piece.Offset + (Offset >= Piece.At ? Offset - Piece.At : 0);
    };
    const uint32_t Offset = uint32_t(At - Document->Input);
    auto First = PieceOf(Offset);
    const uint32_t Start = Original(*First, Offset);
    // A stretch over several pieces ends where its last byte came from when
    // that is on the first's line, else where the argument's "$name$" ends,
    // else with its first piece.
    auto Last = Length > 0 ? PieceOf(Offset + Length - 1) : First;
    if (Last != First) {
      const uint32_t Stop = Original(*Last, Offset + Length - 1) + 1;
      if (Last->Source == First->Source && Last->Line == First->Line && Stop > Start)
        Length = Stop - Start;
      else if (Last->PlaceholderEnd > Start && First->Source == Document->VJass->Macro->Document)
        Length = Last->PlaceholderEnd - Start;
      else
        Length = std::next(First)->At - Offset;
    }
    Document = First->Source;
    At = Document->Input + Start;
    Line = First->Line;
    LineStart = Document->Input + First->LineOffset;
  }
  return {Document, uint32_t(At - Document->Input), Length, Line, uint32_t(At - LineStart) + 1};
}

std::string ImportedPath(const std::string& From, const std::string& Written) {
  std::string Path = Written;
  std::replace(Path.begin(), Path.end(), '\\', '/');
  const fs::path Named(Path);
  if (Named.is_absolute()) return Named.lexically_normal().generic_string();
  return (fs::path(From).parent_path() / Named).lexically_normal().generic_string();
}

namespace {

// At most this many runs inside one another's expansions, and imports
// inside one another.
constexpr int MaxMacroNesting = 64;
constexpr int MaxImportNesting = 32;
// A program's text macro runs, and the bytes of their macros' bodies, at
// the most: far above what real maps run, and a bound on runs that multiply.
constexpr size_t MostMacroRuns = size_t(1) << 16;
constexpr size_t MostExpandedBytes = size_t(32) << 20;
// A program's imported files at the most, for the same reason.
constexpr size_t MostImports = size_t(1) << 12;

const char* LineEndOf(const char* P) {
  P = SkipCommentText(P);
  while (!IsLineEnd(*P)) ++P;
  return P;
}

// The start of the line after the one that ends at LineEnd (LineEnd itself
// at the end of the text).
const char* LineAfter(const char* LineEnd) {
  if (*LineEnd == '\r' && LineEnd[1] == '\n') return LineEnd + 2;
  return *LineEnd ? LineEnd + 1 : LineEnd;
}

TRangeInfo RangeOf(TDocumentInfo* Document, const char* Start, const char* Stop, uint32_t Line,
                   const char* LineStart) {
  TRangeInfo Range;
  Range.Start = Start;
  Range.Stop = Stop;
  Range.Document = Document;
  Range.Line = Line;
  Range.LineStart = LineStart;
  return Range;
}

std::string Quoted(const char* Start, const char* Stop) { return QuotedText(std::string(Start, Stop)); }

// Reads the words and strings of one directive's line.
struct TLineReader {
  const char* P;
  const char* End;

  void SkipWhite() {
    while (P < End && IsWhite(*P)) ++P;
  }
  // A word of identifier characters.
  bool Word(const char*& Start, const char*& Stop) {
    SkipWhite();
    Start = P;
    while (P < End && IsIdentifierChar(*P)) ++P;
    Stop = P;
    return Stop > Start;
  }
  bool WordIs(const char* Text) {
    const char* Saved = P;
    const char *Start, *Stop;
    if (Word(Start, Stop) && size_t(Stop - Start) == std::strlen(Text) &&
        std::memcmp(Start, Text, size_t(Stop - Start)) == 0)
      return true;
    P = Saved;
    return false;
  }
  bool Char(char C) {
    SkipWhite();
    if (P < End && *P == C) {
      ++P;
      return true;
    }
    return false;
  }
  // A string in double quotes: [Start, Stop) is its text; a backslash
  // keeps the character after it in the string.
  bool String(const char*& Start, const char*& Stop) {
    if (!Char('"')) return false;
    Start = P;
    while (P < End && *P != '"') P += *P == '\\' && P + 1 < End ? 2 : 1;
    Stop = P;
    if (P == End) return false;
    ++P;
    return true;
  }
};

// Whether the line at LineStart is "//! Word", the end of a block.
bool IsEndDirective(const char* LineStart, const char* Word) {
  const char* P = LineStart;
  while (IsWhite(*P)) ++P;
  if (P[0] != '/' || P[1] != '/' || P[2] != '!') return false;
  TLineReader Reader{P + 3, LineEndOf(P)};
  return Reader.WordIs(Word);
}

// The blocks passed over whole, with the word that ends each.
struct TBlockWords {
  const char* Open;
  const char* Close;
};
constexpr TBlockWords Blocks[] = {
    {"novjass", "endnovjass"},
    {"zinc", "endzinc"},
    {"inject", "endinject"},
    {"externalblock", "endexternalblock"},
    {"textmacro", "endtextmacro"},
    {"textmacro_once", "endtextmacro"},
};

// A new child of Owner at the directive D, with a copy of Text and Vjass.
TDocumentInfo* NewChild(TDocumentInfo* Owner, TDirective& D, const std::string& Name,
                        const std::string& Text, TVJassText* Vjass) {
  auto* Child = new TDocumentInfo;
  Child->Name = Name;
  char* Buffer = new char[Text.size() + 1];
  std::memcpy(Buffer, Text.c_str(), Text.size() + 1);
  Child->Input = Buffer;
  Child->Owner = Owner;
  Child->Start = D.Start;
  Child->Stop = D.LineEnd;
  Child->Line = D.Line;
  Child->LineStart = D.LineStart;
  Child->Next = Owner->Children;
  Owner->Children = Child;
  Child->VJass = Vjass;
  D.Child = Child;
  return Child;
}

}  // namespace

// A directive starts with "//!", and a module's first and last lines hold
// the word "module": a text with neither, as most expansions and pasted
// modules are, gives the preprocessor nothing to read.
static bool MayHoldDirectives(const char* Text) {
  return std::strstr(Text, "//!") || std::strstr(Text, "module");
}

// The line at P, its first word, when it opens a module ("[private|public]
// module NAME") or ends the one Open: the module's text is kept.
void TPreprocessor::ModuleLine(const TDocumentInfo* Document, const char* P, uint32_t Line, const char* LineStart,
                               std::unique_ptr<TModuleText>& Open, std::vector<std::string>& Scopes) {
  // Most lines that start with these letters are code: the first word
  // tells, before the line is read.
  switch (*P) {
    case 'l': if (P[1] != 'i') return; break;
    case 's': if (P[1] != 'c') return; break;
    case 'e': if (P[1] != 'n' || P[2] != 'd') return; break;
    case 'm': if (P[1] != 'o') return; break;
    case 'p': if (P[1] != 'r' && P[1] != 'u') return; break;
    default: return;
  }
  const char* WordStop = P;
  while (IsIdentifierChar(*WordStop)) ++WordStop;
  const std::string_view First(P, size_t(WordStop - P));
  // The libraries and scopes around, for the names of public modules.
  if (First == "library" || First == "library_once" || First == "scope") {
    TLineReader Reader{P, LineEndOf(P)};
    const char *Start, *Stop;
    Reader.Word(Start, Stop);
    if (Reader.Word(Start, Stop)) Scopes.emplace_back(Start, Stop);
    return;
  }
  if (First == "endlibrary" || First == "endscope") {
    if (!Scopes.empty()) Scopes.pop_back();
    return;
  }
  if (First != "endmodule" && First != "module" && First != "private" && First != "public") return;
  TLineReader Reader{P, LineEndOf(P)};
  if (Reader.WordIs("endmodule")) {
    if (!Open) return;
    Open->BodyStop = LineStart;
    Open->EndLine = Line;
    FModuleNames[Open->NameStart] = Open.get();
    FModules.push_back(std::move(Open));
    return;
  }
  const bool Public = Reader.WordIs("public");
  if (!Public && !Reader.WordIs("private")) Reader.P = P;
  const char *Start, *Stop;
  if (!Reader.WordIs("module") || !Reader.Word(Start, Stop)) return;
  Open = std::make_unique<TModuleText>();
  Open->Public = Public;
  for (const std::string& Name : Scopes) Open->Prefix += (Open->Prefix.empty() ? "" : "_") + Name;
  Open->Name.assign(Start, Stop);
  Open->Document = Document;
  Open->NameStart = Start;
  Open->Line = Line;
  Open->Body = LineAfter(Reader.End);
}

const TModuleText* TPreprocessor::ModuleAt(const char* NameStart) const {
  auto Found = FModuleNames.find(NameStart);
  return Found == FModuleNames.end() ? nullptr : Found->second;
}

TDocumentInfo* TPreprocessor::Paste(TDocumentInfo* Owner, const TModuleText& Module, const char* Start,
                                    const char* LineEnd, uint32_t Line, const char* LineStart) {
  // Every paste of a module is the same text with the same map: the first
  // makes them, the others copy them.
  auto [Cached, First] = FPastes.try_emplace(&Module);
  TPaste& Paste = Cached->second;
  if (First) {
    const TDocumentInfo* Source = Module.Document;
    uint32_t BodyLine = Module.Line + 1;
    auto Pieces = std::make_shared<std::vector<TExpansionPiece>>();
    Paste.Text.reserve(size_t(Module.BodyStop - Module.Body));
    for (const char* At = Module.Body; At < Module.BodyStop; ++BodyLine) {
      const char* Stop = LineAfter(LineEndOf(At));
      if (Stop > Module.BodyStop) Stop = Module.BodyStop;
      const uint32_t Offset = uint32_t(At - Source->Input);
      Pieces->push_back({uint32_t(Paste.Text.size()), Source, Offset, BodyLine, Offset, 0});
      Paste.Text.append(At, Stop);
      At = Stop;
    }
    Paste.Pieces = std::move(Pieces);
    Paste.Plain = !MayHoldDirectives(Paste.Text.c_str());
  }
  auto* Text = new TVJassText;
  Text->Module = &Module;
  Text->PastedPieces = Paste.Pieces;
  TDirective D;
  D.Start = Start;
  D.LineEnd = LineEnd;
  D.Line = Line;
  D.LineStart = LineStart;
  TDocumentInfo* Child = NewChild(Owner, D, "module " + Module.Name, Paste.Text, Text);
  if (!Paste.Plain) Read(Child);
  return Child;
}

const TMacro* TPreprocessor::FindMacro(const char* Start, const char* Stop) const {
  auto Found = FMacros.find(std::string(Start, Stop));
  return Found == FMacros.end() ? nullptr : Found->second.get();
}

// Whether Path is absolute and already in its normal form: no empty, "."
// or ".." parts, no trailing separator. On Windows such a path still lacks
// its drive.
static bool IsNormalAbsolute(std::string_view Path) {
#ifdef _WIN32
  return false;
#endif
  if (Path.size() < 2 || Path[0] != '/' || Path.back() == '/') return false;
  for (size_t I = 0; I < Path.size(); ++I) {
    if (Path[I] != '/') continue;
    const std::string_view Part = Path.substr(I + 1, Path.find('/', I + 1) - (I + 1));
    if (Part.empty() || Part == "." || Part == "..") return false;
  }
  return true;
}

bool TPreprocessor::FirstImport(const std::string& Path) {
  if (IsNormalAbsolute(Path)) return FFiles.insert(Path).second;
  std::error_code Error;
  fs::path Absolute = fs::absolute(fs::path(Path), Error);
  const std::string Key = (Error ? fs::path(Path) : Absolute).lexically_normal().generic_string();
  return FFiles.insert(Key).second;
}

void TPreprocessor::AddFile(TDocumentInfo* Root, const std::string& Path) {
  if (!Root->VJass) Root->VJass = new TVJassText;
  Root->VJass->Path = Path;
  FirstImport(Path);
  Read(Root);
}

void TPreprocessor::Define(TDocumentInfo* Document, std::unique_ptr<TMacro> Macro) {
  // The compiler reads the definitions of its files, not of expansions.
  if (Document->VJass->Macro) return;
  auto [Slot, Inserted] = FMacros.try_emplace(Macro->Name);
  if (Inserted) {
    Slot->second = std::move(Macro);
  } else if (!Macro->Once && !Slot->second->Once) {
    ReportMessage(eiRedeclared,
                  RangeOf(Document, Macro->NameStart, Macro->NameStop, Macro->Line, Macro->LineStart),
                  Quoted(Macro->NameStart, Macro->NameStop) + " has already been declared as a textmacro");
  }
}

// The file a vJass import names: next to the importing file, then in each
// import folder; an imported file's name is the path it was found at.
void TPreprocessor::Import(TDocumentInfo* Owner, TDirective& D, const std::string& Written) {
  const TDocumentInfo* File = Owner;
  while (File->Owner && (!File->VJass || File->VJass->Path.empty())) File = File->Owner;
  std::vector<std::string> Candidates{ImportedPath(File->VJass ? File->VJass->Path : "", Written)};
  for (const std::string& Folder : FOptions.ImportPaths)
    Candidates.push_back(ImportedPath(Folder + "/", Written));
  int Depth = 0;
  for (const TDocumentInfo* Doc = Owner; Doc; Doc = Doc->Owner)
    if (Doc->VJass && !Doc->VJass->Path.empty()) ++Depth;
  if (Depth >= MaxImportNesting || FImports >= MostImports) {
    if (!FTooManyImports)
      TErrorInfo::Create(eiNestingTooDeep, RangeOf(Owner, D.Start, D.LineEnd, D.Line, D.LineStart))->ReportAside();
    FTooManyImports = true;
    return;
  }
  std::string Text;
  for (const std::string& Path : Candidates) {
    if (!FOptions.ReadFile || !FOptions.ReadFile(Path, Text)) continue;
    if (!FirstImport(Path)) return;
    ++FImports;
    auto* Vjass = new TVJassText;
    Vjass->Path = Path;
    D.Kind = drImport;
    Read(NewChild(Owner, D, Path, Text, Vjass));
    return;
  }
  ReportMessage(eiImportNotFound, RangeOf(Owner, D.Start, D.LineEnd, D.Line, D.LineStart),
                "Cannot find the imported file '" + Written + "'");
}

// The directives of Document's text. It walks the text as the scanner
// will: a "//!" is a directive at the start of a line, outside strings and
// comments; delimited comments nest and may span lines.
void TPreprocessor::Read(TDocumentInfo* Document) {
  if (!MayHoldDirectives(Document->Input)) return;
  TVJassText& Vjass = *Document->VJass;
  const char* P = Document->Input;
  uint32_t Line = 0;
  const char* LineStart = P;
  bool TokenOnLine = false;
  auto Break = [&] {
    if (*P == '\r' && P[1] == '\n') ++P;
    ++P;
    ++Line;
    LineStart = P;
  };
  auto Report = [&](TErrorType Kind, const char* Start, const char* Stop, const std::string& Message) {
    ReportMessage(Kind, RangeOf(Document, Start, Stop, Line, LineStart), Message);
  };
  std::unique_ptr<TModuleText> Open;  // the module whose "endmodule" is still to come
  std::vector<std::string> Scopes;     // the libraries and scopes open, by name
  for (;;) {
    const char C = *P;
    if (C == '\0') return;
    if (C == '\n' || C == '\r') {
      Break();
      TokenOnLine = false;
    } else if (IsWhite(C)) {
      P = SkipBlanks(P + 1);
    } else if (C == '/' && P[1] == '/' && P[2] == '!' && IsWhite(P[3]) && !TokenOnLine) {
      TDirective D;
      D.Start = P;
      D.LineEnd = LineEndOf(P);
      D.Line = Line;
      D.LineStart = LineStart;
      TLineReader Reader{P + 3, D.LineEnd};
      const char *Word, *WordStop;
      Reader.Word(Word, WordStop);
      const std::string Command(Word, WordStop);
      P = D.LineEnd;
      const TBlockWords* Block = nullptr;
      for (const TBlockWords& B : Blocks)
        if (Command == B.Open) Block = &B;
      bool StrayEnd = false;
      for (const TBlockWords& B : Blocks)
        if (Command == B.Close) StrayEnd = true;
      if (Block) {
        // Its lines are passed over up to the line of its end.
        D.Kind = Command.rfind("textmacro", 0) == 0 ? drTextMacro : drBlock;
        const char* End = D.LineEnd;
        const char* Start = LineStart;
        uint32_t EndLine = Line;
        bool Closed = false;
        while (*End && !Closed) {
          Start = LineAfter(End);
          ++EndLine;
          End = LineEndOf(Start);
          Closed = IsEndDirective(Start, Block->Close);
        }
        // Unclosed, it runs to the end of the text.
        D.Resume = End;
        D.ResumeLineStart = Start;
        D.ResumeLine = EndLine;
        std::string Opener = Command;
        if (D.Kind == drTextMacro) {
          auto Macro = std::make_unique<TMacro>();
          Macro->Once = Command == "textmacro_once";
          Macro->Document = Document;
          Macro->Line = Line;
          Macro->LineStart = LineStart;
          if (!Reader.Word(Macro->NameStart, Macro->NameStop)) {
            Report(eiDirective, D.Start, D.LineEnd,
                   "Expected the macro's name after '//! " + Command + "'");
          } else {
            Macro->Name.assign(Macro->NameStart, Macro->NameStop);
            Opener += " " + Macro->Name;
            if (Reader.WordIs("takes")) {
              do {
                const char *Start, *Stop;
                if (Reader.Word(Start, Stop)) Macro->Parameters.emplace_back(Start, Stop);
              } while (Reader.Char(','));
            }
            Macro->Body = LineAfter(D.LineEnd);
            Macro->BodyLine = Line + 1;
            Macro->BodyStop = Closed ? Start : End;
            Define(Document, std::move(Macro));
          }
        }
        if (!Closed)
          Report(eiUnterminatedBlock, D.Start, D.LineEnd,
                 "Expected '//! " + std::string(Block->Close) + "' to close '" + Opener + "'");
        if (Command == "zinc")
          Report(eiZincSkipped, D.Start, D.LineEnd, "Zinc code is not checked: the block is skipped");
        Vjass.Directives.push_back(std::move(D));
        const TDirective& Kept = Vjass.Directives.back();
        P = Kept.Resume;
        Line = Kept.ResumeLine;
        LineStart = Kept.ResumeLineStart;
        continue;
      }
      if (StrayEnd) {
        Report(eiDirective, D.Start, D.LineEnd,
               "'//! " + Command + "' does not end a block");
      } else if (Command == "runtextmacro") {
        D.Kind = drRun;
        D.Optional = Reader.WordIs("optional");
        bool Good = Reader.Word(D.NameStart, D.NameStop) && Reader.Char('(');
        if (Good && !Reader.Char(')')) {
          do {
            TMacroArgument Argument;
            Good = Reader.String(Argument.Start, Argument.Stop);
            if (Good) D.Arguments.push_back(Argument);
          } while (Good && Reader.Char(','));
          Good = Good && Reader.Char(')');
        }
        if (!Good) {
          D.Kind = drLine;
          Report(eiDirective, D.Start, D.LineEnd,
                 "Expected '//! runtextmacro [optional] NAME(\"argument\", ...)'");
        }
      } else if (Command == "import") {
        std::string Language = "vjass";
        for (const char* Kind : {"vjass", "zinc", "comment"})
          if (Reader.WordIs(Kind)) Language = Kind;
        const char *Start, *Stop;
        if (!Reader.String(Start, Stop)) {
          Report(eiDirective, D.Start, D.LineEnd, "Expected a file name in quotes after '//! import'");
        } else if (Language == "zinc") {
          Report(eiZincSkipped, D.Start, D.LineEnd,
                 "Zinc code is not checked: " + Quoted(Start, Stop) + " is skipped");
        } else if (Language == "vjass") {
          Import(Document, D, std::string(Start, Stop));
        }
      }
      Vjass.Directives.push_back(std::move(D));
    } else if (C == '/' && P[1] == '/') {
      P = LineEndOf(P);
    } else if (C == '/' && P[1] == '*') {
      P += 2;
      for (int Depth = 1; *P && Depth > 0;) {
        if (P[0] == '/' && P[1] == '*') {
          ++Depth;
          P += 2;
        } else if (P[0] == '*' && P[1] == '/') {
          --Depth;
          P += 2;
        } else if (IsLineEnd(*P)) {
          Break();
        } else {
          P = SkipDelimitedCommentText(P + 1);
        }
      }
    } else if (C == '"') {
      TokenOnLine = true;
      for (++P; *P && *P != '"';) {
        if (*P == '\\' && P[1] && !IsLineEnd(P[1])) {
          P += 2;
        } else if (IsLineEnd(*P) || (*P == '\\' && IsLineEnd(P[1]))) {
          if (*P == '\\') ++P;
          if (!*P) break;  // a backslash that ends the text
          Break();
        } else {
          P = SkipStringText(P + 1);
        }
      }
      if (*P) ++P;
    } else if (C == '\'') {
      TokenOnLine = true;
      for (++P; !IsLineEnd(*P) && *P != '\'';) ++P;
      if (*P == '\'') ++P;
    } else {
      if (!TokenOnLine && (C == 'm' || C == 'p' || C == 'e' || C == 'l' || C == 's'))
        ModuleLine(Document, P, Line, LineStart, Open, Scopes);
      TokenOnLine = true;
      P = SkipPlainCode(P + 1);
    }
  }
}

TDocumentInfo* TPreprocessor::Expand(TDocumentInfo* Owner, TDirective& D) {
  if (D.Expanded) return D.Child;
  D.Expanded = true;
  const TRangeInfo Name = RangeOf(Owner, D.NameStart, D.NameStop, D.Line, D.LineStart);
  const TMacro* Macro = FindMacro(D.NameStart, D.NameStop);
  if (!Macro) {
    if (!D.Optional)
      ReportMessage(eiUndefinedMacro, Name, "Undefined text macro " + Quoted(D.NameStart, D.NameStop));
    return nullptr;
  }
  if (D.Arguments.size() != Macro->Parameters.size()) {
    auto Count = [](size_t N) { return std::to_string(N) + (N == 1 ? " argument" : " arguments"); };
    ReportMessage(eiMacroArguments, Name,
                  "Text macro '" + Macro->Name + "' takes " + Count(Macro->Parameters.size()) +
                      ", but found " + std::to_string(D.Arguments.size()));
    return nullptr;
  }
  int Depth = 0;
  for (const TDocumentInfo* Doc = Owner; Doc; Doc = Doc->Owner)
    if (Doc->VJass && Doc->VJass->Macro) ++Depth;
  if (Depth >= MaxMacroNesting) {
    TErrorInfo::Create(eiNestingTooDeep, Name)->ReportAside();
    return nullptr;
  }
  const size_t BodySize = size_t(Macro->BodyStop - Macro->Body);
  if (++FMacroRuns > MostMacroRuns || (FExpandedBytes += BodySize) > MostExpandedBytes) {
    if (!FTooMuchExpanded) TErrorInfo::Create(eiNestingTooDeep, Name)->ReportAside();
    FTooMuchExpanded = true;
    return nullptr;
  }

  auto* Text = new TVJassText;
  Text->Macro = Macro;
  // The expansion is made in a buffer kept from one run to the next.
  std::string& Out = FExpansion;
  Out.clear();
  Out.reserve(size_t(Macro->BodyStop - Macro->Body) + 64);
  const TDocumentInfo* Source = Macro->Document;
  const uint32_t RunLine = uint32_t(D.LineStart - Owner->Input);
  uint32_t BodyLine = Macro->BodyLine;
  for (const char* LineStart = Macro->Body; LineStart < Macro->BodyStop; ++BodyLine) {
    const char* LineStop = LineAfter(LineEndOf(LineStart));
    if (LineStop > Macro->BodyStop) LineStop = Macro->BodyStop;
    const uint32_t LineOffset = uint32_t(LineStart - Source->Input);
    auto FromBody = [&](const char* At) {
      Text->Pieces.push_back({uint32_t(Out.size()), Source, uint32_t(At - Source->Input), BodyLine, LineOffset, 0});
    };
    FromBody(LineStart);
    const char* Copied = LineStart;
    for (const char* P = LineStart; P < LineStop; ++P) {
      P = static_cast<const char*>(std::memchr(P, '$', size_t(LineStop - P)));
      if (!P) break;
      const char* Close = P + 1;
      while (Close < LineStop && IsIdentifierChar(*Close)) ++Close;
      if (Close == P + 1 || Close == LineStop || *Close != '$') continue;
      auto Parameter = std::find(Macro->Parameters.begin(), Macro->Parameters.end(),
                                 std::string_view(P + 1, size_t(Close - P - 1)));
      if (Parameter == Macro->Parameters.end()) continue;
      const TMacroArgument& Argument = D.Arguments[size_t(Parameter - Macro->Parameters.begin())];
      Out.append(Copied, P);
      Text->Pieces.push_back({uint32_t(Out.size()), Owner, uint32_t(Argument.Start - Owner->Input), D.Line,
                              RunLine, uint32_t(Close + 1 - Source->Input)});
      Out.append(Argument.Start, Argument.Stop);
      P = Close;
      Copied = Close + 1;
      FromBody(Copied);
    }
    Out.append(Copied, LineStop);
    LineStart = LineStop;
  }

  TDocumentInfo* Child = NewChild(Owner, D, "textmacro " + Macro->Name, Out, Text);
  Read(Child);
  return Child;
}

}  // namespace torvane
