// The language settings: folding markers are for regions a user marks.
// VS Code draws each line that starts a marked region as a section header
// in the minimap; the server folds functions, globals, ifs and loops.
const test = require('node:test');
const assert = require('node:assert');
const fs = require('fs');
const path = require('path');

const configuration = JSON.parse(
  fs.readFileSync(path.join(__dirname, '..', 'language-configuration.json'), 'utf8'));

test('folding markers open and close marked regions only', () => {
  const start = new RegExp(configuration.folding.markers.start);
  const end = new RegExp(configuration.folding.markers.end);
  for (const line of ['function f takes nothing returns nothing', 'constant function g takes nothing returns nothing',
    'globals', '    if x then', '    loop', '// a comment about a region']) {
    assert.ok(!start.test(line), line);
  }
  for (const line of ['endfunction', 'endglobals', '    endif', '    endloop']) assert.ok(!end.test(line), line);
  for (const line of ['//region Setup', '  // region Setup', '//#region']) assert.ok(start.test(line), line);
  for (const line of ['//endregion', '  // endregion Setup', '//#endregion']) assert.ok(end.test(line), line);
});
