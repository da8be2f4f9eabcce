// Map archives (.w3x, .w3m: the MPQ format) as the checker reads them: the
// map script, the map's own standard files when it carries them, and the
// vJass program its triggers hold. The
// archive itself is read by the program torvane-map-reader in a process of
// its own, so that a hostile archive can harm nothing but that process.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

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
  // The vJass program the map's triggers hold (war3map.wct), of which the
  // script is the compiler's output: the custom script, then each enabled
  // trigger written as custom text, in the order the script is made of
  // them, each named "war3map.wct:NAME" with the trigger's name. Empty when
  // there is none, and then TriggersNote says why ("no war3map.wct inside",
  // "war3map.wct holds no custom text", ...) and the script is what there
  // is to check. Beside texts, TriggersNote tells those that could not be
  // named; else it is "".
  std::vector<TMapFile> Triggers;
  std::string TriggersNote;
};

// What ReadMapArchive takes out of an archive beside its script.
struct TMapParts {
  bool Standard = false;  // the map's own standard files
  bool Triggers = false;  // the triggers' vJass program
};

// Reads the map script out of the archive whose whole bytes are
// [Bytes, Bytes + Size), and the Parts asked for. The script is war3map.j
// at the root, else scripts\war3map.j; when both are there and one declares
// nothing (a decoy), the other. A file larger than MaxSize bytes is refused
// (the triggers' files are passed over, with the note that says so; so are
// they when the reader fails on them). On failure returns false and sets
// Reason, such as "not a map archive" or "no war3map.j inside".
bool ReadMapArchive(const char* Bytes, size_t Size, TMapParts Parts, uint64_t MaxSize,
                    TMapArchive& Map, std::string& Reason);

// Where ReadMapArchive finds torvane-map-reader: by default beside the
// running program. Tests that run elsewhere set it.
void SetMapReaderPath(const std::string& Path);

// How long torvane-map-reader may take over one archive before it is ended
// and the archive refused as damaged: 60 seconds unless set (a real map
// takes milliseconds).
void SetMapReaderSeconds(int Seconds);

}  // namespace torvane
