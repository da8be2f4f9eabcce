#include "Transport.h"

#include <cerrno>
#include <algorithm>
#include <cstring>
#include <string_view>
#include <vector>

#include "Platform.h"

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

constexpr std::string_view LengthHeader = "Content-Length:";
// How far back from a line break a header that starts inside a body is looked for.
constexpr size_t HeaderLookBack = 64;

// Where "Content-Length: N" starts when Before ends with it (spaces and a CR
// may follow the number), else npos. Followed by a raw line break, such a
// line never occurs in a JSON text: inside a body it is the next message's header.
size_t HeaderEndingAt(std::string_view Before) {
  auto Blank = [&](size_t At) {
    return At > 0 && (Before[At - 1] == ' ' || Before[At - 1] == '\t');
  };
  size_t At = Before.size();
  if (At > 0 && Before[At - 1] == '\r') --At;
  while (Blank(At)) --At;
  size_t Digits = At;
  while (At > 0 && Before[At - 1] >= '0' && Before[At - 1] <= '9') --At;
  if (At == Digits || Digits - At > 18) return std::string_view::npos;
  while (Blank(At)) --At;
  if (At < LengthHeader.size() ||
      Before.substr(At - LengthHeader.size(), LengthHeader.size()) != LengthHeader)
    return std::string_view::npos;
  return At - LengthHeader.size();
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
    long long Got = ReadSome(FFd, Chunk, sizeof Chunk);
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

TMessageReader::TBodyEnd TMessageReader::ReadBody(size_t Count, std::string* Body, size_t& Bytes) {
  if (Body) {
    Body->clear();
    Body->reserve(Count);
  }
  Bytes = 0;
  FBodyTail.clear();
  while (Bytes < Count) {
    if (FPos == FBuffer.size() && !Fill()) return TBodyEnd::Closed;
    std::string_view Chunk(FBuffer.data() + FPos, std::min(Count - Bytes, FBuffer.size() - FPos));
    for (size_t At = Chunk.find('\n'); At != std::string_view::npos;
         At = Chunk.find('\n', At + 1)) {
      std::string Joined;
      std::string_view Before;
      if (At >= HeaderLookBack) {
        Before = Chunk.substr(At - HeaderLookBack, HeaderLookBack);
      } else {
        Joined = FBodyTail;
        Joined.append(Chunk.substr(0, At));
        Before = Joined;
      }
      size_t Start = HeaderEndingAt(Before);
      if (Start == std::string_view::npos) continue;
      FPending.assign(Before.substr(Start));
      if (FPending.back() == '\r') FPending.pop_back();
      FHavePending = true;
      FPos += At + 1;
      Bytes += At - (Before.size() - Start);
      return TBodyEnd::Header;
    }
    if (Body) Body->append(Chunk);
    FBodyTail.append(Chunk.substr(Chunk.size() - std::min(Chunk.size(), HeaderLookBack)));
    if (FBodyTail.size() > HeaderLookBack) FBodyTail.erase(0, FBodyTail.size() - HeaderLookBack);
    FPos += Chunk.size();
    Bytes += Chunk.size();
  }
  return TBodyEnd::Complete;
}

TMessageReader::TResult TMessageReader::Read(std::string& Body, std::string& Problem) {
  std::string Line;
  bool Overlong = false;
  bool HaveLength = false, Malformed = false, AnyHeader = false;
  size_t Length = 0;
  Problem.clear();
  if (FSkip > 0) {
    size_t Skip = FSkip, Skipped = 0;
    FSkip = 0;
    TBodyEnd End = ReadBody(Skip, nullptr, Skipped);
    if (End == TBodyEnd::Closed) return TResult::Truncated;
    if (End == TBodyEnd::Header) {
      Problem = "the skipped message ended after " + std::to_string(Skipped) +
                " bytes, where the next message begins";
      return TResult::FramingError;
    }
  }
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
    Problem = "Content-Length " + std::to_string(Length) + " is over the limit of " +
              std::to_string(MaxBodySize) + " bytes; skipping the message";
    FSkip = Length;
    return TResult::FramingError;
  }
  size_t Taken = 0;
  TBodyEnd End = ReadBody(Length, &Body, Taken);
  if (End == TBodyEnd::Closed) return TResult::Truncated;
  if (End == TBodyEnd::Header) {
    Problem = "Content-Length " + std::to_string(Length) +
              " runs into the next message, which begins after " + std::to_string(Taken) +
              " bytes; the message is dropped";
    return TResult::FramingError;
  }
  if (Malformed) return TResult::FramingError;
  return TResult::Message;
}

bool TMessageWriter::Write(std::initializer_list<std::string_view> Body) {
  size_t Size = 0;
  for (std::string_view Piece : Body) Size += Piece.size();
  const std::string Header = "Content-Length: " + std::to_string(Size) + "\r\n\r\n";
  std::vector<std::string_view> Pieces{Header};
  Pieces.insert(Pieces.end(), Body.begin(), Body.end());
  std::lock_guard<std::mutex> Lock(FMutex);
  return WriteAll(FFd, Pieces);
}

}  // namespace torvane::lsp
