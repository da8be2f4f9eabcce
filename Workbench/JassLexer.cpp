#include "JassLexer.h"

#include <Qsci/qsciscintilla.h>

#include <QColor>

#include <algorithm>

#include "LineTable.h"
#include "VJassWords.h"

namespace torvane {

namespace {

using Sc = QsciScintillaBase;

bool IsBuiltinType(std::string_view Name) {
  return Name == "integer" || Name == "real" || Name == "boolean" || Name == "string" || Name == "handle" ||
         Name == "code";
}

bool IsVJassWord(std::string_view Name) {
  for (const vjasswords::TSpelling& S : vjasswords::Spellings)
    if (Name == S.Text) return true;
  return false;
}

}  // namespace

TJassLexer::TJassLexer(QObject* Parent) : QsciLexerCustom(Parent) {}

QString TJassLexer::description(int Style) const {
  static const char* const Names[jsStyleCount] = {
      "Default", "Comment", "Directive", "Keyword", "Type", "Identifier", "Number",
      "Raw id", "String", "Escape", "Invalid escape", "Invalid character", "Not checked",
      "Native", "Standard function", "Standard variable", "Standard constant"};
  return Style >= 0 && Style < jsStyleCount ? QString::fromLatin1(Names[Style]) : QString();
}

QColor TJassLexer::defaultColor(int Style) const {
  switch (Style) {
    case jsComment: return QColor(0x00, 0x80, 0x00);
    case jsDirective: return QColor(0x80, 0x00, 0x80);
    case jsKeyword: return QColor(0x00, 0x00, 0xC0);
    case jsType: return QColor(0x00, 0x70, 0x90);
    case jsNumber: return QColor(0xA0, 0x50, 0x00);
    case jsRawId: return QColor(0xA0, 0x50, 0x00);
    case jsString: return QColor(0xA0, 0x10, 0x10);
    case jsEscape: return QColor(0xD0, 0x60, 0x00);
    case jsBadEscape:
    case jsInvalid: return QColor(0xFF, 0x00, 0x00);
    case jsUnchecked: return QColor(0x90, 0x90, 0x90);
    case jsNative: return QColor(0x80, 0x30, 0x00);
    case jsStandardFunction: return QColor(0x00, 0x60, 0x60);
    case jsStandardGlobal: return QColor(0x50, 0x40, 0x90);
    case jsStandardConstant: return QColor(0x70, 0x20, 0x70);
    default: return QColor(0x00, 0x00, 0x00);
  }
}

QFont TJassLexer::defaultFont(int Style) const {
  QFont Font = FFont;
  Font.setBold(Style == jsKeyword || Style == jsDirective);
  return Font;
}

void TJassLexer::SetEditorFont(const QFont& Font) {
  FFont = Font;
  for (int Style = 0; Style < jsStyleCount; ++Style) setFont(defaultFont(Style), Style);
}

int TJassLexer::IdentifierStyle(std::string_view Name) const {
  if (IsBuiltinType(Name)) return jsType;
  if (FNames.empty()) return jsIdentifier;
  const auto Found = FNames.find(Name);
  return Found == FNames.end() ? int(jsIdentifier) : int(Found->second);
}

bool TJassLexer::SetNames(const TIndex& Index, uint32_t OwnText) {
  std::unordered_map<std::string, char, THash, std::equal_to<>> Names;
  const uint32_t Standard = OwnText < Index.EndText() ? Index.Text(OwnText).FirstDeclaration : Index.EndDeclaration();
  for (uint32_t Id = 0; Id < Index.EndDeclaration(); ++Id) {
    const TIndexedDeclaration& D = Index.Declaration(Id);
    if (D.Rejected) continue;
    char Style = jsIdentifier;
    if (D.Kind == dkNative) Style = jsNative;
    else if (D.Kind == dkType) Style = jsType;
    else if (Id >= Standard) continue;
    else if (D.Kind == dkFunction) Style = jsStandardFunction;
    else if (D.Kind == dkGlobal) Style = jsStandardGlobal;
    else if (D.Kind == dkConstant) Style = jsStandardConstant;
    else continue;
    Names.emplace(D.Name, Style);
  }
  if (Names == FNames) return false;
  FNames = std::move(Names);
  Restyle();
  return true;
}

bool TJassLexer::SetVJass(bool VJass) {
  if (VJass == FVJass) return false;
  FVJass = VJass;
  Restyle();
  return true;
}

void TJassLexer::Restyle() {
  if (QsciScintilla* Editor = editor()) {
    // Styled again from the start as far as it is shown; the rest when it
    // comes into view.
    Editor->SendScintilla(Sc::SCI_STARTSTYLING, 0UL, 0L);
    Editor->viewport()->update();
  }
}

int TJassLexer::StyleOf(const TLexPiece& Piece) const {
  switch (Piece.Kind) {
    case lkComment: return jsComment;
    case lkDirective: return jsDirective;
    case lkInvalid:
    case lkEnd: return jsInvalid;
    case lkEscape: return jsEscape;
    case lkBadEscape: return jsBadEscape;
    case lkUnchecked: return jsUnchecked;
    case lkBlank: return jsDefault;
    case lkToken: break;
  }
  switch (Piece.Token) {
    case ttIdentifier:
      if (FVJass && IsVJassWord(std::string_view(Piece.Start, size_t(Piece.Stop - Piece.Start)))) return jsKeyword;
      return IdentifierStyle(std::string_view(Piece.Start, size_t(Piece.Stop - Piece.Start)));
    case ttNumber:
    case ttOctal:
    case ttHex:
    case ttReal: return jsNumber;
    case ttRawId: return jsRawId;
    case ttString: return jsString;
    default: return Piece.Token >= FirstKeyword ? jsKeyword : jsDefault;
  }
}

// Start is the first byte of a line; the lines up to the one holding End - 1
// are styled whole, in one pass over the text and one message.
void TJassLexer::styleText(int Start, int End) {
  QsciScintilla* Editor = editor();
  if (!Editor || Start >= End) return;
  TLexState State = lsCode;
  if (Start > 0) {
    const int Before = int(Editor->SendScintilla(Sc::SCI_GETSTYLEAT, Start - 1));
    State = Before == jsString || Before == jsBadEscape ? lsString : Before == jsUnchecked ? lsUnchecked : lsCode;
  }
  const long Last = Editor->SendScintilla(Sc::SCI_LINEFROMPOSITION, static_cast<unsigned long>(End - 1));
  long Stop = Editor->SendScintilla(Sc::SCI_POSITIONFROMLINE, static_cast<unsigned long>(Last + 1));
  if (Stop < End) Stop = Editor->SendScintilla(Sc::SCI_GETLENGTH);  // the last line
  const long Length = Stop - Start;
  const auto* Text = reinterpret_cast<const char*>(
      Editor->SendScintilla(Sc::SCI_GETRANGEPOINTER, static_cast<unsigned long>(Start), Length));
  FStyles.resize(size_t(Length));
  // Lines end as Scintilla ends them: at LF, CR, or CR LF.
  const std::string_view Range(Text, size_t(Length));
  for (const char *Line = Text, *TextEnd = Text + Length; Line < TextEnd;) {
    const char* Next = Line;
    while (Next < TextEnd && *Next != '\n' && *Next != '\r') ++Next;
    if (Next < TextEnd) Next += LineBreakAt(Range, size_t(Next - Text));
    TLineLexer Lexer(Line, Next, State, Start == 0 && Line == Text);
    for (TLexPiece Piece; Lexer.Next(Piece);)
      std::fill(FStyles.begin() + (Piece.Start - Text), FStyles.begin() + (Piece.Stop - Text), char(StyleOf(Piece)));
    State = Lexer.State();
    Line = Next;
  }
  startStyling(Start);
  Editor->SendScintilla(Sc::SCI_SETSTYLINGEX, static_cast<unsigned long>(Length), FStyles.data());
}

}  // namespace torvane
