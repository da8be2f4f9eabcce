// The initialization options carry every setting the package declares but
// the client's own serverPath, with the declared defaults.
const test = require('node:test');
const assert = require('node:assert');
const fs = require('fs');
const path = require('path');
const { initializationOptions } = require('../out/settings.js');

const properties = JSON.parse(fs.readFileSync(path.join(__dirname, '..', 'package.json'), 'utf8'))
  .contributes.configuration.properties;
const serverSettings = Object.keys(properties).filter((n) => n !== 'torvane.serverPath')
  .map((n) => n.slice('torvane.'.length));

test('unset, each setting is its declared default', () => {
  const options = initializationOptions((_name, fallback) => fallback);
  assert.deepStrictEqual(Object.keys(options).sort(), [...serverSettings].sort());
  for (const name of serverSettings) assert.deepStrictEqual(options[name], properties['torvane.' + name].default, name);
});

test('set, each setting reaches the server under its own name', () => {
  const asked = [];
  const options = initializationOptions((name, _fallback) => { asked.push(name); return 'value of ' + name; });
  assert.deepStrictEqual(asked.sort(), [...serverSettings].sort());
  for (const name of serverSettings) assert.strictEqual(options[name], 'value of ' + name);
});
