#include "CheckRun.h"

#include <QFile>

#include <chrono>
#include <exception>

#include "Blocks.h"
#include "Files.h"
#include "Scanner.h"
#include "Scopes.h"
#include "uTimer.h"

namespace torvane {

TCheckRun::~TCheckRun() {
  if (Root) Root->Free();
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
    Root = CheckText(Scope, Text.data());
    End = CheckedEnd();
    const std::chrono::duration<long double, std::milli> Took = std::chrono::steady_clock::now() - Start;
    Time = FormatMilliseconds(Took.count());
  } catch (const std::exception& E) {
    Failure = E.what();
  }
}

std::string_view TCheckRun::Bytes(uint32_t Number) const {
  if (Number == OwnText) return std::string_view(Text.data(), Text.size() - 1);
  return Indexed.at(Number)->Text;
}

}  // namespace torvane
