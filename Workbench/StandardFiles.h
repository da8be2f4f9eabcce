// The dialog that chooses the standard files: the scripts (common.j,
// Blizzard.j) checked, in order, before the editor's text in one global
// scope.
#pragma once

#include <QDialog>
#include <QStringList>

class QListWidget;
class QPushButton;

namespace torvane {

class TStandardFilesForm : public QDialog {
 public:
  explicit TStandardFilesForm(const QStringList& Files, QWidget* Parent = nullptr);

  QStringList Files() const;

  QListWidget* List;
  QPushButton* AddButton;     // "&Add..."
  QPushButton* RemoveButton;  // "&Remove"
  QPushButton* UpButton;      // "&Up"
  QPushButton* DownButton;    // "&Down"

 private:
  void AddFiles();
  void RemoveFile();
  void MoveFile(int By);
  void UpdateButtons();
};

}  // namespace torvane
