// One check of the editor's text after the standard files, with everything
// its trees point into. It is made on the window's thread, checked and freed
// on the check thread (TCheckThread), and read on the window's thread in
// between.
#pragma once

#include <QStringList>

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "Index.h"

namespace torvane {

struct TDocument;
struct TDocumentInfo;
class TProgram;

// A standard file as the check read it.
struct TStandardRun {
  QString Name;
  std::string Text;  // the tree points into it
  TDocumentInfo* Root = nullptr;
  std::string Reason;  // why it could not be read
};

// A standard file given as its text: a map's own, out of its archive.
struct TGivenText {
  QString Name;
  std::string Text;
};

struct TCheckRun {
  std::vector<char> Text;      // the editor's bytes and a NUL
  uint64_t Generation = 0;     // the editor text's, when it was taken
  uint64_t Ticket = 0;         // which check of the window this is
  QString FileName;            // the editor's file; empty for a text never saved
  bool VJass = false;          // checked as a vJass program of that one file (IsVJassText)
  QStringList StandardFiles;
  std::vector<TGivenText> GivenStandard;  // when not empty, used instead of StandardFiles
  std::vector<TStandardRun> Standard;
  TDocument* Scope = nullptr;  // the global scope of the standard files and the text
  TDocumentInfo* Root = nullptr;
  const char* End = nullptr;   // where the check of Text stopped
  std::string Time;            // milliseconds the check of Text took
  std::string Failure;         // what the check threw, if it did
  // The names of the standard files (StandardIndex) and of Text (Index,
  // resting on it), in byte offsets; they outlive the trees.
  std::unique_ptr<TIndex> StandardIndex;
  std::unique_ptr<TIndex> Index;
  uint32_t OwnText = 0;        // Text's number in Index
  std::vector<const TStandardRun*> Indexed;  // the standard file of each earlier text number
  // vJass: the program, which owns Root and the trees of the files Text
  // imports; those files, numbered after OwnText in Index and Indexed.
  std::unique_ptr<TProgram> Program;
  std::vector<TStandardRun> Imported;

  TCheckRun();
  TCheckRun(const TCheckRun&) = delete;
  TCheckRun& operator=(const TCheckRun&) = delete;
  // Frees the trees and the scope.
  ~TCheckRun();

  // Reads and checks the standard files, then checks Text, in one scope:
  // as JASS, or as a vJass program when VJass is set.
  void Check();
  // Whether a NUL inside Text ended the check before its end.
  bool StoppedEarly() const { return End && End != Text.data() + Text.size() - 1; }
  // Whether the check went through and left an index.
  bool Indexes() const { return Index && Failure.empty(); }
  // The checked bytes of an indexed text.
  std::string_view Bytes(uint32_t Number) const;

 private:
  void CheckProgramText();
};

// Whether the editor's text is checked as vJass, by the rule every front
// end follows (Dialect.h): a .vj or .vjass file always, an .ai file never,
// any other (a .j file, a text never saved) by its text.
bool IsVJassText(const QString& FileName, std::string_view Text);

}  // namespace torvane
