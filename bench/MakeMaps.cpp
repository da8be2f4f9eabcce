// torvane-make-maps CORPUS OUTDIR COUNT: writes COUNT map archives of real
// size into OUTDIR, map-000.w3x and on, for the batch benchmark. Each holds
// one of the corpus maps in turn as its war3map.j, zlib-compressed behind a
// map header, as maps are shipped.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "MakeArchive.h"

int main(int Argc, char** Argv) {
  if (Argc != 4) {
    std::fputs("usage: torvane-make-maps CORPUS OUTDIR COUNT\n", stderr);
    return 2;
  }
  const std::string Corpus = Argv[1], Out = Argv[2];
  const int Count = std::atoi(Argv[3]);
  std::vector<std::string> Scripts;
  for (const char* Name : {"5211dota", "defendwintercastle", "footmen-vs-grunts", "warcraftmaul", "tribute-alliance"}) {
    std::ifstream In(Corpus + "/maps/" + Name + ".j", std::ios::binary);
    std::stringstream Text;
    Text << In.rdbuf();
    if (!In) {
      std::fprintf(stderr, "torvane-make-maps: cannot read %s/maps/%s.j\n", Corpus.c_str(), Name);
      return 1;
    }
    Scripts.push_back(Text.str());
  }
  for (int I = 0; I < Count; ++I) {
    char Name[32];
    std::snprintf(Name, sizeof Name, "/map-%03d.w3x", I);
    if (torvane::test::MakeArchive(Out + Name, {{"war3map.j", Scripts[size_t(I) % Scripts.size()]}}, true, true)
            .empty()) {
      std::fprintf(stderr, "torvane-make-maps: cannot write %s%s\n", Out.c_str(), Name);
      return 1;
    }
  }
  return 0;
}
