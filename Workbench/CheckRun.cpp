#include "CheckRun.h"

#include <QFile>

#include <algorithm>

#include <chrono>
#include <exception>

#include "Blocks.h"
#include "Dialect.h"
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

bool IsVJassText(const QString& FileName, std::string_view Text) {
  return IsVJassScript(QFile::encodeName(FileName).toStdString(), TDialect::Auto, [Text] { return Text; });
}

std::string_view TCheckRun::Bytes(uint32_t Number) const {
  if (Number == OwnText) return std::string_view(Text.data(), Text.size() - 1);
  return Indexed.at(Number)->Text;
}

}  // namespace torvane
