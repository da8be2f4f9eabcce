// The language settings: folding markers are for regions a user marks.
// VS Code draws each line that starts a marked region as a section header
// in the minimap; the server folds functions, globals, ifs and loops, and
// vJass's blocks.
const test = require('node:test');
const assert = require('node:assert');
const fs = require('fs');
const path = require('path');

const read = (file) => JSON.parse(fs.readFileSync(path.join(__dirname, '..', file), 'utf8'));
const jass = read('language-configuration.json');
const vjass = read('vjass-language-configuration.json');

test('folding markers open and close marked regions only', () => {
  for (const configuration of [jass, vjass]) {
    const start = new RegExp(configuration.folding.markers.start);
    const end = new RegExp(configuration.folding.markers.end);
    for (const line of ['function f takes nothing returns nothing', 'constant function g takes nothing returns nothing',
      'globals', '    if x then', '    loop', '// a comment about a region', 'library Regions', '    struct S']) {
      assert.ok(!start.test(line), line);
    }
    for (const line of ['endfunction', 'endglobals', '    endif', '    endloop', 'endlibrary']) assert.ok(!end.test(line), line);
    for (const line of ['//region Setup', '  // region Setup', '//#region']) assert.ok(start.test(line), line);
    for (const line of ['//endregion', '  // endregion Setup', '//#endregion']) assert.ok(end.test(line), line);
  }
});

test('vJass indents inside its blocks; only vJass has /* */ comments', () => {
  const increase = new RegExp(vjass.indentationRules.increaseIndentPattern);
  const decrease = new RegExp(vjass.indentationRules.decreaseIndentPattern);
  for (const line of ['library Missiles requires TimerUtils', 'library_once Util', 'scope Effects initializer Init',
    'private struct Missile extends array', '    static method create takes nothing returns thistype',
    '    debug static method check takes nothing returns nothing', '    stub method onDestroy takes nothing returns nothing',
    '    private method operator x= takes real v returns nothing', 'interface Moving', 'module Linked',
    '        static if LIBRARY_Table then', 'function f takes nothing returns nothing', '    loop', 'globals']) {
    assert.ok(increase.test(line), line);
  }
  for (const line of ['function interface Callback takes nothing returns nothing', '    implement Linked',
    '    static integer count', 'endstruct', '    method m takes nothing returns nothing endmethod',
    '    set method = 1']) {
    assert.ok(!increase.test(line), line);
  }
  for (const line of ['endlibrary', 'endscope', 'endstruct', '    endmethod', 'endinterface', 'endmodule', '    endif']) {
    assert.ok(decrease.test(line), line);
  }
  assert.deepStrictEqual(vjass.comments, { lineComment: '//', blockComment: ['/*', '*/'] });
  assert.deepStrictEqual(jass.comments, { lineComment: '//' });
  // The rest is JASS's.
  for (const key of ['brackets', 'autoClosingPairs', 'surroundingPairs']) assert.deepStrictEqual(vjass[key], jass[key], key);
});
