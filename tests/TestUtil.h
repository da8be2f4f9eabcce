// Helpers shared by the library tests: run the scanner or the whole checker
// over a small text and collect what came out as plain values.
#pragma once

#include <gtest/gtest.h>

#include <fstream>
#include <initializer_list>
#include <iterator>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "Blocks.h"
#include "Expressions.h"
#include "Index.h"
#include "Scanner.h"
#include "Scopes.h"

namespace torvane::test {

// A diagnostic as a user sees it: line and column counted from 1.
struct Diag {
  TErrorType Kind;
  uint32_t Line;
  uint32_t Column;
  uint32_t Length;
  std::string Message;
  TSeverity Severity = svError;

  bool operator==(const Diag&) const = default;
};

inline std::ostream& operator<<(std::ostream& Out, const Diag& D) {
  Out << "{" << ErrorTypeNames[D.Kind] << ", " << D.Line << ", " << D.Column << ", " << D.Length << ", \""
      << D.Message << "\"";
  if (D.Severity == svWarning) Out << ", svWarning";
  return Out << "}";
}

inline Diag ToDiag(const TErrorInfo* E) {
  return {E->ErrorType, E->Line + 1, uint32_t(E->Column()), E->Length, E->ToString(), E->Severity};
}

inline std::vector<Diag> Diagnostics(const TDocumentInfo* Document) {
  std::vector<Diag> Result;
  for (const TErrorInfo* E = Document->Errors; E; E = E->Next) Result.push_back(ToDiag(E));
  return Result;
}

// The identifier declared in Scope (not above it) under Name, or nullptr.
inline TIdentifier* FindName(const TScope& Scope, const std::string& Name) {
  const char* Start = Name.data();
  return Scope.Lookup(HashName(Start, Start + Name.size()), Start, uint32_t(Name.size()));
}

// The bytes of the file at Path; empty when it cannot be read.
inline std::string ReadFile(const std::string& Path) {
  std::ifstream In(Path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(In), {});
}

// Checks Texts in order in one fresh scope with Index on; the diagnostics of each.
inline std::vector<std::vector<Diag>> CheckIndexed(TIndex& Index, const std::vector<std::string>& Texts) {
  Init();
  TDocument Scope;
  Scope.Init();
  CurrentIndex = &Index;
  std::vector<std::vector<Diag>> Found;
  for (const std::string& Text : Texts) {
    TDocumentInfo* Root = CheckText(&Scope, Text.c_str());
    Found.push_back(Diagnostics(Root));
    Root->Free();
  }
  CurrentIndex = nullptr;
  Scope.Free();
  return Found;
}

// Parses and checks Text as a whole script and hands the root document to
// Inspect while the tree and the global scope are still alive.
template <typename F>
void WithCheckedScript(const std::string& Text, F Inspect) {
  Init();
  auto* Document = new TDocument;
  Document->Init();
  TDocumentInfo* Root = CheckText(Document, Text.c_str());
  Inspect(Root, Document);
  Root->Free();
  Document->Free();
  delete Document;
}

// The root document's diagnostics after checking Text as a whole script.
inline std::vector<Diag> CheckScript(const std::string& Text) {
  std::vector<Diag> Result;
  WithCheckedScript(Text, [&](TDocumentInfo* Root, TDocument*) { Result = Diagnostics(Root); });
  return Result;
}

// A script and the diagnostics it must give, in list order.
struct ScriptCase {
  std::string Script;
  std::vector<Diag> Expected;
};

// The same with a name that is shown when the case fails.
struct NamedScriptCase {
  const char* Name;
  std::string Script;
  std::vector<Diag> Expected;
};

// The message of eiConvertType.
inline std::string Convert(const std::string& From, const std::string& To) {
  return "Unable to convert type '" + From + "' to type '" + To + "'";
}

// A diagnostic whose place is marked in the script (see Marked).
struct MarkedDiag {
  TErrorType Kind;
  std::string Message;
  TSeverity Severity = svError;
};

// Takes the marks out of Script and gives each diagnostic of Expected, in
// order, the line, column and length of the next marked stretch: the bytes
// between "«" and "»" ("«»" marks a position).
inline ScriptCase Marked(const std::string& Script, const std::vector<MarkedDiag>& Expected) {
  static const std::string Open = "«", Close = "»";
  ScriptCase Result;
  uint32_t Line = 1;
  size_t LineStart = 0;
  size_t MarkStart = 0;
  for (size_t I = 0; I < Script.size();) {
    if (Script.compare(I, Open.size(), Open) == 0) {
      const size_t Index = Result.Expected.size();
      EXPECT_LT(Index, Expected.size()) << "more marks than diagnostics in " << Script;
      if (Index >= Expected.size()) break;
      MarkStart = Result.Script.size();
      Result.Expected.push_back({Expected[Index].Kind, Line, uint32_t(MarkStart - LineStart) + 1, 0,
                                 Expected[Index].Message, Expected[Index].Severity});
      I += Open.size();
    } else if (Script.compare(I, Close.size(), Close) == 0) {
      EXPECT_FALSE(Result.Expected.empty()) << "a close mark without an open one in " << Script;
      if (!Result.Expected.empty()) Result.Expected.back().Length = uint32_t(Result.Script.size() - MarkStart);
      I += Close.size();
    } else {
      const char C = Script[I++];
      Result.Script += C;
      if (C == '\n' || (C == '\r' && (I == Script.size() || Script[I] != '\n'))) {
        ++Line;
        LineStart = Result.Script.size();
      }
    }
  }
  EXPECT_EQ(Result.Expected.size(), Expected.size()) << "fewer marks than diagnostics in " << Script;
  return Result;
}

inline ScriptCase Marked(const std::string& Script, TErrorType Kind, const std::string& Message) {
  return Marked(Script, {{Kind, Message}});
}

inline void ExpectDiagnostics(const std::string& Trace, const std::string& Script,
                              const std::vector<Diag>& Expected) {
  SCOPED_TRACE(Trace);
  EXPECT_EQ(CheckScript(Script), Expected);
  EXPECT_EQ(ExpressionDepth, 0);  // every expression left its nesting balanced
}

inline void CheckCases(const std::vector<ScriptCase>& Cases) {
  for (const ScriptCase& C : Cases) ExpectDiagnostics(C.Script, C.Script, C.Expected);
}

inline void CheckNamedCases(const std::vector<NamedScriptCase>& Cases) {
  for (const NamedScriptCase& C : Cases) ExpectDiagnostics(C.Name, C.Script, C.Expected);
}

// One scanned token, as plain values.
struct Tok {
  TTokenType Token;
  std::string Text;   // Start..Stop
  uint32_t Line;      // counted from 0, as the scanner keeps it
  uint32_t Column;    // Start - LineStart, from 0

