// The workbench program: the main window and the message loop.
//   torvane-workbench [STANDARD-FILE...] [FILE]
#include <QApplication>

#include "JassTest.h"

int main(int argc, char** argv) {
  QApplication Application(argc, argv);
  Application.setApplicationName(QStringLiteral("Torvane"));
  Application.setOrganizationName(QStringLiteral("Torvane"));
  torvane::TJassForm JassForm;
  JassForm.show();
  torvane::OpenCommandLine(JassForm, Application.arguments().mid(1));
  return Application.exec();
}
