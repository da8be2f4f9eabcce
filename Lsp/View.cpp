#include "View.h"

#include <filesystem>
#include <stdexcept>

#include "Describe.h"
#include "Platform.h"

namespace torvane::lsp {

TView::TView(const TOpenDocument& Document, TPositionEncoding Encoding)
    : FDocument(Document), FEncoding(Encoding) {}

std::optional<size_t> TView::CurrentOffset(const json& Position) const {
  size_t Offset = 0;
  if (!FDocument.Text.OffsetOf(PositionFromJson(Position), FEncoding, Offset)) return std::nullopt;
  return Offset;
}

std::optional<uint32_t> TView::CheckedOffset(const json& Position, bool* Exact) const {
  std::optional<size_t> Current = CurrentOffset(Position);
  if (!Current) return std::nullopt;
  return uint32_t(FDocument.EditLog.NearestChecked(*Current, Exact));
}

std::optional<TIndexedName> TView::NameAt(const json& Params) const {
  if (!Params.is_object()) throw std::invalid_argument("params is not an object");
  bool Exact = false;
  std::optional<uint32_t> At = CheckedOffset(Params.at("position"), &Exact);
  if (!At || !Exact) return std::nullopt;
  return Index().NameAt(OwnText(), *At);
}

std::optional<json> TView::Range(uint32_t Text, TSpan Span) const {
  if (Text != OwnText()) {
    const TDocumentText& T = Lines(Text);
    return json{{"start", ToJson(T.PositionOf(Span.Start, FEncoding))},
                {"end", ToJson(T.PositionOf(Span.Stop, FEncoding))}};
  }
  std::optional<TSpan> Current = CurrentSpan(Span);
  if (!Current) return std::nullopt;
  return json{{"start", ToJson(CurrentPosition(Current->Start))},
              {"end", ToJson(CurrentPosition(Current->Stop))}};
}

std::optional<json> TView::Location(uint32_t Text, TSpan Span) const {
  std::optional<json> Where = Range(Text, Span);
  if (!Where) return std::nullopt;
  return json{{"uri", Uri(Text)}, {"range", std::move(*Where)}};
}

const TProgramText* TView::ProgramFile(uint32_t Text) const {
  return Analysis().Program ? Analysis().Program->Find(Text) : nullptr;
}

std::string TView::Uri(uint32_t Text) const {
  if (Text == OwnText()) return FDocument.Uri;
  if (const TProgramText* File = ProgramFile(Text)) return File->Uri;
  return UriFromPath(Analysis().Standard->Sources.at(Text).Path);
}

std::string_view TView::Bytes(uint32_t Text) const {
  if (Text == OwnText()) return Analysis().Text->Bytes();
  if (const TProgramText* File = ProgramFile(Text)) return File->Text->Bytes();
  return *Analysis().Standard->Sources.at(Text).Bytes;
}

const TDocumentText& TView::Lines(uint32_t Text) const {
  if (Text == OwnText()) return *Analysis().Text;
  if (const TProgramText* File = ProgramFile(Text)) return *File->Text;
  return Analysis().Standard->Texts.at(Text);
}

uint64_t TView::Line(uint32_t Text, uint32_t Offset) const {
  if (Text == OwnText())
    if (std::optional<size_t> Current = ToCurrent(Offset)) return CurrentPosition(*Current).Line + 1;
  return Lines(Text).PositionOf(Offset, FEncoding).Line + 1;
}

std::string TView::Place(uint32_t Text, uint32_t Offset) const {
  const TProgramText* File = ProgramFile(Text);
  std::string Path = Text == OwnText() ? FDocument.Path
                     : File            ? File->Path
                                       : Analysis().Standard->Sources.at(Text).Path;
  std::string Name = Path.empty() ? FDocument.Uri : Utf8FromPath(PathFromUtf8(Path).filename());
  return WhereDeclared(Name, Line(Text, Offset));
}

}  // namespace torvane::lsp
