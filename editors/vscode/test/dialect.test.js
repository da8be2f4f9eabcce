// The language a .j document is shown in, and that the user's own choice of
// language is never undone.
const test = require('node:test');
const assert = require('node:assert');
const { looksLikeVJass, jFileLanguage, LanguageChooser } = require('../out/dialect.js');

test('a vJass block or text macro at the start of a line makes a .j file vJass', () => {
  for (const text of ['library Missiles requires TimerUtils', 'globals\nendglobals\n  scope Effects initializer Init',
    'private struct Missile extends array', 'library_once Util', 'interface Moving', 'module Linked',
    'function interface Callback takes nothing returns nothing', 'public struct S', '//! textmacro STACK takes T',
    '\t//!  runtextmacro STACK("x")', '//! import "Table.j"', '//! novjass', '//! zinc']) {
    assert.ok(looksLikeVJass(text), text);
  }
  for (const text of ['function library takes nothing returns nothing', '    local structure s = null',
    '// library Missiles', 'call scope(module)', 'set struct = 1',
    '*   module StaticUniqueStack', '//! something', '//!textmacroX', '']) {
    assert.ok(!looksLikeVJass(text), text);
  }
  assert.strictEqual(jFileLanguage('jass', () => 'library A'), 'jass');
  assert.strictEqual(jFileLanguage('vjass', () => assert.fail('not read')), 'vjass');
  assert.strictEqual(jFileLanguage(undefined, () => 'struct S'), 'vjass');
});

test('the chosen language is given once, and again only while the document keeps it', () => {
  const chooser = new LanguageChooser();
  let text = 'library A\nendlibrary\n';
  const doc = (languageId, fileName = '/maps/a.j', key = 'file:///maps/a.j') =>
    ({ key, fileName, languageId, text: () => text });
  // Opened as JASS: made vJass; the reopening that follows is left alone.
  assert.strictEqual(chooser.choose(doc('jass'), 'auto', false), 'vjass');
  assert.strictEqual(chooser.choose(doc('vjass'), 'auto', false), undefined);
  // The setting now says JASS: a document still in the chosen language follows it.
  assert.strictEqual(chooser.choose(doc('vjass'), 'jass', true), 'jass');
  assert.strictEqual(chooser.choose(doc('jass'), 'auto', true), 'vjass');
  // The user picks JASS: neither a save nor a change of the setting undoes it.
  assert.strictEqual(chooser.choose(doc('jass'), 'auto', true), undefined);
  assert.strictEqual(chooser.choose(doc('jass'), 'vjass', true), undefined);
  // A plain file stays JASS until a save finds vJass in it.
  text = 'function f takes nothing returns nothing\nendfunction\n';
  const other = (languageId) => doc(languageId, '/maps/B.J', 'file:///maps/B.J');
  assert.strictEqual(chooser.choose(other('jass'), 'auto', false), undefined);
  text = 'scope B\nendscope\n';
  assert.strictEqual(chooser.choose(other('jass'), 'auto', true), 'vjass');
  // Only .j files, and only those opened as JASS, are looked at.
  assert.strictEqual(chooser.choose(doc('jass', '/maps/a.ai', 'k1'), 'vjass', false), undefined);
  assert.strictEqual(chooser.choose(doc('vjass', '/maps/a.vj', 'k2'), 'jass', false), undefined);
  assert.strictEqual(chooser.choose(doc('plaintext', '/maps/c.j', 'k3'), 'vjass', false), undefined);
  assert.strictEqual(chooser.choose(doc('vjass', '/maps/d.j', 'k4'), 'jass', true), undefined);
});
