// How the message of a diagnostic inside a child document says where in the
// child it lies, when the diagnostic is reported on the directive that
// opened the child.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace torvane {

// Appends "in NAME at LINE:COLUMN: ", which the message of a diagnostic at
// LINE:COLUMN (from 1, the column in bytes) of the child document NAME
// starts with.
void AppendChildMessagePrefix(std::string& Out, std::string_view Name, uint64_t Line, int64_t Column);

}  // namespace torvane
