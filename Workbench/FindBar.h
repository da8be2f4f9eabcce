// Find and replace over the editor: a bar under the editor with the text to
// find, the text to put in its place, and the options "Match case", "Whole
// word" and "Regular expression". Searches wrap around the text.
#pragma once

#include <QWidget>

#include <functional>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace torvane {

class TEditor;

class TFindBar : public QWidget {
 public:
  TFindBar(TEditor* Editor, QWidget* Parent);

  QLineEdit* FindText;
  QLineEdit* ReplaceText;
  QCheckBox* MatchCase;
  QCheckBox* WholeWord;
  QCheckBox* RegularExpression;
  QPushButton* NextButton;
  QPushButton* PreviousButton;
  QPushButton* ReplaceButton;
  QPushButton* ReplaceAllButton;
  QLabel* Result;  // "\"foo\" not found", "3 replaced", ...
  // Told what Result says, to show it where it is seen with the bar hidden.
  std::function<void(const QString& Text)> Said;

  // Shows the bar, with the replace row or without, the selected text (one
  // line of it) as the text to find.
  void Open(bool Replacing);
  // Selects the next (or previous) match after (before) the selection.
  bool Find(bool Forward);
  // Replaces the selection when it is a match, then finds the next one.
  bool Replace();
  // Replaces every match, as one step of undo; returns how many.
  int ReplaceAll();

 protected:
  void keyPressEvent(QKeyEvent* E) override;

 private:
  // The match in [From, To) (backward when From > To), as Scintilla's
  // target; false when there is none or the expression is invalid.
  bool Search(long From, long To, long& Start, long& End);
  bool Matches(long Start, long End);
  QByteArray Encoded(const QString& Text) const;
  int Flags() const;
  void Say(const QString& Text);

  TEditor* FEditor;
  QWidget* FReplaceRow;
  QLabel* FReplaceLabel;
};

}  // namespace torvane
