// The workbench program: the main window and the message loop.
//   torvane-workbench [STANDARD-FILE...] [FILE]
#include <QApplication>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "JassTest.h"

namespace {

const char Usage[] =
    "Usage: torvane-workbench [STANDARD-FILE...] [FILE]\n"
    "The desktop workbench for JASS scripts: an editor that checks its script and\n"
    "lists and marks the errors. FILE, a script or a map archive (.w3x, .w3m), is\n"
    "opened; the files before it are the standard files it is checked after, for\n"
    "this run only:\n"
    "  torvane-workbench common.j Blizzard.j war3map.j\n"
    "The workbench needs a display; torvane-check checks scripts without one.\n"
    "\n"
    "Options:\n"
    "  --help     show this help\n"
    "  --version  show the version\n"
    "Qt's own options (-platform, -style, ...) are taken as well.\n";

bool Named(const char* Arg, const char* Option) {
  // Qt takes its options with one dash or two.
  return std::strcmp(Arg, Option) == 0 || (Arg[0] == '-' && std::strcmp(Arg + 1, Option) == 0);
}

// Whether Qt will find a window system: a platform named, or a display.
bool HasDisplay(int Argc, char** Argv) {
  for (int I = 1; I < Argc && std::strcmp(Argv[I], "--") != 0; ++I)
    if (Named(Argv[I], "-platform")) return true;
  for (const char* Variable : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"}) {
    const char* Value = std::getenv(Variable);
    if (Value && *Value) return true;
  }
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  // Answered before Qt starts, which would want a display.
  for (int I = 1; I < argc && std::strcmp(argv[I], "--") != 0; ++I) {
    if (std::strcmp(argv[I], "--help") == 0 || std::strcmp(argv[I], "-h") == 0) {
      std::fputs(Usage, stdout);
      return 0;
    }
    if (std::strcmp(argv[I], "--version") == 0) {
      std::printf("torvane-workbench %s\n", TORVANE_VERSION);
      return 0;
    }
  }
  if (!HasDisplay(argc, argv)) {
    std::fputs("torvane-workbench: no display (DISPLAY and WAYLAND_DISPLAY are unset); torvane-check checks "
               "scripts without one.\nTry 'torvane-workbench --help'.\n",
               stderr);
    return 2;
  }

  QApplication Application(argc, argv);
  Application.setApplicationName(QStringLiteral("Torvane"));
  Application.setOrganizationName(QStringLiteral("Torvane"));
  // Qt has taken its own options out: what is left that looks like one is
  // none, unless it comes after "--".
  QStringList Files = Application.arguments().mid(1);
  for (qsizetype I = 0; I < Files.size(); ++I) {
    if (Files[I] == QLatin1String("--")) {
      Files.removeAt(I);
      break;
    }
    if (Files[I].startsWith('-') && Files[I].size() > 1) {
      std::fprintf(stderr, "torvane-workbench: unknown option '%s'\nTry 'torvane-workbench --help'.\n",
                   Files[I].toLocal8Bit().constData());
      return 2;
    }
  }
  torvane::TJassForm JassForm;
  JassForm.show();
  torvane::OpenCommandLine(JassForm, Files);
  return Application.exec();
}
