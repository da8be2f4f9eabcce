#include "ReaderProcess.h"

namespace torvane {

bool TReaderProcess::Read(char* Into, size_t Size) {
  while (Size > 0) {
    long long Got = ReadSome(Into, Size);
    if (Got <= 0) return false;
    Into += Got;
    Size -= size_t(Got);
  }
  return true;
}

bool TReaderProcess::AtEnd() {
  char Byte;
  return ReadSome(&Byte, 1) == 0;
}

}  // namespace torvane
