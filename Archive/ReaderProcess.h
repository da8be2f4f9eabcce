// One run of torvane-map-reader, as the system gives it: the archive's
// bytes handed over, the answer read before a deadline, the end awaited.
// ReaderProcessPosix.cpp and ReaderProcessWindows.cpp are its two sides.
#pragma once

#include <chrono>
#include <cstddef>
#include <memory>
#include <string>
#include <vector>

namespace torvane {

class TReaderProcess {
 public:
  TReaderProcess();
  // A reader still running is ended.
  ~TReaderProcess();
  TReaderProcess(const TReaderProcess&) = delete;
  TReaderProcess& operator=(const TReaderProcess&) = delete;

  // Starts the program Command[0] with the arguments after it, a copy of
  // [Bytes, Bytes + Size) as the file on its standard input, to be done by
  // Deadline. False, with Reason set, when it cannot be started.
  bool Start(const std::vector<std::string>& Command, const char* Bytes, size_t Size,
             std::chrono::steady_clock::time_point Deadline, std::string& Reason);
  // Reads exactly Size bytes of the reader's output: false at its end, on
  // an error (Error is set) or at the deadline (TimedOut is set).
  bool Read(char* Into, size_t Size);
  // Whether the reader has closed its output with nothing more written.
  bool AtEnd();
  // Waits for the reader to end, ending it first with Stop: why it did not
  // end well, or "" when it did or was stopped here. A reader that has not
  // ended by the deadline is ended, with TimedOut set.
  std::string Wait(bool Stop);

  bool TimedOut = false;
  int Error = 0;  // the errno value of a read that failed

 private:
  // Some bytes of the output as they come: their count, 0 at its end, or -1
  // on an error or at the deadline.
  long long ReadSome(char* Into, size_t Size);

  struct TState;  // the system's handles of the run
  std::unique_ptr<TState> FState;
};

}  // namespace torvane
