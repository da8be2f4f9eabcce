#include "Names.h"

#include <QFileInfo>

#include "Completion.h"
#include "Describe.h"
#include "Encoding.h"
#include "LineTable.h"

namespace torvane {

QString ScriptCharacters(std::string_view Bytes) {
  const std::string Text = ScriptToUtf8(Bytes, EncodingOf(Bytes));
  return QString::fromUtf8(Text.data(), qsizetype(Text.size()));
}

QString PlaceOf(const TCheckRun& Run, uint32_t Id, const QString& OwnName) {
  const TIndexedDeclaration& D = Run.Index->Declaration(Id);
  const uint64_t Line = LineAndColumn(Run.Bytes(D.Text), D.NameSpan.Start).Line + 1;
  const QString File = D.Text == Run.OwnText ? OwnName : QFileInfo(Run.Indexed.at(D.Text)->Name).fileName();
  return QString::fromStdString(WhereDeclared(File.toStdString(), Line));
}

QString DescribeDeclaration(const TCheckRun& Run, uint32_t Id, const QString& OwnName) {
  const TIndexedDeclaration& D = Run.Index->Declaration(Id);
  QString Words = ScriptCharacters(DeclarationText(*Run.Index, Id));
  // vJass documents a declaration with "//" lines or a "/** */" block above its line.
  const std::string Comment = Run.VJass ? DocumentationAbove(Run.Bytes(D.Text), D.Whole.Start)
                                        : CommentAbove(Run.Bytes(D.Text), D.Whole.Start);
  if (!Comment.empty()) Words += QStringLiteral("\n\n") + ScriptCharacters(Comment);
  return Words + QStringLiteral("\n\n") + PlaceOf(Run, Id, OwnName);
}

std::vector<TCompletion> CompletionsAt(const TCheckRun& Run, std::string_view Before, uint32_t Checked) {
  const TIndex& Index = *Run.Index;
  const TCompletions Offered = torvane::CompletionsAt(Index, Run.OwnText, Before, uint32_t(Before.size()), Checked);
  std::vector<TCompletion> Found;
  for (const TCandidate& C : Offered.Offered) {
    if (Found.size() == MostCompletions) break;
    if (C.Declaration == NoDeclaration) {
      Found.push_back({QString::fromLatin1(C.Keyword.data(), qsizetype(C.Keyword.size())), QString()});
      continue;
    }
    const std::string& Name = Index.Declaration(C.Declaration).Name;
    Found.push_back({QString::fromLatin1(Name.data(), qsizetype(Name.size())),
                     ScriptCharacters(DeclarationText(Index, C.Declaration))});
  }
  return Found;
}

}  // namespace torvane
