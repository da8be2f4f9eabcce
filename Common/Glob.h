// Path patterns: '*' stands for any characters of one name, '?' for one
// character, and '**' as a whole name for any number of folders; '/' and
// '\' separate names. A wildcard never matches the '.' that starts a name,
// so hidden files and folders match only a pattern that writes the dot.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace torvane {

class TGlob {
 public:
  explicit TGlob(std::string_view Pattern, bool IgnoreCase = false);

  // Whether Path, its names separated as the pattern's are, matches the
  // whole pattern.
  bool Matches(std::string_view Path) const;
  // Whether Path lies in a folder that matches the whole pattern (one that
  // does not end with '**', which covers what lies below on its own).
  bool InMatchingFolder(std::string_view Path) const;
  // Whether a path below the folder Folder can match or lie in a matching
  // folder, for a search that need not look into the others.
  bool CouldMatchBelow(std::string_view Folder) const;

  // The names before the first wildcard, joined by '/': where every path
  // that matches lies (or the path itself, for a pattern without one).
  const std::string& Base() const { return FBase; }
  // Whether the pattern holds no wildcard.
  bool Literal() const { return FLiteral; }

 private:
  using TNames = std::vector<std::string_view>;
  bool Match(size_t I, const TNames& Names, size_t J, bool Below) const;
  bool Prefix(size_t I, const TNames& Folder, size_t J) const;
  bool NameMatches(std::string_view Pattern, std::string_view Name) const;

  std::vector<std::string> FNames;  // "." and empty names left out, but a leading empty one (a root)
  std::string FBase;
  bool FLiteral = true;
  bool FIgnoreCase;
  bool FFolderRule = true;  // it does not end with "**"
};

// Names of Path separated by '/' or '\', without "." and empty ones but a
// leading empty one, which stands for a root.
std::vector<std::string_view> PathNames(std::string_view Path);

}  // namespace torvane
