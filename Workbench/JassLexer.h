// Colouring of the editor by the checker's own token boundaries: a
// QScintilla lexer over the library's line lexer. Scintilla asks for the
// lines from the first one an edit touched to the end of the view; each line
// starts from the state the line before it ended in, read from the style of
// that line's break.
#pragma once

#include <Qsci/qscilexercustom.h>

#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "Index.h"
#include "Lexer.h"

namespace torvane {

enum TJassStyle {
  jsDefault,     // white space, operators and punctuation
  jsComment,
  jsDirective,   // a "//!" line that opens a child document
  jsKeyword,
  jsType,        // the built-in types
  jsIdentifier,
  jsNumber,
  jsRawId,
  jsString,
  jsEscape,
  jsBadEscape,
  jsInvalid,     // invalid characters, and a NUL byte
  jsUnchecked,   // the text after a NUL, which the check never reaches
  // Names by what the last check found them to be: natives, and the
  // functions, variables and constants of the standard files.
  jsNative,
  jsStandardFunction,
  jsStandardGlobal,
  jsStandardConstant,
  jsStyleCount
};

class TJassLexer : public QsciLexerCustom {
 public:
  explicit TJassLexer(QObject* Parent = nullptr);

  const char* language() const override { return "JASS"; }
  QString description(int Style) const override;
  QColor defaultColor(int Style) const override;
  QFont defaultFont(int Style) const override;
  void styleText(int Start, int End) override;

  // The editor's font for every style.
  void SetEditorFont(const QFont& Font);

  // The style of an identifier: a built-in type, a name of NameStyles, or a
  // plain identifier.
  int IdentifierStyle(std::string_view Name) const;

  // Takes the names of a check's index: natives and types wherever
  // declared, and the functions, variables and constants declared before
  // the text OwnText (in the standard files). Whether the styles changed; the text
  // is then styled again as it comes into view.
  bool SetNames(const TIndex& Index, uint32_t OwnText);

  // Whether vJass's words (library, struct, method, thistype, ...) are
  // coloured as keywords; whether that changed, the text then styled again.
  bool SetVJass(bool VJass);

  // The style Piece gets, given the identifier styling above.
  int StyleOf(const TLexPiece& Piece) const;

 private:
  struct THash {
    using is_transparent = void;
    size_t operator()(std::string_view Name) const { return std::hash<std::string_view>()(Name); }
  };
  void Restyle();

  QFont FFont;
  bool FVJass = false;
  std::vector<char> FStyles;  // of the lines being styled
  std::unordered_map<std::string, char, THash, std::equal_to<>> FNames;  // a name's style
};

}  // namespace torvane
