#include "Check.h"

#include <algorithm>
#include <cstdint>
#include <mutex>

#include "Blocks.h"
#include "Scanner.h"
#include "Scopes.h"

namespace torvane::lsp {

namespace {

// The diagnostics of a child and of its own children, all placed on the
// directive [Offset, Offset + Length) of the root text.
void CollectChild(const TDocumentInfo* Child, size_t Offset, size_t Length,
                  std::vector<TFoundProblem>& Found) {
  for (const TErrorInfo* E = Child->Errors; E; E = E->Next) {
    std::string Message = "in " + Child->Name + " at " + std::to_string(uint64_t(E->Line) + 1) +
                          ":" + std::to_string(E->Column()) + ": " +
                          E->ToString();
    Found.push_back({Offset, Length, ErrorTypeNames[E->ErrorType], std::move(Message)});
  }
  for (const TDocumentInfo* Grandchild : Child->ChildrenInTextOrder())
    CollectChild(Grandchild, Offset, Length, Found);
}

}  // namespace

std::vector<TFoundProblem> CheckText(const std::vector<const char*>& Standard, const char* Text) {
  static std::once_flag Initialized;
  std::call_once(Initialized, [] { Init(); });

  std::vector<TDocumentInfo*> Roots;
  auto* Document = new TDocument;
  Document->Init();
  for (const char* StandardText : Standard)
    Roots.push_back(torvane::CheckText(Document, StandardText));
  TDocumentInfo* Root = torvane::CheckText(Document, Text);
  Roots.push_back(Root);

  std::vector<TFoundProblem> Found;
  for (const TErrorInfo* E = Root->Errors; E; E = E->Next)
    Found.push_back({size_t(Distance(Text, E->Start)), E->Length, ErrorTypeNames[E->ErrorType],
                     E->ToString()});
  for (const TDocumentInfo* Child : Root->ChildrenInTextOrder())
    CollectChild(Child, size_t(Distance(Text, Child->Start)),
                 size_t(Distance(Child->Start, Child->Stop)), Found);

  for (TDocumentInfo* R : Roots) R->Free();
  Document->Free();
  delete Document;
  return Found;
}

}  // namespace torvane::lsp
