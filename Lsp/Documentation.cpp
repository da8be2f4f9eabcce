#include "Documentation.h"

#include <filesystem>
#include <fstream>
#include <iterator>

#include "Describe.h"
#include "Platform.h"

namespace torvane::lsp {

namespace fs = std::filesystem;

size_t TDocumentation::Load(const std::string& Folder, const TLog& Log) {
  FBlocks.clear();
  if (Folder.empty()) return 0;
  std::error_code Error;
  fs::recursive_directory_iterator It(PathFromUtf8(Folder), Error), End;
  if (Error) {
    Log("documentation folder " + Folder + " cannot be read (" + Error.message() + ")");
    return 0;
  }
  for (; !Error && It != End; It.increment(Error)) {
    std::error_code Ignored;
    if (!It->is_regular_file(Ignored) || It->path().extension() != ".j") continue;
    std::ifstream In(It->path(), std::ios::binary);
    std::string Text((std::istreambuf_iterator<char>(In)), std::istreambuf_iterator<char>());
    for (TDocumentationBlock& Block : DocumentationBlocks(Text))
      FBlocks.emplace(std::move(Block.Name), ScriptToUtf8(Block.Markdown, EncodingOf(Text)));
  }
  return FBlocks.size();
}

const std::string* TDocumentation::Find(const std::string& Name) const {
  auto It = FBlocks.find(Name);
  return It == FBlocks.end() ? nullptr : &It->second;
}

std::string TDocumentation::Of(const TView& View, uint32_t Id) const {
  const TIndexedDeclaration& D = View.Index().Declaration(Id);
  // A vJass declaration's "/** */" block above it counts too.
  const std::string Above = View.Index().Text(D.Text).VJass ? DocumentationAbove(View.Bytes(D.Text), D.Whole.Start)
                                                             : CommentAbove(View.Bytes(D.Text), D.Whole.Start);
  std::string Text = View.Characters(D.Text, Above);
  const bool Global = D.Kind != dkParameter && D.Kind != dkLocal;
  if (const std::string* Block = Global ? Find(D.Name) : nullptr) {
    if (!Text.empty()) Text += "\n\n";
    Text += *Block;
  }
  return Text;
}

}  // namespace torvane::lsp
