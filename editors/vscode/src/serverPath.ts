// Which torvane-lsp the extension starts, and what to say when it cannot.
import * as fs from 'fs';
import * as path from 'path';

export interface ServerChoice {
  command: string;
  // Where the choice came from: the setting, the server inside the
  // extension, or a name looked up on PATH.
  source: 'setting' | 'bundled' | 'path';
}

// The program's file name on a platform (Node's process.platform).
export function serverFileName(platform: string): string {
  return platform === 'win32' ? 'torvane-lsp.exe' : 'torvane-lsp';
}

// torvane.serverPath when it is set; otherwise the server the extension
// brings in its "server" folder; otherwise torvane-lsp on PATH (an extension
// built without a server).
export function chooseServer(
  setting: string | undefined,
  extensionPath: string,
  platform: string = process.platform,
  exists: (file: string) => boolean = fs.existsSync,
): ServerChoice {
  const configured = (setting ?? '').trim();
  if (configured !== '') return { command: configured, source: 'setting' };
  const bundled = path.join(extensionPath, 'server', serverFileName(platform));
  if (exists(bundled)) return { command: bundled, source: 'bundled' };
  return { command: 'torvane-lsp', source: 'path' };
}

// Why a program could not be started, from the error Node gave.
export function reason(error: unknown): string {
  const code = (error as { code?: unknown })?.code;
  switch (code) {
    case 'ENOENT':
      return 'no such program';
    case 'EACCES':
      return 'permission denied (is it executable?)';
    case 'ENOEXEC':
    case 'EBADEXE':
    case 'UNKNOWN':
      return 'not a program for this system';
  }
  const message = error instanceof Error ? error.message : String(error);
  return message.trim() || 'unknown error';
}

// The message shown when the server cannot start: the path tried, where it
// came from, and why it failed.
export function startFailureMessage(choice: ServerChoice, error: unknown): string {
  const where = {
    setting: 'set in torvane.serverPath',
    bundled: 'the server inside the extension',
    path: 'looked up on PATH',
  }[choice.source];
  const hint = choice.source === 'setting'
    ? 'Correct torvane.serverPath, or clear it to use the server inside the extension.'
    : 'Set torvane.serverPath to a torvane-lsp program.';
  return `Torvane: cannot start the language server "${choice.command}" (${where}): ` +
    `${reason(error)}. ${hint}`;
}
