// Writes the archive fuzz target's seeds: small maps as the tests make them.
//   g++ -std=c++20 -I tests/archive fuzz/make-archive-seeds.cpp -lstorm -o /tmp/seeds && /tmp/seeds fuzz/archive-corpus
#include <fstream>
#include <string>

#include "MakeArchive.h"
#include "MakeTriggers.h"

using torvane::test::MakeArchive;
using torvane::test::MakeWct;
using torvane::test::MakeWtg;
using torvane::test::TMadeTrigger;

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
  // The triggers' files: in archives, and as they are once taken out (the
  // texts, then the list from its "WTG!" on), which the target reads too.
  const std::vector<TMadeTrigger> Triggers = {
      {"Melee Initialization", "", true, false},
      {"Table", "library Table\r\nendlibrary\r\n"},
      {"Old", "library Old\r\nendlibrary\r\n", false},
      {"Timer", "", true, false},
      {"Demo", "scope Demo initializer Init\r\nendscope\r\n"},
  };
  for (unsigned Version : {0u, 1u}) {
    const std::string Wct = MakeWct(Version, Version ? "globals\r\nendglobals\r\n" : "", Triggers);
    const std::string Wtg = MakeWtg(Version ? 7 : 4, Triggers);
    const std::string Name = Dir + "/triggers-" + std::to_string(Version);
    MakeArchive(Name + ".w3x", {{"war3map.j", Script}, {"war3map.wct", Wct}, {"war3map.wtg", Wtg}});
    std::ofstream(Name + ".bin", std::ios::binary) << Wct << Wtg;
  }
  return 0;
}
