// Which language a .j document is shown in. Many authors keep vJass in .j
// files; those are given the language "vjass" (its colours, its comment
// keys), the others stay "jass". The server decides the dialect it checks in
// on its own, from the same setting.

// A line that starts a vJass block or text macro where JASS has only type,
// globals, native and function declarations.
const VJASS_LINE = new RegExp(
  '^[ \\t]*(?:(?:private|public)[ \\t]+)?(?:library|library_once|scope|struct|interface|module|function[ \\t]+interface)[ \\t]+[A-Za-z_]' +
    '|^[ \\t]*//![ \\t]*(?:textmacro|textmacro_once|runtextmacro|import|novjass|zinc)\\b',
  'm');

export function looksLikeVJass(text: string): boolean {
  return VJASS_LINE.test(text);
}

export function isJFile(fileName: string): boolean {
  return /\.j$/i.test(fileName);
}

// torvane.dialect applied to a .j file.
export function jFileLanguage(dialect: string | undefined, text: () => string): 'jass' | 'vjass' {
  if (dialect === 'jass') return 'jass';
  if (dialect === 'vjass') return 'vjass';
  return looksLikeVJass(text()) ? 'vjass' : 'jass';
}

export interface ChoosableDocument {
  key: string;
  fileName: string;
  languageId: string;
  text: () => string;
}

// Remembers the language chosen for each .j document so as never to undo a
// language the user picks: a .j file is first looked at when it opens as
// "jass" (what the package associates .j with), and again (on save, or when
// the setting changes) only while it has the language chosen for it.
export class LanguageChooser {
  private readonly chosen = new Map<string, string>();

  // The language to give the document, or undefined to leave it as it is.
  choose(document: ChoosableDocument, dialect: string | undefined, again: boolean): string | undefined {
    if (!isJFile(document.fileName)) return undefined;
    const previous = this.chosen.get(document.key);
    const firstLook = previous === undefined && document.languageId === 'jass';
    const stillChosen = again && previous === document.languageId;
    if (!firstLook && !stillChosen) return undefined;
    const language = jFileLanguage(dialect, document.text);
    this.chosen.set(document.key, language);
    return language === document.languageId ? undefined : language;
  }
}
