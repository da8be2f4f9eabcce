// What torvane-map-reader answers on its standard output: whether the
// archive opened, then one entry for each name it was asked for, and when
// asked the triggers' sources. A file's text goes out in pieces as it is
// read, so the reader never holds it whole.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace torvane {

enum TEntryStatus : char {
  esFound = 'F',     // Text holds the file
  esMissing = 'M',   // no file of that name
  esFailed = 'E',    // Text tells why it could not be read
  esTooLarge = 'L',  // larger than the limit it was read with
};

struct TArchiveEntry {
  TEntryStatus Status = esMissing;
  std::string Text;  // the file, or why it could not be read
};

// Why an entry that is not esFound or esMissing was not taken, as
// "NAME: larger than MAX bytes" or "NAME cannot be read: WHY".
std::string UnreadableEntry(const std::string& Name, const TArchiveEntry& Entry, uint64_t MaxSize);

// One text of a map's vJass program as its triggers hold it.
struct TTriggerSource {
  std::string Name;  // the trigger's, or the custom script's
  std::string Text;
};

// A map's vJass program out of its triggers: the texts in the order the
// map's script is made of them, and a note that says what could not be
// named or, when there are no texts, why.
struct TTriggerSources {
  std::vector<TTriggerSource> Sources;
  std::string Note;
};

// What the reader is asked for: files by name, then with Triggers the
// triggers' sources (its option ReaderTriggersOption asks for them).
inline constexpr const char* ReaderTriggersOption = "--triggers";
struct TReaderQuestion {
  std::vector<std::string> Names;
  bool Triggers = false;
};

struct TReaderAnswer {
  bool Opened = false;
  std::string Reason;  // why the archive did not open
  std::vector<TArchiveEntry> Entries;
  std::optional<TTriggerSources> Triggers;  // when asked for and opened
};

// Writes an answer in the order the reader learns it: NotOpened, or Opened
// and then for each name Missing, TooLarge, Failed, or a file (BeginFile,
// its pieces, then EndFile, or Failed when its reading fails midway), and
// last the Triggers when they were asked for.
class TAnswerWriter {
 public:
  // Write takes the bytes in order; once it returns false, nothing more is
  // written.
  explicit TAnswerWriter(std::function<bool(std::string_view)> Write) : FWrite(std::move(Write)) {}

  void NotOpened(std::string_view Reason) {
    if (Put("A")) PutText(Reason);
  }
  void Opened() { Put("O"); }
  void Missing() { Put("M"); }
  void TooLarge() { Put("L"); }
  void Failed(std::string_view Reason) {
    if (Put("E")) PutText(Reason);
  }
  void BeginFile(uint64_t Size) {
    if (Put("F")) PutNumber(Size);
  }
  void Piece(std::string_view Bytes) {
    if (Put("P")) PutText(Bytes);
  }
  void EndFile() { Put("D"); }
  void Triggers(const TTriggerSources& Sources);
  // Whether every write went through.
  bool Good() const { return FGood; }

 private:
  bool Put(std::string_view Bytes) { return FGood = FGood && FWrite(Bytes); }
  bool PutNumber(uint64_t Value);
  bool PutText(std::string_view Text) { return PutNumber(Text.size()) && Put(Text); }

  std::function<bool(std::string_view)> FWrite;
  bool FGood = true;
};

// A whole answer written at once.
void EncodeAnswer(const TReaderAnswer& Answer, TAnswerWriter& Writer);
std::string EncodeAnswer(const TReaderAnswer& Answer);

// Reads the answer to Question from Read, which fills exactly the bytes
// asked for or fails. A file larger than MaxText, or a piece that would
// make it larger than it was announced, is refused before anything is
// allocated for it; so are triggers' sources larger than MaxText in all.
// False when the bytes are not such an answer.
bool DecodeAnswer(const std::function<bool(char* Into, size_t Size)>& Read,
                  const TReaderQuestion& Question, uint64_t MaxText, TReaderAnswer& Answer);
// The same over bytes that must hold one answer and nothing after it. A
// file announced larger than the bytes may still end as a failure midway.
bool DecodeAnswer(std::string_view Bytes, const TReaderQuestion& Question, TReaderAnswer& Answer,
                  uint64_t MaxText = 0xFFFFFFFF);

}  // namespace torvane
