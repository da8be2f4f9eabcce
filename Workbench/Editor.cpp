#include "Editor.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMimeData>

#include "ScriptText.h"

namespace torvane {

namespace {

using Sc = QsciScintillaBase;

// The undo history's mark of a conversion to UTF-8.
constexpr long ConvertedToUtf8 = 1;

// QScintilla's accessible interface counts the characters from the start of
// the text to the caret at every edit and caret move, which makes each key
// cost time in proportion to the caret's position. Without an assistive
// technology running nobody reads it: the editor gets a plain one then.
QAccessibleInterface* PlainEditorInterface(const QString& Key, QObject* Object) {
  if (Key != QLatin1String("QsciScintilla") || QAccessible::isActive() || !Object->isWidgetType()) return nullptr;
  if (!dynamic_cast<TEditor*>(Object)) return nullptr;
  return new QAccessibleWidget(static_cast<QWidget*>(Object), QAccessible::EditableText);
}

}  // namespace

TEditor::TEditor(QWidget* Parent) : QsciScintilla(Parent) {
  // QScintilla installs its factory when its first editor is made; the one
  // installed last is asked first.
  static const bool Installed = (QAccessible::installFactory(PlainEditorInterface), true);
  (void)Installed;
  // QScintilla answers each notice of an insertion or a deletion with the
  // same count, and the notices' flags (made by the user, by undo, ...) would
  // let them through: only the notices that come before a change are asked
  // for. They still bring the change signal (textChanged) for every change.
  // The history's own marks come too, as undo and redo reach them.
  SendScintilla(SCI_SETMODEVENTMASK, SC_MOD_BEFOREINSERT | SC_MOD_BEFOREDELETE | SC_MOD_CONTAINER);
  connect(this, &QsciScintillaBase::SCN_MODIFIED, this,
          [this](int, int Type, const char*, int, int, int, int, int, int Token, int) { UndoneOrRedone(Type, Token); });
}

// Undo takes the text back to its Latin-1 bytes before it reaches the mark,
// redo passes the mark before it brings the UTF-8 bytes again.
void TEditor::UndoneOrRedone(int Type, int Token) {
  if (!(Type & SC_MOD_CONTAINER) || !(Type & (SC_PERFORMED_UNDO | SC_PERFORMED_REDO)) || Token != ConvertedToUtf8) return;
  SetUtf8((Type & SC_PERFORMED_REDO) != 0);
  if (EncodingChanged) EncodingChanged();
}

bool TEditor::Utf8() const { return SendScintilla(SCI_GETCODEPAGE) == SC_CP_UTF8; }

void TEditor::SetUtf8(bool On) { SendScintilla(SCI_SETCODEPAGE, On ? SC_CP_UTF8 : 0); }

bool TEditor::CanHold(const QString& Text) const {
  if (Utf8()) return true;
  for (const QChar C : Text)
    if (C.unicode() > 0xFF) return false;
  return true;
}

std::string TEditor::Bytes() const {
  std::string Text(size_t(SendScintilla(SCI_GETLENGTH)) + 1, '\0');
  SendScintilla(SCI_GETTEXT, Text.size(), static_cast<void*>(Text.data()));
  Text.pop_back();
  return Text;
}

void TEditor::ConvertToUtf8() {
  if (Utf8()) return;
  const std::string Old = Bytes();
  // A position moves on by one byte for each byte of 0x80 or more before it.
  const auto Moved = [&](long Position) {
    long Extra = 0;
    for (long I = 0; I < Position; ++I) Extra += uint8_t(Old[size_t(I)]) >= 0x80;
    return Position + Extra;
  };
  const long Anchor = Moved(SendScintilla(SCI_GETANCHOR)), Caret = Moved(SendScintilla(SCI_GETCURRENTPOS));
  const std::string New = Latin1ToUtf8(Old);
  SetUtf8(true);
  SendScintilla(SCI_BEGINUNDOACTION);
  SendScintilla(SCI_ADDUNDOACTION, ConvertedToUtf8, 0L);
  SendScintilla(SCI_CLEARALL);
  SendScintilla(SCI_ADDTEXT, static_cast<unsigned long>(New.size()), New.data());
  SendScintilla(SCI_ENDUNDOACTION);
  SendScintilla(SCI_SETSEL, static_cast<unsigned long>(Anchor), Caret);
}

bool TEditor::Admit(const QString& Text) const {
  if (CanHold(Text)) return true;
  return CannotHold && CannotHold(Text) && CanHold(Text);
}

void TEditor::keyPressEvent(QKeyEvent* E) {
  if (!E->text().isEmpty() && !Admit(E->text())) {
    E->accept();
    return;
  }
  QsciScintilla::keyPressEvent(E);
}

void TEditor::inputMethodEvent(QInputMethodEvent* E) {
  if (!E->commitString().isEmpty() && !Admit(E->commitString())) {
    E->accept();
    return;
  }
  QsciScintilla::inputMethodEvent(E);
}

QByteArray TEditor::fromMimeData(const QMimeData* Source, bool& Rectangular) const {
  if (Source->hasText() && !Admit(Source->text())) return QByteArray();
  return QsciScintilla::fromMimeData(Source, Rectangular);
}

}  // namespace torvane
