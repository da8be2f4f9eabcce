#include "ReaderChild.h"

#include <algorithm>
#include <chrono>

#include "Platform.h"
#include "ReaderProcess.h"

namespace torvane {

bool RunMapReader(const std::string& ReaderPath, int Seconds, const char* Bytes, size_t Size,
                  const TReaderQuestion& Question, uint64_t MaxSize,
                  TReaderAnswer& Answer, std::string& Reason) {
  std::vector<std::string> Command = {ReaderPath, "--max-size=" + std::to_string(MaxSize)};
  if (Question.Triggers) Command.push_back(ReaderTriggersOption);
  Command.insert(Command.end(), Question.Names.begin(), Question.Names.end());
  TReaderProcess Reader;
  if (!Reader.Start(Command, Bytes, Size, std::chrono::steady_clock::now() + std::chrono::seconds(Seconds),
                    Reason))
    return false;

  // Each text is read straight into its place, never longer than a file
  // may be (or than a reason needs).
  const bool Decoded =
      DecodeAnswer([&](char* Into, size_t Size) { return Reader.Read(Into, Size); }, Question,
                   std::max<uint64_t>(MaxSize, 1 << 16), Answer) &&
      Reader.AtEnd();
  // A reader that has not ended by itself when its answer went wrong is ended.
  const std::string End = Reader.Wait(!Decoded);
  if (Reader.TimedOut) {
    Reason = "damaged map archive (reading it took longer than " + std::to_string(Seconds) + " s)";
    return false;
  }
  if (Reader.Error) {
    Reason = "cannot read the archive reader's answer: " + ErrorText(Reader.Error);
    return false;
  }
  // A reader that ended badly is not believed, whatever it wrote.
  Reason = End;
  if (!Reason.empty()) return false;
  if (!Decoded) {
    Reason = "damaged map archive (its reader's answer is malformed)";
    return false;
  }
  return true;
}

}  // namespace torvane
