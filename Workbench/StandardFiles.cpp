#include "StandardFiles.h"

#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace torvane {

TStandardFilesForm::TStandardFilesForm(const QStringList& Files, QWidget* Parent) : QDialog(Parent) {
  setWindowTitle(QStringLiteral("Standard files"));
  auto* Text = new QLabel(QStringLiteral("Checked in this order before the editor's text, in one global "
                                         "scope (for a map: common.j, then Blizzard.j):"),
                          this);
  Text->setWordWrap(true);
  List = new QListWidget(this);
  List->addItems(Files);
  AddButton = new QPushButton(QStringLiteral("&Add..."), this);
  RemoveButton = new QPushButton(QStringLiteral("&Remove"), this);
  UpButton = new QPushButton(QStringLiteral("&Up"), this);
  DownButton = new QPushButton(QStringLiteral("&Down"), this);
  auto* Buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);

  auto* Side = new QVBoxLayout;
  for (QPushButton* B : {AddButton, RemoveButton, UpButton, DownButton}) Side->addWidget(B);
  Side->addStretch();
  auto* Middle = new QHBoxLayout;
  Middle->addWidget(List);
  Middle->addLayout(Side);
  auto* Layout = new QVBoxLayout(this);
  Layout->addWidget(Text);
  Layout->addLayout(Middle);
  Layout->addWidget(Buttons);
  resize(480, 240);

  connect(AddButton, &QPushButton::clicked, this, [this] { AddFiles(); });
  connect(RemoveButton, &QPushButton::clicked, this, [this] { RemoveFile(); });
  connect(UpButton, &QPushButton::clicked, this, [this] { MoveFile(-1); });
  connect(DownButton, &QPushButton::clicked, this, [this] { MoveFile(1); });
  connect(List, &QListWidget::currentRowChanged, this, [this] { UpdateButtons(); });
  connect(Buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(Buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  UpdateButtons();
}

QStringList TStandardFilesForm::Files() const {
  QStringList Result;
  for (int I = 0; I < List->count(); ++I) Result << List->item(I)->text();
  return Result;
}

void TStandardFilesForm::AddFiles() {
  const QString Folder = List->count() ? QFileInfo(List->item(List->count() - 1)->text()).path() : QString();
  const QStringList Chosen = QFileDialog::getOpenFileNames(
      this, QStringLiteral("Add standard files"), Folder,
      QStringLiteral("JASS scripts (*.j *.ai);;All files (*)"));
  List->addItems(Chosen);
  if (!Chosen.isEmpty()) List->setCurrentRow(List->count() - 1);
  UpdateButtons();
}

void TStandardFilesForm::RemoveFile() {
  delete List->takeItem(List->currentRow());
  UpdateButtons();
}

void TStandardFilesForm::MoveFile(int By) {
  const int Row = List->currentRow();
  const int To = Row + By;
  if (Row < 0 || To < 0 || To >= List->count()) return;
  List->insertItem(To, List->takeItem(Row));
  List->setCurrentRow(To);
}

void TStandardFilesForm::UpdateButtons() {
  const int Row = List->currentRow();
  RemoveButton->setEnabled(Row >= 0);
  UpButton->setEnabled(Row > 0);
  DownButton->setEnabled(Row >= 0 && Row + 1 < List->count());
}

}  // namespace torvane
