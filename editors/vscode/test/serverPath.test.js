// The choice of the server program and the message when it cannot start.
const test = require('node:test');
const assert = require('node:assert');
const path = require('path');
const { chooseServer, startFailureMessage, serverFileName } = require('../out/serverPath.js');

const extension = path.join('/ext', 'torvane');
const bundledLinux = path.join(extension, 'server', 'torvane-lsp');
const bundledWindows = path.join(extension, 'server', 'torvane-lsp.exe');

test('the setting, then the bundled server, then PATH', () => {
  const cases = [
    // setting, platform, files that exist, expected command, source
    ['/opt/torvane-lsp', 'linux', [bundledLinux], '/opt/torvane-lsp', 'setting'],
    ['  my-lsp  ', 'linux', [], 'my-lsp', 'setting'],
    ['', 'linux', [bundledLinux], bundledLinux, 'bundled'],
    [undefined, 'linux', [bundledLinux], bundledLinux, 'bundled'],
    ['   ', 'win32', [bundledWindows], bundledWindows, 'bundled'],
    // A Windows package holds only the .exe: a Linux host does not take it.
    ['', 'linux', [bundledWindows], 'torvane-lsp', 'path'],
    [undefined, 'win32', [], 'torvane-lsp', 'path'],
  ];
  for (const [setting, platform, files, command, source] of cases) {
    const choice = chooseServer(setting, extension, platform, (f) => files.includes(f));
    assert.deepStrictEqual(choice, { command, source }, JSON.stringify([setting, platform, files]));
  }
  assert.strictEqual(serverFileName('darwin'), 'torvane-lsp');
});

test('the message names the path, where it came from and why it failed', () => {
  const missing = Object.assign(new Error('spawn /x/torvane-lsp ENOENT'), { code: 'ENOENT' });
  assert.strictEqual(
    startFailureMessage({ command: '/x/torvane-lsp', source: 'setting' }, missing),
    'Torvane: cannot start the language server "/x/torvane-lsp" (set in torvane.serverPath): ' +
      'no such program. Correct torvane.serverPath, or clear it to use the server inside the extension.');
  const denied = Object.assign(new Error('spawn EACCES'), { code: 'EACCES' });
  assert.match(startFailureMessage({ command: bundledLinux, source: 'bundled' }, denied),
    /"\/ext\/torvane\/server\/torvane-lsp" \(the server inside the extension\): permission denied .*Set torvane.serverPath/);
  assert.match(startFailureMessage({ command: 'torvane-lsp', source: 'path' }, new Error('Connection closed')),
    /\(looked up on PATH\): Connection closed\./);
  assert.match(startFailureMessage({ command: 'x', source: 'path' }, 'odd'), /: odd\./);
});
