// The editor's two files of a map's triggers made for the tests: the texts
// (war3map.wct) and the list of triggers (war3map.wtg), in the versions the
// reader reads.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace torvane::test {

struct TMadeTrigger {
  std::string Name;
  std::string Text;  // its custom text
  bool Enabled = true;
  bool CustomText = true;  // else it is made of blocks, as the editor's default trigger is
};

inline void PutInt(std::string& Out, uint32_t Value) {
  for (int I = 0; I < 4; ++I) Out += char((Value >> (8 * I)) & 0xFF);
}

inline void PutString(std::string& Out, const std::string& Text) {
  Out += Text;
  Out += '\0';
}

// A text after its size, which counts its NUL; an empty one as the version
// writes it (version 0 keeps the NUL, version 1 not).
inline void PutText(std::string& Out, const std::string& Text, uint32_t Version) {
  if (Text.empty() && Version == 1) {
    PutInt(Out, 0);
    return;
  }
  PutInt(Out, uint32_t(Text.size() + 1));
  PutString(Out, Text);
}

// war3map.wct of Version 0 or 1 (which alone has the custom Script).
inline std::string MakeWct(uint32_t Version, const std::string& Script,
                           const std::vector<TMadeTrigger>& Triggers) {
  std::string Out;
  PutInt(Out, Version);
  if (Version == 1) {
    PutString(Out, "Enter map-specific custom script code below.");
    PutText(Out, Script, Version);
  }
  PutInt(Out, uint32_t(Triggers.size()));
  for (const TMadeTrigger& Trigger : Triggers) PutText(Out, Trigger.Text, Version);
  return Out;
}

// The blocks of the editor's default trigger (an event, then actions without
// parameters) and one action with a parameter, as version 7 writes them.
inline std::string MeleeBlocks(uint32_t& Count) {
  std::string Out;
  const char* Names[] = {"MapInitializationEvent", "MeleeStartingVisibility", "MeleeStartingUnits"};
  for (size_t I = 0; I < 3; ++I) {
    PutInt(Out, I == 0 ? 0 : 2);  // event, action
    PutString(Out, Names[I]);
    PutInt(Out, 1);  // enabled
    PutInt(Out, 0);  // no blocks inside
  }
  PutInt(Out, 2);
  PutString(Out, "TriggerSleepAction");
  PutInt(Out, 1);
  PutInt(Out, 0);  // a preset parameter, its value, no call, no index
  PutString(Out, "2.00");
  PutInt(Out, 0);
  PutInt(Out, 0);
  PutInt(Out, 0);
  Count = 4;
  return Out;
}

// war3map.wtg of Version 4 or 7: two categories, a variable, the triggers.
inline std::string MakeWtg(uint32_t Version, const std::vector<TMadeTrigger>& Triggers) {
  const bool Seven = Version == 7;
  std::string Out = "WTG!";
  PutInt(Out, Version);
  PutInt(Out, 2);
  for (uint32_t Id : {0u, 1u}) {
    PutInt(Out, Id);
    PutString(Out, Id == 0 ? "Libraries" : "Tests");
    if (Seven) PutInt(Out, 0);
  }
  PutInt(Out, Seven ? 2 : 1);
  PutInt(Out, 1);
  PutString(Out, "count");
  PutString(Out, "integer");
  PutInt(Out, 1);
  PutInt(Out, 0);  // not an array
  if (Seven) PutInt(Out, 1);
  PutInt(Out, 1);  // initialised
  PutString(Out, "0");
  PutInt(Out, uint32_t(Triggers.size()));
  for (size_t I = 0; I < Triggers.size(); ++I) {
    const TMadeTrigger& Trigger = Triggers[I];
    PutString(Out, Trigger.Name);
    PutString(Out, "About " + Trigger.Name + ".\r\nSecond line.");
    if (Seven) PutInt(Out, 0);  // a trigger, not a comment
    PutInt(Out, Trigger.Enabled);
    PutInt(Out, Trigger.CustomText);
    PutInt(Out, 0);  // initially on
    PutInt(Out, 0);  // not run at map initialisation
    PutInt(Out, uint32_t(I % 2));
    uint32_t Count = 0;
    std::string Blocks = Trigger.CustomText ? "" : MeleeBlocks(Count);
    PutInt(Out, Count);
    Out += Blocks;
  }
  return Out;
}

}  // namespace torvane::test