  bool operator==(const Tok&) const = default;
};

inline std::ostream& operator<<(std::ostream& Out, const Tok& T) {
  return Out << "{" << TokenNames[T.Token] << ", \"" << T.Text << "\", " << T.Line << ", "
             << T.Column << "}";
}

// A token where a reader sees it: a line break sits at the end of the line it
// closes (the position a diagnostic at it would get).
inline Tok Seen(const TTokenInfo& T) {
  std::string Text(T.Start, T.Stop);
  if (T.Token == ttLine) return {T.Token, Text, T.Line - 1, uint32_t(T.Stop - T.Start)};
  return {T.Token, Text, T.Line, uint32_t(T.Start - T.LineStart)};
}

// Parses Text (its first token is current) and frees the tree when it goes
// out of scope, unless the test took Root over and set it to nullptr.
class Scanning {
 public:
  explicit Scanning(std::string Text) : FText(std::move(Text)) {
    Init();
    Root = Parse(FText.c_str());
  }
  ~Scanning() {
    if (Root) Root->Free();
  }
  Scanning(const Scanning&) = delete;
  Scanning& operator=(const Scanning&) = delete;

  const char* At(size_t Offset) const { return FText.c_str() + Offset; }
  // Next until the current token lies in Document (or the text ends).
  void SkipTo(const TDocumentInfo* Document) {
    while (CurrentToken.Document != Document && CurrentToken.Token != ttEnd) Next();
  }

  TDocumentInfo* Root;

 private:
  std::string FText;
};

// Scans Text to its end, calling Visit on every token including ttEnd.
template <typename F>
void ScanAll(const std::string& Text, F Visit) {
  Init();
  TDocumentInfo* Root = Parse(Text.c_str());
  for (;;) {
    Visit(CurrentToken);
    if (CurrentToken.Token == ttEnd) break;
    Next();
  }
  Root->Free();
}

inline std::vector<TTokenType> TokenKinds(const std::string& Text) {
  std::vector<TTokenType> Kinds;
  ScanAll(Text, [&](const TTokenInfo& T) { Kinds.push_back(T.Token); });
  return Kinds;
}

// Kinds, then the ttEnd that every scan ends with: what TokenKinds gives.
inline std::vector<TTokenType> Kinds(std::initializer_list<TTokenType> Kinds) {
  std::vector<TTokenType> Result(Kinds);
  Result.push_back(ttEnd);
  return Result;
}

// The diagnostics recorded while only scanning Text (no parser).
inline std::vector<Diag> ScanDiagnostics(const std::string& Text) {
  Init();
  TDocumentInfo* Root = Parse(Text.c_str());
  while (CurrentToken.Token != ttEnd) Next();
  std::vector<Diag> Result = Diagnostics(Root);
  Root->Free();
  return Result;
}

// The records of Document's list, after checking that both directions agree.
inline std::vector<TErrorInfo*> ListOf(const TDocumentInfo* Document) {
  std::vector<TErrorInfo*> Forward;
  EXPECT_EQ(Document->Errors == nullptr, Document->LastError == nullptr);
  TErrorInfo* Previous = nullptr;
  for (TErrorInfo* E = Document->Errors; E; E = E->Next) {
    EXPECT_EQ(E->Prev, Previous);
    Forward.push_back(E);
    Previous = E;
  }
  EXPECT_EQ(Previous, Document->LastError);
  std::vector<TErrorInfo*> Backward;
  for (TErrorInfo* E = Document->LastError; E; E = E->Prev) Backward.insert(Backward.begin(), E);
  EXPECT_EQ(Forward, Backward);
  return Forward;
}

// Text repeated Count times.
inline std::string Repeat(const std::string& Text, size_t Count) {
  std::string Result;
  Result.reserve(Text.size() * Count);
  for (size_t I = 0; I < Count; ++I) Result += Text;
  return Result;
}

// The bytes of a file in tests/fixtures.
inline std::string ReadFixture(const char* Name) {
  std::ifstream In(std::string(TORVANE_FIXTURES) + "/" + Name, std::ios::binary);
  return {std::istreambuf_iterator<char>(In), std::istreambuf_iterator<char>()};
}

}  // namespace torvane::test
