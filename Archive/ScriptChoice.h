// Which of the two scripts an archive may hold is the map's.
#pragma once

#include <string>

namespace torvane {

// Whether a script declares anything: a type, a native, a function or a
// global. A protected map may put a decoy of a few bytes that declares
// nothing beside its real script.
bool DeclaresAnything(const std::string& Text);

// The root script, unless it is a decoy and the one under scripts\ is not.
// Either may be absent (nullptr), not both.
const std::string* ChooseScript(const std::string* Root, const std::string* Scripts);

}  // namespace torvane
