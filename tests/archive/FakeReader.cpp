// A stand-in for torvane-map-reader on Windows that fails as the variable
// TORVANE_FAKE_READER says: "crash", "hang", "garbage" (an answer that is
// none, then a hang) or "exit" (status 3).
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

// As the reader does: a crash ends it at once with the exception's code.
LONG WINAPI EndOnCrash(EXCEPTION_POINTERS* Exception) {
  TerminateProcess(GetCurrentProcess(), Exception->ExceptionRecord->ExceptionCode);
  return EXCEPTION_EXECUTE_HANDLER;
}

int main() {
  const char* Act = std::getenv("TORVANE_FAKE_READER");
  if (!Act) return 2;
  SetUnhandledExceptionFilter(EndOnCrash);
  if (std::strcmp(Act, "crash") == 0) *static_cast<volatile int*>(nullptr) = 1;
  if (std::strcmp(Act, "garbage") == 0) {
    std::fputs("no answer", stdout);
    std::fflush(stdout);
  }
  if (std::strcmp(Act, "hang") == 0 || std::strcmp(Act, "garbage") == 0) Sleep(INFINITE);
  return 3;
}
