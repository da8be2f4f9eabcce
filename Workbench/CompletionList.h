// The completions offered at the caret: a list below it, each name with its
// signature, that never takes the focus from the editor; the editor's keys
// move in it and choose from it.
#pragma once

#include <QTreeWidget>

#include <vector>

#include "Names.h"

class QKeyEvent;
class QsciScintilla;

namespace torvane {

class TCompletionList : public QTreeWidget {
 public:
  explicit TCompletionList(QsciScintilla* Editor);

  // Shows Items below the caret, to replace the word from WordStart to the
  // caret; with no items it hides.
  void Offer(const std::vector<TCompletion>& Items, long WordStart);
  // A key the editor got while the list is shown: true when the list took
  // it (Up, Down, Page Up, Page Down, Enter, Tab, Escape).
  bool Key(const QKeyEvent* E);
  // Replaces the word with the current item's name and hides.
  void Choose();
  // The names offered, in order.
  QStringList Names() const;
  long WordStart() const { return FWordStart; }

 private:
  QsciScintilla* FEditor;
  long FWordStart = 0;
};

}  // namespace torvane
