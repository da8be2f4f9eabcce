#include "FileQuestions.h"

#include <QMessageBox>
#include <QPushButton>

namespace torvane {

namespace {

struct TWording {
  const char* Text;  // %1 is the file's name
  const char* Agree;
  const char* Refuse;  // nullptr: a notice
};

TWording WordingOf(TFileQuestion Question) {
  switch (Question) {
    case fqChangedOnDisk:
      return {"%1 has changed on disk. Reload it?", "&Reload", "&Keep this text"};
    case fqChangedOnDiskUnsaved:
      return {"%1 has changed on disk, and the text here has unsaved changes. Reload the file and lose them?",
              "&Reload", "&Keep this text"};
    case fqDeletedOnDisk:
      return {"%1 has been deleted or moved on disk. The text stays here; saving writes the file again.", "OK",
              nullptr};
    case fqChangedBeforeSave:
      return {"%1 has changed on disk since it was read. Save over those changes?", "&Overwrite", "Cancel"};
    case fqDeletedBeforeSave:
      return {"%1 has been deleted or moved on disk since it was read. Write it again?", "&Write it again",
              "Cancel"};
    case fqReadOnly:
      return {"%1 is read-only. Save it anyway? It stays read-only.", "&Save anyway", "Cancel"};
  }
  return {"%1", "OK", nullptr};
}

}  // namespace

std::unique_ptr<QMessageBox> NewFileQuestion(QWidget* Parent, TFileQuestion Question, const QString& Name,
                                             QAbstractButton*& Agree) {
  const TWording W = WordingOf(Question);
  auto Box = std::make_unique<QMessageBox>(W.Refuse ? QMessageBox::Warning : QMessageBox::Information,
                                           QStringLiteral("Torvane"), QString::fromLatin1(W.Text).arg(Name),
                                           QMessageBox::NoButton, Parent);
  QPushButton* Yes = Box->addButton(QString::fromLatin1(W.Agree), QMessageBox::AcceptRole);
  Agree = Yes;
  if (!W.Refuse) return Box;
  // Return never overwrites or drops anything: it says no, except to
  // reloading a text without unsaved changes.
  QPushButton* No = Box->addButton(QString::fromLatin1(W.Refuse), QMessageBox::RejectRole);
  Box->setDefaultButton(Question == fqChangedOnDisk ? Yes : No);
  Box->setEscapeButton(No);
  return Box;
}

std::unique_ptr<QMessageBox> NewSaveChangesQuestion(QWidget* Parent, const QString& Name) {
  auto Box = std::make_unique<QMessageBox>(QMessageBox::Warning, QStringLiteral("Torvane"),
                                           Name + QStringLiteral(" has unsaved changes. Save them?"),
                                           QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel, Parent);
  Box->button(QMessageBox::Save)->setText(QStringLiteral("&Save"));
  Box->button(QMessageBox::Discard)->setText(QStringLiteral("&Discard"));
  Box->setDefaultButton(QMessageBox::Save);
  return Box;
}

}  // namespace torvane
