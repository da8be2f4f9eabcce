#include "CheckRun.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cctype>

#include <chrono>
#include <exception>

#include "Blocks.h"
#include "Files.h"
#include "Program.h"
#include "Scanner.h"
#include "Scopes.h"
#include "uTimer.h"

namespace torvane {

TCheckRun::TCheckRun() = default;

TCheckRun::~TCheckRun() {
  if (Program) Program.reset();  // it owns Root, and must go before the scope
  else if (Root) Root->Free();
  for (TStandardRun& Run : Standard)
    if (Run.Root) Run.Root->Free();
  if (Scope) {
    Scope->Free();
    delete Scope;
  }
}

void TCheckRun::Check() {
  try {
    Scope = new TDocument;
    Scope->Init();
    // The trees point into the texts: no reallocation.
    Standard.reserve(size_t(StandardFiles.size()) + GivenStandard.size());
    StandardIndex = std::make_unique<TIndex>();
    struct TIndexing {
      ~TIndexing() { CurrentIndex = nullptr; }
    } Indexing;
    CurrentIndex = StandardIndex.get();
    for (const TGivenText& Given : GivenStandard) {
      TStandardRun& Run = Standard.emplace_back();
      Run.Name = Given.Name;
      Run.Text = Given.Text;
      Run.Root = CheckText(Scope, Run.Text.c_str());
      Indexed.push_back(&Run);
    }
    for (const QString& Name : GivenStandard.empty() ? StandardFiles : QStringList()) {
      TStandardRun& Run = Standard.emplace_back();
      Run.Name = Name;
      if (!ReadFileBytes(QFile::encodeName(Name).toStdString(), Run.Text, Run.Reason)) continue;
      Run.Root = CheckText(Scope, Run.Text.c_str());
      Indexed.push_back(&Run);
    }
    Index = std::make_unique<TIndex>(StandardIndex.get());
    OwnText = Index->FirstText();
    CurrentIndex = Index.get();
    // The standard files are off the clock: "Time" is the text's alone.
    const auto Start = std::chrono::steady_clock::now();
    if (VJass) {
      CheckProgramText();
    } else {
      Root = CheckText(Scope, Text.data());
      End = CheckedEnd();
    }
    const std::chrono::duration<long double, std::milli> Took = std::chrono::steady_clock::now() - Start;
    Time = FormatMilliseconds(Took.count());
  } catch (const std::exception& E) {
    Failure = E.what();
  }
}

void TCheckRun::CheckProgramText() {
  const std::string Name = FileName.isEmpty() ? std::string("untitled.j") : QFile::encodeName(FileName).toStdString();
  TProgramOptions Options;
  Options.Imports.ReadFile = [](const std::string& Path, std::string& Bytes) {
    std::string Reason;
    return ReadFileBytes(Path, Bytes, Reason);
  };
  Program = CheckProgram(Scope, {{Name, Text.data()}}, Options);
  Root = Program->Roots.front();
  End = Text.data() + Text.size() - 1;
  // The imported files, as the index numbers them after the text.
  std::vector<const TDocumentInfo*> Files = ProgramFiles(*Program);
  Files.erase(std::remove(Files.begin(), Files.end(), Root), Files.end());
  std::vector<const TDocumentInfo*> Once;
  for (const TDocumentInfo* File : Files)
    if (std::find(Once.begin(), Once.end(), File) == Once.end()) Once.push_back(File);
  Imported.reserve(Once.size());
  Indexed.resize(OwnText + 1, nullptr);
  for (const TDocumentInfo* File : Once) {
    TStandardRun& Run = Imported.emplace_back();
    Run.Name = QFile::decodeName(File->VJass && !File->VJass->Path.empty() ? File->VJass->Path.c_str() : File->Name.c_str());
    Run.Text = File->Input ? File->Input : "";
    Run.Root = const_cast<TDocumentInfo*>(File);
    Indexed.push_back(&Run);
  }
}

namespace {

bool IsBlank(char C) { return C == ' ' || C == '\t'; }

// The word at P, and P after it.
std::string_view WordAt(std::string_view Text, size_t& P) {
  while (P < Text.size() && IsBlank(Text[P])) ++P;
  const size_t Start = P;
  while (P < Text.size() && (std::isalnum(static_cast<unsigned char>(Text[P])) || Text[P] == '_')) ++P;
  return Text.substr(Start, P - Start);
}

// Whether a line starts a vJass block or directive.
bool StartsVJass(std::string_view Line) {
  size_t P = 0;
  while (P < Line.size() && IsBlank(Line[P])) ++P;
  if (Line.compare(P, 3, "//!") == 0) {
    P += 3;
    const std::string_view Word = WordAt(Line, P);
    return Word == "textmacro" || Word == "textmacro_once" || Word == "runtextmacro" || Word == "import" ||
           Word == "novjass" || Word == "zinc";
  }
  std::string_view Word = WordAt(Line, P);
  if (Word == "private" || Word == "public") Word = WordAt(Line, P);
  const bool Block = Word == "library" || Word == "library_once" || Word == "scope" || Word == "struct" ||
                     Word == "interface" || Word == "module";
  if (Word == "function") return WordAt(Line, P) == "interface";
  return Block && !WordAt(Line, P).empty();
}

}  // namespace

bool IsVJassText(const QString& FileName, std::string_view Text) {
  const QString Suffix = QFileInfo(FileName).suffix().toLower();
  if (Suffix == QStringLiteral("vj") || Suffix == QStringLiteral("vjass")) return true;
  if (Suffix == QStringLiteral("ai")) return false;
  for (size_t Start = 0; Start < Text.size();) {
    size_t End = Text.find('\n', Start);
    if (End == std::string_view::npos) End = Text.size();
    if (StartsVJass(Text.substr(Start, End - Start))) return true;
    Start = End + 1;
  }
  return false;
}

std::string_view TCheckRun::Bytes(uint32_t Number) const {
  if (Number == OwnText) return std::string_view(Text.data(), Text.size() - 1);
  return Indexed.at(Number)->Text;
}

}  // namespace torvane
