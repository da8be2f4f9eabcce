#include "UnfitForGlobals.h"

namespace torvane::unfit {

bool Named(uint32_t NameHash, const char* Name) {
  for (const TNative& Native : Natives)
    if (Native.Hash == NameHash && Name && Native.Name == Name) return true;
  return false;
}

}  // namespace torvane::unfit
