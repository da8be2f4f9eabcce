// Map archives (.w3x, .w3m: the MPQ format) as the checker reads them: the
// map script, and the map's own standard files when it carries them. The
// archive itself is read by the program torvane-map-reader in a process of
// its own, so that a hostile archive can harm nothing but that process.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace torvane {

// The names of a map's files inside its archive.
inline constexpr const char* RootScriptName = "war3map.j";
inline constexpr const char* ScriptsScriptName = "scripts\\war3map.j";
inline constexpr const char* MapCommonName = "scripts\\common.j";
inline constexpr const char* MapBlizzardName = "scripts\\Blizzard.j";

// Whether a file that starts with these bytes is a map archive: an MPQ
// header ("MPQ\x1A"), its user-data header ("MPQ\x1B") or the header of a
// map ("HM3W"), which precedes the MPQ header.
bool IsMapArchive(const char* Start, size_t Size);

// Whether a file name ends in ".w3x" or ".w3m", in any case.
bool HasMapExtension(std::string_view Name);

// One file taken out of an archive.
struct TMapFile {
  std::string Name;  // its name inside the archive
  std::string Text;
};

// What a map archive holds for a check.
struct TMapArchive {
  TMapFile Script;
  std::optional<TMapFile> Common;     // the map's own scripts\common.j
  std::optional<TMapFile> Blizzard;   // and scripts\Blizzard.j
};

// Reads the map script out of the archive whose whole bytes are
// [Bytes, Bytes + Size), and with Standard also the map's own standard
// files. The script is war3map.j at the root, else scripts\war3map.j; when
// both are there and one declares nothing (a decoy), the other. A file
// larger than MaxSize bytes is refused. On failure returns false and sets
// Reason, such as "not a map archive" or "no war3map.j inside".
bool ReadMapArchive(const char* Bytes, size_t Size, bool Standard, uint64_t MaxSize,
                    TMapArchive& Map, std::string& Reason);

// Where ReadMapArchive finds torvane-map-reader: by default beside the
// running program. Tests that run elsewhere set it.
void SetMapReaderPath(const std::string& Path);

// How long torvane-map-reader may take over one archive before it is ended
// and the archive refused as damaged: 60 seconds unless set (a real map
// takes milliseconds).
void SetMapReaderSeconds(int Seconds);

}  // namespace torvane
