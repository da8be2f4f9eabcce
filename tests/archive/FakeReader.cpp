// A stand-in for torvane-map-reader on Windows that fails as the variable
// TORVANE_FAKE_READER says: "crash", "hang", "garbage" (an answer that is
// none, then a hang), "exit" (status 3), or "triggers" (a crash when asked
// for the triggers' sources, else the answer in the file named by
// TORVANE_FAKE_ANSWER).
#include <windows.h>
#include <fcntl.h>
#include <io.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

// As the reader does: a crash ends it at once with the exception's code.
LONG WINAPI EndOnCrash(EXCEPTION_POINTERS* Exception) {
  TerminateProcess(GetCurrentProcess(), Exception->ExceptionRecord->ExceptionCode);
  return EXCEPTION_EXECUTE_HANDLER;
}

bool Asked(int Argc, char** Argv, const char* Option) {
  for (int I = 1; I < Argc; ++I)
    if (std::strcmp(Argv[I], Option) == 0) return true;
  return false;
}

int Answer(const char* Path) {
  std::FILE* In = Path ? std::fopen(Path, "rb") : nullptr;
  if (!In) return 4;
  _setmode(1, _O_BINARY);
  char Bytes[4096];
  for (size_t Got; (Got = std::fread(Bytes, 1, sizeof Bytes, In)) > 0;) std::fwrite(Bytes, 1, Got, stdout);
  std::fclose(In);
  return std::fflush(stdout) == 0 ? 0 : 5;
}

int main(int Argc, char** Argv) {
  const char* Act = std::getenv("TORVANE_FAKE_READER");
  if (!Act) return 2;
  SetUnhandledExceptionFilter(EndOnCrash);
  const bool Triggers = std::strcmp(Act, "triggers") == 0;
  if (std::strcmp(Act, "crash") == 0 || (Triggers && Asked(Argc, Argv, "--triggers")))
    *static_cast<volatile int*>(nullptr) = 1;
  if (Triggers) return Answer(std::getenv("TORVANE_FAKE_ANSWER"));
  if (std::strcmp(Act, "garbage") == 0) {
    std::fputs("no answer", stdout);
    std::fflush(stdout);
  }
  if (std::strcmp(Act, "hang") == 0 || std::strcmp(Act, "garbage") == 0) Sleep(INFINITE);
  return 3;
}
