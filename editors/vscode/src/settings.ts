// The settings the server reads, handed to it at initialization: every
// "torvane." setting but serverPath, which only the client uses. The same
// section reaches the server again on each change (didChangeConfiguration).
export type SettingReader = <T>(name: string, fallback: T) => T;

export interface InitializationOptions {
  standardFiles: string[];
  documentation: string;
  maxDiagnostics: number;
  dialect: string;
  importPaths: string[];
  diagnostics: string;
}

export function initializationOptions(get: SettingReader): InitializationOptions {
  return {
    standardFiles: get<string[]>('standardFiles', []),
    documentation: get<string>('documentation', ''),
    maxDiagnostics: get<number>('maxDiagnostics', 1000),
    dialect: get<string>('dialect', 'auto'),
    importPaths: get<string[]>('importPaths', []),
    diagnostics: get<string>('diagnostics', 'open'),
  };
}
