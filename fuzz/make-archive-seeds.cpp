// Writes the archive fuzz target's seeds: small maps as the tests make them.
//   g++ -std=c++20 -I tests/archive fuzz/make-archive-seeds.cpp -lstorm -o /tmp/seeds && /tmp/seeds fuzz/archive-corpus
#include <string>

#include "MakeArchive.h"

using torvane::test::MakeArchive;

int main(int Argc, char** Argv) {
  if (Argc != 2) return 2;
  std::string Dir = Argv[1];
  std::string Script = "globals\n  integer x = 1\nendglobals\nfunction main takes nothing returns nothing\n  call f(x)\nendfunction\n";
  MakeArchive(Dir + "/root.w3x", {{"war3map.j", Script}});
  MakeArchive(Dir + "/scripts-bzip2.w3x", {{"scripts\\war3map.j", Script, MPQ_COMPRESSION_BZIP2}}, false);
  MakeArchive(Dir + "/decoy.w3x", {{"war3map.j", "//\n"}, {"scripts\\war3map.j", Script}}, true, true);
  MakeArchive(Dir + "/standard.w3m",
              {{"war3map.j", Script},
               {"scripts\\common.j", "type agent extends handle\n", MPQ_COMPRESSION_BZIP2},
               {"scripts\\Blizzard.j", "function B takes nothing returns nothing\nendfunction\n"}},
              false, true);
  MakeArchive(Dir + "/empty.w3x", {});
  return 0;
}
