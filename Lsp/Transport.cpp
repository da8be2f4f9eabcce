#include "Transport.h"

#include <limits.h>
#include <sys/uio.h>
#include <unistd.h>

#include <cerrno>
#include <algorithm>
#include <cstring>
#include <string_view>
#include <vector>

namespace torvane::lsp {

namespace {

bool EqualsIgnoringCase(std::string_view A, std::string_view B) {
  if (A.size() != B.size()) return false;
  for (size_t I = 0; I < A.size(); ++I) {
    char X = A[I], Y = B[I];
    if (X >= 'A' && X <= 'Z') X = char(X - 'A' + 'a');
    if (Y >= 'A' && Y <= 'Z') Y = char(Y - 'A' + 'a');
    if (X != Y) return false;
  }
  return true;
}

std::string_view Trim(std::string_view Text) {
  while (!Text.empty() && (Text.front() == ' ' || Text.front() == '\t')) Text.remove_prefix(1);
  while (!Text.empty() && (Text.back() == ' ' || Text.back() == '\t')) Text.remove_suffix(1);
  return Text;
}

// A decimal number without sign; false when Text is not one or too large.
bool ParseLength(std::string_view Text, size_t& Value) {
  if (Text.empty() || Text.size() > 18) return false;
  Value = 0;
  for (char C : Text) {
    if (C < '0' || C > '9') return false;
    Value = Value * 10 + size_t(C - '0');
  }
  return true;
}

bool IsHeaderName(std::string_view Text) {
  if (Text.empty()) return false;
  for (char C : Text)
    if (!((C >= 'A' && C <= 'Z') || (C >= 'a' && C <= 'z') || (C >= '0' && C <= '9') || C == '-'))
      return false;
  return true;
}

}  // namespace

bool TMessageReader::Fill() {
  if (FPos > 0 && FPos == FBuffer.size()) {
    FBuffer.clear();
    FPos = 0;
  }
  char Chunk[65536];
  for (;;) {
    ssize_t Got = read(FFd, Chunk, sizeof Chunk);
    if (Got < 0 && errno == EINTR) continue;
    if (Got <= 0) return false;
    FBuffer.append(Chunk, size_t(Got));
    return true;
  }
}

bool TMessageReader::ReadLine(std::string& Line, bool& Overlong) {
  Line.clear();
  Overlong = false;
  if (FHavePending) {
    FHavePending = false;
    Line.swap(FPending);
    return true;
  }
  for (;;) {
    size_t End = FBuffer.find('\n', FPos);
    size_t Stop = End == std::string::npos ? FBuffer.size() : End;
    size_t Take = std::min(Stop - FPos, MaxHeaderLine + 1 - Line.size());
    Line.append(FBuffer, FPos, Take);
    if (Line.size() > MaxHeaderLine) {
      Overlong = true;
      Line.resize(MaxHeaderLine);
    }
    if (End != std::string::npos) {
      FPos = End + 1;
      if (!Line.empty() && Line.back() == '\r') Line.pop_back();
      return true;
    }
    FPos = FBuffer.size();
    if (!Fill()) return false;
  }
}

bool TMessageReader::ReadBody(size_t Count, std::string* Body) {
  if (Body) {
    Body->clear();
    Body->reserve(Count);
  }
  while (Count > 0) {
    if (FPos == FBuffer.size() && !Fill()) return false;
    size_t Take = std::min(Count, FBuffer.size() - FPos);
    if (Body) Body->append(FBuffer, FPos, Take);
    FPos += Take;
    Count -= Take;
  }
  return true;
}

TMessageReader::TResult TMessageReader::Read(std::string& Body, std::string& Problem) {
  std::string Line;
  bool Overlong = false;
  bool HaveLength = false, Malformed = false, AnyHeader = false;
  size_t Length = 0;
  Problem.clear();
  for (;;) {
    if (!ReadLine(Line, Overlong))
      return AnyHeader || !Line.empty() ? TResult::Truncated : TResult::End;
    if (Line.empty() && !Overlong) {
      if (!AnyHeader) continue;  // stray blank lines between messages
      break;
    }
    // Text that is not a header, run together with the start of the next
    // message: report the text and read the message on its own.
    size_t Resync = Line.find("Content-Length:");
    if (Resync != std::string::npos && Resync > 0 && !IsHeaderName(Line.substr(0, Resync))) {
      FPending = Line.substr(Resync);
      FHavePending = true;
      Problem = "text that is not a message";
      return TResult::FramingError;
    }
    AnyHeader = true;
    size_t Colon = Line.find(':');
    if (Overlong || Colon == std::string::npos) {
      if (Problem.empty()) Problem = Overlong ? "header line too long" : "malformed header line";
      Malformed = true;
      continue;
    }
    std::string_view Name = Trim(std::string_view(Line).substr(0, Colon));
    std::string_view Value = Trim(std::string_view(Line).substr(Colon + 1));
    if (EqualsIgnoringCase(Name, "Content-Length")) {
      if (!ParseLength(Value, Length)) {
        if (Problem.empty()) Problem = "invalid Content-Length";
        Malformed = true;
      } else {
        HaveLength = true;
      }
    }
  }
  if (!HaveLength) {
    if (Problem.empty()) Problem = "no Content-Length header";
    return TResult::FramingError;
  }
  if (Length > MaxBodySize) {
    Problem = "message of " + std::to_string(Length) + " bytes is too large; skipped";
    return ReadBody(Length, nullptr) ? TResult::FramingError : TResult::Truncated;
  }
  if (!ReadBody(Length, &Body)) return TResult::Truncated;
  if (Malformed) return TResult::FramingError;
  return TResult::Message;
}

bool TMessageWriter::Write(std::initializer_list<std::string_view> Body) {
  size_t Size = 0;
  for (std::string_view Piece : Body) Size += Piece.size();
  const std::string Header = "Content-Length: " + std::to_string(Size) + "\r\n\r\n";
  std::vector<iovec> Pieces;
  Pieces.push_back({const_cast<char*>(Header.data()), Header.size()});
  for (std::string_view Piece : Body)
    if (!Piece.empty()) Pieces.push_back({const_cast<char*>(Piece.data()), Piece.size()});
  std::lock_guard<std::mutex> Lock(FMutex);
  size_t Next = 0;
  while (Next < Pieces.size()) {
    ssize_t Written = writev(FFd, &Pieces[Next], int(std::min<size_t>(Pieces.size() - Next, IOV_MAX)));
    if (Written < 0 && errno == EINTR) continue;
    if (Written <= 0) return false;
    // Skip what went out; a piece written in part goes on from where it stopped.
    for (size_t Done = size_t(Written); Done > 0;) {
      size_t Step = std::min(Done, Pieces[Next].iov_len);
      Pieces[Next].iov_base = static_cast<char*>(Pieces[Next].iov_base) + Step;
      Pieces[Next].iov_len -= Step;
      Done -= Step;
      if (Pieces[Next].iov_len == 0) ++Next;
    }
  }
  return true;
}

}  // namespace torvane::lsp
