// The answers to the requests about names, each from a view of an open
// document: byte offsets and records of the index become the protocol's
// positions and objects here, one file per group of requests. The answers
// that can be large (a whole map's symbols or tokens) come as JSON text.
#pragma once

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

// Rename.cpp. A refused rename throws TRequestError with the reason.
json PrepareRename(const TView& View, const json& Params);
json Rename(const TView& View, const json& Params);

// Presentation.cpp
json FoldingRanges(const TView& View);
// The legend of SemanticTokens, for the server's capabilities.
json SemanticTokensLegend();
std::string SemanticTokens(const TView& View);

}  // namespace torvane::lsp
