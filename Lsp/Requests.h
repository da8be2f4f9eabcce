// The answers to the requests about names, each from a view of an open
// document: byte offsets and records of the index become the protocol's
// positions and objects here, one file per group of requests. The answers
// that can be large (a whole map's symbols or tokens) come as JSON text.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "Documentation.h"
#include "View.h"

namespace torvane::lsp {

// Thrown by a request's answer that the document's next check must come
// before: the request is answered again then.
struct TAfterNextCheck {};

// Navigation.cpp
json Definition(const TView& View, const json& Params);
json References(const TView& View, const json& Params);
json DocumentHighlight(const TView& View, const json& Params);

// Hover.cpp. Markdown when the client shows it, else plain text. Waits for
// the next check (TAfterNextCheck) when the declaration was changed since
// the last.
json Hover(const TView& View, const json& Params, const TDocumentation& Documentation, bool Markdown);

// Completion.cpp
// The documentation of each item comes with completionItem/resolve.
json Completion(const TView& View, const json& Params);
// Fills in the documentation of an item that Completion gave, from View of
// the document the item came from.
json ResolveCompletionItem(const TView& View, json Item, const TDocumentation& Documentation);
json SignatureHelp(const TView& View, const json& Params, const TDocumentation& Documentation);

// Symbols.cpp
std::string DocumentSymbols(const TView& View);
// Views of every open document; the standard files come with them.
json WorkspaceSymbols(const std::vector<TView>& Views, const json& Params);

// Rename.cpp. A refused rename throws TRequestError with the reason; one in
// a document changed since its last check waits for the next
// (TAfterNextCheck). A rename that clashes with nothing the index holds is
// checked whole on a thread of the checks (CheckRename, Check.h), and
// answered from its outcome.
json PrepareRename(const TView& View, const json& Params);
struct TRenameRequest {
  std::shared_ptr<const TAnalysis> Analysis;  // the check it was asked of
  uint32_t Declaration = NoDeclaration;       // in the index of Analysis
  std::string NewName;

  bool Unchanged() const;  // the new name is the old one
  uint32_t NameOffset() const;  // of the declaration's name, in the checked text
};
TRenameRequest RenameRequest(const TView& View, const json& Params);
// The edits, from a view of the document when Check was done; a refusal
// when the document has changed since the request.
json RenameAnswer(const TView& View, const TRenameRequest& Request, const TRenameCheck& Check);
// The rename in a vJass document (its analysis has a Program), checked
// whole: the program's files as its check read them, named from the
// workspace folder Root, with the import folders ImportPaths. Only reads
// the request's analysis: safe on a thread of the checks.
TProgramRename CheckRenameInProgram(const TRenameRequest& Request, const std::string& Root,
                                    const std::vector<std::string>& ImportPaths);
// Its edits, at every place of the name in every file of the program, from
// a view of the document when Check was done; a refusal otherwise.
json ProgramRenameAnswer(const TView& View, const TRenameRequest& Request, const TProgramRename& Check);

// Presentation.cpp
json FoldingRanges(const TView& View);
// The legend of SemanticTokens, for the server's capabilities.
json SemanticTokensLegend();
std::string SemanticTokens(const TView& View);

}  // namespace torvane::lsp
