// What the package contributes: the two languages with their grammars and
// settings, and the settings the server is given.
const test = require('node:test');
const assert = require('node:assert');
const fs = require('fs');
const path = require('path');

const root = path.join(__dirname, '..');
const contributes = JSON.parse(fs.readFileSync(path.join(root, 'package.json'), 'utf8')).contributes;
const readJson = (file) => JSON.parse(fs.readFileSync(path.join(root, file), 'utf8'));

test('JASS and vJass, each with its files, grammar and settings', () => {
  const languages = Object.fromEntries(contributes.languages.map((l) => [l.id, l]));
  assert.deepStrictEqual(Object.keys(languages), ['jass', 'vjass']);
  assert.deepStrictEqual(languages.jass.extensions, ['.j', '.ai']);
  assert.deepStrictEqual(languages.vjass.extensions, ['.vj', '.vjass']);
  const scopes = { jass: 'source.jass', vjass: 'source.vjass' };
  for (const grammar of contributes.grammars) {
    assert.strictEqual(readJson(grammar.path).scopeName, scopes[grammar.language], grammar.path);
  }
  assert.deepStrictEqual(contributes.grammars.map((g) => g.language), ['jass', 'vjass']);
  for (const language of contributes.languages) assert.ok(readJson(language.configuration).folding, language.id);
});

test('every rule the vJass grammar includes exists', () => {
  const jass = readJson('syntaxes/jass.tmLanguage.json');
  const vjass = readJson('syntaxes/vjass.tmLanguage.json');
  const includes = [];
  const collect = (node) => {
    if (Array.isArray(node)) node.forEach(collect);
    else if (node && typeof node === 'object') {
      if (typeof node.include === 'string') includes.push(node.include);
      Object.values(node).forEach(collect);
    }
  };
  collect(vjass);
  assert.ok(includes.length > 0);
  for (const include of includes) {
    const [grammar, rule] = include.startsWith('#') ? [vjass, include.slice(1)]
      : include.startsWith('source.jass#') ? [jass, include.slice('source.jass#'.length)] : [undefined, include];
    assert.ok(grammar && grammar.repository[rule], `${include} names no rule`);
  }
  // JASS knows nothing of vJass: its grammar includes no other.
  assert.ok(!JSON.stringify(jass).includes('vjass'));
});

test('the settings, their kinds and defaults', () => {
  const properties = contributes.configuration.properties;
  const declared = Object.fromEntries(Object.entries(properties).map(([name, p]) =>
    [name, [p.type, p.enum, p.default]]));
  assert.deepStrictEqual(declared, {
    'torvane.serverPath': ['string', undefined, ''],
    'torvane.standardFiles': ['array', undefined, []],
    'torvane.maxDiagnostics': ['integer', undefined, 1000],
    'torvane.documentation': ['string', undefined, ''],
    'torvane.dialect': ['string', ['auto', 'jass', 'vjass'], 'auto'],
    'torvane.importPaths': ['array', undefined, []],
    'torvane.diagnostics': ['string', ['open', 'workspace'], 'open'],
  });
  for (const p of Object.values(properties)) {
    if (p.enum) assert.strictEqual(p.enumDescriptions.length, p.enum.length);
    if (p.type === 'array') assert.deepStrictEqual(p.items, { type: 'string' });
  }
});
