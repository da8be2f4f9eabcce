// Which dialect a script is checked in, the same in every front end: by its
// name, and for a .j file by the dialect chosen, which may leave it to the
// text. The VS Code extension (editors/vscode/src/dialect.ts) mirrors
// LooksLikeVJass to choose a .j document's language.
#pragma once

#include <cstdint>
#include <functional>
#include <string_view>

namespace torvane {

enum class TDialect : uint8_t { Auto, Jass, VJass };

// "auto", "jass" or "vjass"; false for any other text.
bool ParseDialect(std::string_view Text, TDialect& Dialect);

// Whether a line of Text starts a vJass block or directive where JASS has
// only type, globals, native and function declarations: "library",
// "library_once", "scope", "struct", "interface", "module" or "function
// interface" (after "private" or "public" or not) before a name, or
// "//! textmacro", "textmacro_once", "runtextmacro", "import", "novjass" or
// "zinc".
bool LooksLikeVJass(std::string_view Text);

enum class TScriptDialect : uint8_t { Jass, VJass, ByText };

// What a script's name tells of its dialect: a .vj or .vjass file is vJass
// always, a .ai file never, any other is what Dialect says, Auto leaving it
// to the text (ByText: LooksLikeVJass).
TScriptDialect DialectByName(std::string_view Path, TDialect Dialect);

// Whether the script at Path is vJass, by its name and, when that leaves it
// to the text, by Text (called only then).
bool IsVJassScript(std::string_view Path, TDialect Dialect, const std::function<std::string_view()>& Text);

// Whether Path names a script by its extension: .j, .vj or .vjass, in any
// case.
bool IsScriptName(std::string_view Path);

}  // namespace torvane
