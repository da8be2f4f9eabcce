// The script editor: QScintilla with the text held as UTF-8 or Latin-1, a
// character that the text cannot hold refused unless the holder converts the
// text, and the per-keystroke work kept independent of the text's size.
#pragma once

#include <Qsci/qsciscintilla.h>

#include <functional>
#include <string>

namespace torvane {

class TEditor : public QsciScintilla {
 public:
  explicit TEditor(QWidget* Parent = nullptr);

  bool Utf8() const;
  // Holds the bytes as UTF-8 (Scintilla's code page 65001) or as Latin-1.
  void SetUtf8(bool On);
  // Whether the text can hold every character of Text.
  bool CanHold(const QString& Text) const;
  // Re-encodes a Latin-1 text as UTF-8, as one step that undo can take
  // back, encoding and all; the caret and the selection stay on their
  // characters.
  void ConvertToUtf8();
  // Told when undo or redo changed the encoding.
  std::function<void()> EncodingChanged;

  // The whole text, byte for byte.
  std::string Bytes() const;

  // Asked when text that the editor cannot hold is about to come in (typed,
  // pasted or dropped): true when the holder made room (converted the text),
  // false to refuse it.
  std::function<bool(const QString& Text)> CannotHold;

 protected:
  void keyPressEvent(QKeyEvent* E) override;
  void inputMethodEvent(QInputMethodEvent* E) override;
  QByteArray fromMimeData(const QMimeData* Source, bool& Rectangular) const override;

 private:
  bool Admit(const QString& Text) const;
  void UndoneOrRedone(int Type, int Token);
};

}  // namespace torvane
