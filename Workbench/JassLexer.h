// Colouring of the editor by the checker's own token boundaries: a
// QScintilla lexer over the library's line lexer. Scintilla asks for the
// lines from the first one an edit touched to the end of the view; each line
// starts from the state the line before it ended in, read from the style of
// that line's break.
#pragma once

#include <Qsci/qscilexercustom.h>

#include <string_view>
#include <vector>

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

  // The style of an identifier. Names the checker knows from elsewhere (a
  // standard file's natives and functions) can be told apart here.
  virtual int IdentifierStyle(std::string_view Name) const;

  // The style Piece gets, given the identifier styling above.
  int StyleOf(const TLexPiece& Piece) const;

 private:
  QFont FFont;
  std::vector<char> FStyles;  // of the lines being styled
};

}  // namespace torvane
