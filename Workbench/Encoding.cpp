#include "Encoding.h"

#include "LineTable.h"

namespace torvane {

TLineEnd MostUsedLineEnd(std::string_view Bytes) {
  size_t CrLf = 0, Lf = 0, Cr = 0;
  for (size_t I = 0; I < Bytes.size(); ++I) {
    const size_t Break = LineBreakAt(Bytes, I);
    if (Break == 2) ++CrLf, ++I;
    else if (Break == 1) ++(Bytes[I] == '\n' ? Lf : Cr);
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
