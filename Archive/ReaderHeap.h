// The limit of torvane-map-reader's heap on Windows (ReaderHeapWindows.cpp).
#pragma once

#include <cstdint>

namespace torvane {

// From now on an allocation that would take the heap past Bytes fails.
void LimitHeap(uint64_t Bytes);

}  // namespace torvane
