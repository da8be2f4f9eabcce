// Starts torvane-lsp for JASS and vJass documents, restarts it when its path
// changes, and gives .j files that hold vJass the vJass language.
import * as vscode from 'vscode';
import {
  LanguageClient,
  LanguageClientOptions,
  ServerOptions,
  TransportKind,
} from 'vscode-languageclient/node';
import { chooseServer, startFailureMessage } from './serverPath';
import { initializationOptions } from './settings';
import { LanguageChooser } from './dialect';

let client: LanguageClient | undefined;
const languages = new LanguageChooser();

function settings(): vscode.WorkspaceConfiguration {
  return vscode.workspace.getConfiguration('torvane');
}

async function start(context: vscode.ExtensionContext): Promise<void> {
  const choice = chooseServer(settings().get<string>('serverPath'), context.extensionPath);
  const serverOptions: ServerOptions = { command: choice.command, transport: TransportKind.stdio };
  const clientOptions: LanguageClientOptions = {
    documentSelector: ['jass', 'vjass'].flatMap((language) => [
      { scheme: 'file', language },
      { scheme: 'untitled', language },
    ]),
    initializationOptions: initializationOptions((name, fallback) => settings().get(name, fallback)),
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

async function chooseLanguage(document: vscode.TextDocument, again: boolean): Promise<void> {
  const language = languages.choose(
    { key: document.uri.toString(), fileName: document.fileName, languageId: document.languageId,
      text: () => document.getText() },
    settings().get<string>('dialect'), again);
  if (language === undefined) return;
  try {
    await vscode.languages.setTextDocumentLanguage(document, language);
  } catch {
    // The document was closed meanwhile.
  }
}

export async function activate(context: vscode.ExtensionContext): Promise<void> {
  context.subscriptions.push(
    vscode.workspace.onDidOpenTextDocument((document) => chooseLanguage(document, false)),
    vscode.workspace.onDidSaveTextDocument((document) => chooseLanguage(document, true)),
    vscode.workspace.onDidChangeConfiguration(async (event) => {
      if (event.affectsConfiguration('torvane.dialect')) {
        for (const document of vscode.workspace.textDocuments) await chooseLanguage(document, true);
      }
      if (event.affectsConfiguration('torvane.serverPath')) {
        await client?.stop();
        await start(context);
      }
    }));
  for (const document of vscode.workspace.textDocuments) await chooseLanguage(document, false);
  await start(context);
}

export async function deactivate(): Promise<void> {
  await client?.stop();
}
