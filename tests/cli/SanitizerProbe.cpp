// Commits the fault named by its argument, for SanitizerTests.
#include <climits>
#include <cstring>

// Commits at most one fault per run, picked by the sole argument; anything else just returns 0.
int* volatile Kept;

int main(int Argc, char** Argv) {
  if (Argc != 2) return 0;
  // Volatile, so the compiler cannot work out either fault beforehand and fold it away.
  volatile int Index = 4;
  if (std::strcmp(Argv[1], "overflow") == 0) {
    int* Array = new int[4];
    int Value = Array[Index];
    delete[] Array;
    return Value;
  }
  if (std::strcmp(Argv[1], "signed") == 0) {
    volatile int Big = INT_MAX;
    return Big + Index;
  }
  if (std::strcmp(Argv[1], "leak") == 0) {
    Kept = new int[4];
    // Drops the only pointer, leaving the block unreachable at exit.
    Kept = nullptr;
  }
  return 0;
}
