// Messages framed by a "Content-Length" header, as language clients send
// them over a pipe.
#pragma once

#include <cstddef>
#include <mutex>
#include <initializer_list>
#include <string>
#include <string_view>

namespace torvane::lsp {

// Reads framed messages from a file descriptor, one at a time.
class TMessageReader {
 public:
  enum class TResult {
    Message,       // Body holds one message
    FramingError,  // a header block was malformed; Problem says how; reading may go on
    End,           // the input ended between messages
    Truncated,     // the input ended inside a message
  };

  // A body longer than this is reported as a framing error as soon as its
  // header is read, then skipped.
  static constexpr size_t MaxBodySize = size_t(512) << 20;
  // A header line longer than this is malformed.
  static constexpr size_t MaxHeaderLine = 4096;

  explicit TMessageReader(int Fd) : FFd(Fd) {}
  TResult Read(std::string& Body, std::string& Problem);

 private:
  // Reads more input into FBuffer; false at the end of the input.
  bool Fill();
  // The next header line without its line break, false at the end of the input.
  // Overlong lines are cut and flagged in Overlong.
  bool ReadLine(std::string& Line, bool& Overlong);
  enum class TBodyEnd { Complete, Header, Closed };
  // Moves Count bytes of a body into Body (or drops them when Body is
  // nullptr). Stops early at the header of another message, which is left
  // to be read next: then the Content-Length was too large. Bytes says how
  // many bytes were taken.
  TBodyEnd ReadBody(size_t Count, std::string* Body, size_t& Bytes);

  int FFd;
  std::string FBuffer;
  size_t FPos = 0;
  std::string FPending;  // a header line to read again
  bool FHavePending = false;
  size_t FSkip = 0;       // bytes of an oversized body still to skip
  std::string FBodyTail;  // the last bytes taken by ReadBody, to find a header split across reads
};

// Writes framed messages to a file descriptor; one writer at a time.
class TMessageWriter {
 public:
  explicit TMessageWriter(int Fd) : FFd(Fd) {}
  // False when the output is closed or failed.
  bool Write(const std::string& Body) { return Write({std::string_view(Body)}); }
  // One message whose body is the pieces one after the other, written
  // without joining them first: a large answer is not copied.
  bool Write(std::initializer_list<std::string_view> Body);

 private:
  int FFd;
  std::mutex FMutex;
};

}  // namespace torvane::lsp
