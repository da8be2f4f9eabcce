// Starts torvane-lsp for JASS documents and restarts it when its path changes.
import * as vscode from 'vscode';
import {
  LanguageClient,
  LanguageClientOptions,
  ServerOptions,
  TransportKind,
} from 'vscode-languageclient/node';
import { chooseServer, startFailureMessage } from './serverPath';

let client: LanguageClient | undefined;

function standardFiles(): string[] {
  return vscode.workspace.getConfiguration('torvane').get<string[]>('standardFiles', []);
}

function documentation(): string {
  return vscode.workspace.getConfiguration('torvane').get<string>('documentation', '');
}

function maxDiagnostics(): number {
  return vscode.workspace.getConfiguration('torvane').get<number>('maxDiagnostics', 1000);
}

async function start(context: vscode.ExtensionContext): Promise<void> {
  const choice = chooseServer(
    vscode.workspace.getConfiguration('torvane').get<string>('serverPath'),
    context.extensionPath);
  const serverOptions: ServerOptions = { command: choice.command, transport: TransportKind.stdio };
  const clientOptions: LanguageClientOptions = {
    documentSelector: [
      { scheme: 'file', language: 'jass' },
      { scheme: 'untitled', language: 'jass' },
    ],
    initializationOptions: {
      standardFiles: standardFiles(),
      documentation: documentation(),
      maxDiagnostics: maxDiagnostics(),
    },
    // Sends workspace/didChangeConfiguration with the "torvane" section on every change.
    synchronize: { configurationSection: 'torvane' },
  };
  client = new LanguageClient('torvane', 'Torvane', serverOptions, clientOptions);
  try {
    await client.start();
  } catch (error) {
    client = undefined;
    vscode.window.showErrorMessage(startFailureMessage(choice, error));
  }
}

export async function activate(context: vscode.ExtensionContext): Promise<void> {
  context.subscriptions.push(
    vscode.workspace.onDidChangeConfiguration(async (event) => {
      if (event.affectsConfiguration('torvane.serverPath')) {
        await client?.stop();
        await start(context);
      }
    }));
  await start(context);
}

export async function deactivate(): Promise<void> {
  await client?.stop();
}
