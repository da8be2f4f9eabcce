// The questions the workbench asks about the file it shows: unsaved
// changes, and what another program did to the file since it was read.
#pragma once

#include <QString>

#include <memory>

class QAbstractButton;
class QMessageBox;
class QWidget;

namespace torvane {

enum TFileQuestion {
  fqChangedOnDisk,         // noticed on coming back to the window: reload it?
  fqChangedOnDiskUnsaved,  // the same while the text has unsaved changes
  fqDeletedOnDisk,         // noticed on coming back: a notice, nothing to answer
  fqChangedBeforeSave,     // save over the other program's changes?
  fqDeletedBeforeSave,     // write the file again?
  fqReadOnly,              // save over a write-protected file?
};

// The message box that asks Question about the file Name. Agree is set to
// the button that says yes; for a notice, to its only button.
std::unique_ptr<QMessageBox> NewFileQuestion(QWidget* Parent, TFileQuestion Question, const QString& Name,
                                             QAbstractButton*& Agree);

// Whether to save the unsaved changes of Name: Save, Discard or Cancel.
std::unique_ptr<QMessageBox> NewSaveChangesQuestion(QWidget* Parent, const QString& Name);

}  // namespace torvane
