// The "//!" directives of vJass, read from a document's text before any of
// it is scanned: text macros and their runs, imports, and the blocks the
// check skips. A macro run and an import become child documents of the
// document that holds their directive; an expansion maps each of its bytes
// back to the macro's body or to the run's argument it came from.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "Scanner.h"

namespace torvane {

// "//! textmacro NAME [takes a, b]" ... "//! endtextmacro".
struct TMacro {
  std::string Name;
  std::vector<std::string> Parameters;
  bool Once = false;                     // "textmacro_once"
  const TDocumentInfo* Document = nullptr;  // where it is defined
  const char* NameStart = nullptr;
  const char* NameStop = nullptr;
  uint32_t Line = 0;                     // of the "//! textmacro" line
  const char* LineStart = nullptr;
  const char* Body = nullptr;            // the first byte of the line after it
  const char* BodyStop = nullptr;        // the start of the "//! endtextmacro" line
  uint32_t BodyLine = 0;                 // the line Body is on
};

// "module NAME" ... "endmodule": the text that "implement" pastes into a
// struct, as the compiler pastes it.
struct TModuleText {
  std::string Name;
  const TDocumentInfo* Document = nullptr;  // where it is written
  const char* NameStart = nullptr;
  uint32_t Line = 0;                     // of the "module" line
  const char* Body = nullptr;            // the first byte of the line after it
  const char* BodyStop = nullptr;        // the start of the "endmodule" line
  uint32_t EndLine = 0;                  // the "endmodule" line
  // "public module": its name outside is Prefix (the names of the libraries
  // and scopes around it in its file, joined by "_"), "_" and Name.
  bool Public = false;
  std::string Prefix;
};

enum TDirectiveKind : uint8_t {
  drLine,       // a line the check accepts and passes over
  drBlock,      // a block the check passes over: "//! novjass" ... "//! endnovjass", ...
  drTextMacro,  // a macro's definition, passed over as a block
  drRun,        // "//! runtextmacro"
  drImport,     // "//! import" of a file that was read
};

// An argument of a run: the text between its quotes.
struct TMacroArgument {
  const char* Start;
  const char* Stop;
};

struct TDirective {
  TDirectiveKind Kind = drLine;
  const char* Start = nullptr;      // the first "/" of "//!"
  const char* LineEnd = nullptr;    // the line break or NUL that ends its line
  uint32_t Line = 0;
  const char* LineStart = nullptr;
  // A block: the scanner goes on at the line break that ends its closing
  // line (or at the end of the text), on line ResumeLine, which starts at
  // ResumeLineStart.
  const char* Resume = nullptr;
  const char* ResumeLineStart = nullptr;
  uint32_t ResumeLine = 0;
  // A run: "optional", the macro's name and the arguments.
  bool Optional = false;
  const char* NameStart = nullptr;
  const char* NameStop = nullptr;
  std::vector<TMacroArgument> Arguments;
  bool Expanded = false;            // the run was expanded or reported, once
  // A run or an import: its child document, once made.
  TDocumentInfo* Child = nullptr;
};

// A stretch of an expansion and the text it is a copy of.
struct TExpansionPiece {
  uint32_t At;                      // its first byte in the expansion
  const TDocumentInfo* Source;      // the document that holds the original
  uint32_t Offset;                  // the original's first byte in Source's text
  uint32_t Line;                    // the original's line in Source, from 0
  uint32_t LineOffset;              // where that line starts in Source's text
  // An argument's copy: the end of the "$name$" it stands for in the
  // macro's body, in the body's document; 0 for a copy of the body.
  uint32_t PlaceholderEnd = 0;
};

// What a vJass check keeps with a document (TDocumentInfo::VJass).
struct TVJassText {
  std::vector<TDirective> Directives;   // in text order
  std::string Path;                     // a file's: imports are looked up next to it
  const TMacro* Macro = nullptr;        // an expansion's macro
  const TModuleText* Module = nullptr;  // a module's copy
  std::vector<TExpansionPiece> Pieces;  // an expansion's map, in order of At
  // A module's copy shares the map of every copy of its module.
  std::shared_ptr<const std::vector<TExpansionPiece>> PastedPieces;

  const std::vector<TExpansionPiece>& Map() const { return PastedPieces ? *PastedPieces : Pieces; }

