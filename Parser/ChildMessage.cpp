#include "ChildMessage.h"

namespace torvane {

void AppendChildMessagePrefix(std::string& Out, std::string_view Name, uint64_t Line, int64_t Column) {
  Out += "in ";
  Out += Name;
  Out += " at ";
  Out += std::to_string(Line);
  Out += ':';
  Out += std::to_string(Column);
  Out += ": ";
}

}  // namespace torvane
