#include "Encoding.h"

namespace torvane {

TLineEnd MostUsedLineEnd(std::string_view Bytes) {
  size_t CrLf = 0, Lf = 0, Cr = 0;
  for (size_t I = 0; I < Bytes.size(); ++I) {
    if (Bytes[I] == '\n') ++Lf;
    else if (Bytes[I] == '\r') {
      if (I + 1 < Bytes.size() && Bytes[I + 1] == '\n') ++CrLf, ++I;
      else ++Cr;
    }
  }
  if (CrLf >= Lf && CrLf >= Cr) return leCrLf;
  return Lf >= Cr ? leLf : leCr;
}

const char* LineEndName(TLineEnd End) {
  switch (End) {
    case leLf: return "LF";
    case leCr: return "CR";
    default: return "CR LF";
  }
}

}  // namespace torvane