  // The directive whose "//!" is at Start, or nullptr.
  TDirective* DirectiveAt(const char* Start);
};

// A place in the author's files.
struct TSourcePlace {
  const TDocumentInfo* Document = nullptr;  // never an expansion
  uint32_t Offset = 0;
  uint32_t Length = 0;
  uint32_t Line = 0;    // from 0
  uint32_t Column = 0;  // from 1, in bytes
};

// Where the Length bytes at At, a position in Document's text on line Line
// (from 0) that starts at LineStart, were written: themselves, or for an
// expansion the bytes of the macro's body or of the run's argument they
// were copied from (followed through expansions inside expansions). A
// stretch that runs from the body into an argument ends where the
// argument's "$name$" ends in the body.
TSourcePlace SourcePlaceOf(const TDocumentInfo* Document, const char* At, uint32_t Length,
                           uint32_t Line, const char* LineStart);

struct TImportOptions {
  // Folders searched, in order, for a file the importing file's folder
  // does not hold.
  std::vector<std::string> ImportPaths;
  // Reads the file at Path whole into Text; false when there is none.
  std::function<bool(const std::string& Path, std::string& Text)> ReadFile;
};

// The macros and imports of one program.
class TPreprocessor {
 public:
  explicit TPreprocessor(TImportOptions Options) : FOptions(std::move(Options)) {}

  // A file of the program, at Path: reads its directives, and those of the
  // files it imports. A file given here is not imported again.
  void AddFile(TDocumentInfo* Root, const std::string& Path);
  // Expands the run D in Owner's text into a child document, the first time
  // it is asked: the child, or nullptr (an undefined macro, the wrong number
  // of arguments, runs nested too deeply), which is reported at the run.
  TDocumentInfo* Expand(TDocumentInfo* Owner, TDirective& D);
  // The macro named [Start, Stop), or nullptr.
  const TMacro* FindMacro(const char* Start, const char* Stop) const;
  const std::vector<std::string>& ImportPaths() const { return FOptions.ImportPaths; }
  // The macros defined, by name.
  const std::unordered_map<std::string, std::unique_ptr<TMacro>>& Macros() const { return FMacros; }
  // The modules read so far, in the order read: a module written in an
  // expansion is read when the expansion is made.
  const std::vector<std::unique_ptr<TModuleText>>& Modules() const { return FModules; }
  // The module whose name starts at NameStart, or nullptr.
  const TModuleText* ModuleAt(const char* NameStart) const;
  // A copy of Module's text pasted at the "implement" line whose word starts
  // at Start (on line Line, which starts at LineStart, of Owner) and ends at
  // LineEnd: a child of Owner, mapped to the module's text, read in turn.
  TDocumentInfo* Paste(TDocumentInfo* Owner, const TModuleText& Module, const char* Start, const char* LineEnd,
                       uint32_t Line, const char* LineStart);

 private:
  void Read(TDocumentInfo* Document);
  void ModuleLine(const TDocumentInfo* Document, const char* P, uint32_t Line, const char* LineStart,
                  std::unique_ptr<TModuleText>& Open, std::vector<std::string>& Scopes);
  void Import(TDocumentInfo* Owner, TDirective& D, const std::string& Written);
  void Define(TDocumentInfo* Document, std::unique_ptr<TMacro> Macro);
  bool FirstImport(const std::string& Path);

  TImportOptions FOptions;
  std::unordered_map<std::string, std::unique_ptr<TMacro>> FMacros;
  std::vector<std::unique_ptr<TModuleText>> FModules;
  std::unordered_map<const char*, const TModuleText*> FModuleNames;  // by NameStart
  std::unordered_set<std::string> FFiles;  // the program's files, by absolute path
  // A module's pasted text and its map, made at its first paste.
  struct TPaste {
    std::string Text;
    std::shared_ptr<const std::vector<TExpansionPiece>> Pieces;
    bool Plain = false;  // the text holds neither a directive nor a module: nothing to read
  };
  std::unordered_map<const TModuleText*, TPaste> FPastes;
  std::string FExpansion;  // the buffer of Expand
  // What the program's text macro runs have made so far, against the bounds
  // that keep runs that each run others from growing without end.
  size_t FMacroRuns = 0;
  size_t FExpandedBytes = 0;
  bool FTooMuchExpanded = false;
  size_t FImports = 0;
  bool FTooManyImports = false;
};

// The path an import names, Written as in the directive, relative to the
// folder of the importing file at From: backslashes are separators.
std::string ImportedPath(const std::string& From, const std::string& Written);

}  // namespace torvane
