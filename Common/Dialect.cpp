#include "Dialect.h"

#include <initializer_list>

namespace torvane {

namespace {

bool IsBlank(char C) { return C == ' ' || C == '\t'; }
bool IsWordCharacter(char C) {
  return (C >= 'a' && C <= 'z') || (C >= 'A' && C <= 'Z') || (C >= '0' && C <= '9') || C == '_';
}
bool IsNameStart(char C) { return (C >= 'a' && C <= 'z') || (C >= 'A' && C <= 'Z') || C == '_'; }

// Reads Text from I on: blanks, then a word, which it returns.
struct TLineReader {
  std::string_view Text;
  size_t I;

  size_t Blanks() {
    const size_t From = I;
    while (I < Text.size() && IsBlank(Text[I])) ++I;
    return I - From;
  }
  std::string_view Word() {
    const size_t From = I;
    while (I < Text.size() && IsWordCharacter(Text[I])) ++I;
    return Text.substr(From, I - From);
  }
  bool Takes(std::string_view Start) {
    if (Text.substr(I, Start.size()) != Start) return false;
    I += Start.size();
    return true;
  }
  char Next() const { return I < Text.size() ? Text[I] : '\0'; }
};

bool OneOf(std::string_view Word, std::initializer_list<std::string_view> Words) {
  for (std::string_view Each : Words)
    if (Word == Each) return true;
  return false;
}

// The line of Text that starts at I.
bool StartsVJass(std::string_view Text, size_t I) {
  TLineReader Line{Text, I};
  Line.Blanks();
  if (Line.Takes("//!")) {
    Line.Blanks();
    return OneOf(Line.Word(), {"textmacro", "textmacro_once", "runtextmacro", "import", "novjass", "zinc"});
  }
  std::string_view Word = Line.Word();
  if (OneOf(Word, {"private", "public"})) {
    if (!Line.Blanks()) return false;
    Word = Line.Word();
  }
  if (Word == "function") {
    if (!Line.Blanks() || Line.Word() != "interface") return false;
  } else if (!OneOf(Word, {"library", "library_once", "scope", "struct", "interface", "module"})) {
    return false;
  }
  return Line.Blanks() && IsNameStart(Line.Next());
}

bool EndsWithInAnyCase(std::string_view Text, std::string_view End) {
  if (Text.size() < End.size()) return false;
  Text.remove_prefix(Text.size() - End.size());
  for (size_t I = 0; I < End.size(); ++I) {
    char C = Text[I];
    if (C >= 'A' && C <= 'Z') C = char(C - 'A' + 'a');
    if (C != End[I]) return false;
  }
  return true;
}

}  // namespace

bool ParseDialect(std::string_view Text, TDialect& Dialect) {
  if (Text == "auto") {
    Dialect = TDialect::Auto;
  } else if (Text == "jass") {
    Dialect = TDialect::Jass;
  } else if (Text == "vjass") {
    Dialect = TDialect::VJass;
  } else {
    return false;
  }
  return true;
}

bool LooksLikeVJass(std::string_view Text) {
  for (size_t I = 0; I < Text.size(); ++I) {
    if (StartsVJass(Text, I)) return true;
    while (I < Text.size() && Text[I] != '\n' && Text[I] != '\r') ++I;
  }
  return false;
}

TScriptDialect DialectByName(std::string_view Path, TDialect Dialect) {
  if (EndsWithInAnyCase(Path, ".vj") || EndsWithInAnyCase(Path, ".vjass")) return TScriptDialect::VJass;
  if (EndsWithInAnyCase(Path, ".ai") || Dialect == TDialect::Jass) return TScriptDialect::Jass;
  return Dialect == TDialect::VJass ? TScriptDialect::VJass : TScriptDialect::ByText;
}

bool IsVJassScript(std::string_view Path, TDialect Dialect, const std::function<std::string_view()>& Text) {
  const TScriptDialect ByName = DialectByName(Path, Dialect);
  return ByName == TScriptDialect::VJass || (ByName == TScriptDialect::ByText && LooksLikeVJass(Text()));
}

bool IsScriptName(std::string_view Path) {
  return EndsWithInAnyCase(Path, ".j") || EndsWithInAnyCase(Path, ".vj") || EndsWithInAnyCase(Path, ".vjass");
}

}  // namespace torvane
