// The workbench program: the main window and the message loop.
#include <QApplication>

#include "JassTest.h"

int main(int argc, char** argv) {
  QApplication Application(argc, argv);
  Application.setApplicationName(QStringLiteral("Torvane"));
  torvane::TJassForm JassForm;
  JassForm.show();
  return Application.exec();
}
