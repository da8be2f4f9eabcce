"""Unpacks each VS Code package and checks what it holds, then starts its
server as the extension would (a Windows one under Wine) and talks to it:
initialize, a script with one mistake, shutdown and exit.

Usage: vsix_test.py PACKAGE.vsix...
"""
import json
import os
import re
import subprocess
import sys
import tempfile
import unittest
import zipfile

PACKAGES = sys.argv[1:]

# What a package may hold besides its server: the bundled client, the grammar
# and the language settings, and the packaging's own files.
COMMON = {
    "[Content_Types].xml",
    "extension.vsixmanifest",
    "extension/package.json",
    "extension/readme.md",
    "extension/language-configuration.json",
    "extension/syntaxes/jass.tmLanguage.json",
    "extension/dist/extension.js",
}


def frame(message):
    body = json.dumps(message).encode()
    return b"Content-Length: %d\r\n\r\n" % len(body) + body


def messages(data):
    """The messages in a stream of frames."""
    found = []
    while data:
        head, _, rest = data.partition(b"\r\n\r\n")
        length = int(re.search(rb"Content-Length: (\d+)", head).group(1))
        found.append(json.loads(rest[:length]))
        data = rest[length:]
    return found


class Package(unittest.TestCase):
    def check_package(self, package):
        platform = re.search(r"-(linux-x64|win32-x64)\.vsix$", package).group(1)
        server = "torvane-lsp.exe" if platform == "win32-x64" else "torvane-lsp"
        with zipfile.ZipFile(package) as z, tempfile.TemporaryDirectory() as unpacked:
            names = {i.filename for i in z.infolist() if not i.is_dir()}
            self.assertEqual({n.lower() for n in names}, COMMON | {"extension/server/" + server})
            manifest = z.read("extension.vsixmanifest").decode()
            self.assertIn(f'TargetPlatform="{platform}"', manifest)
            self.assertEqual(json.loads(z.read("extension/package.json"))["main"],
                             "./dist/extension.js")
            # The editor unpacks with the modes the package records.
            entry = z.getinfo("extension/server/" + server)
            if platform == "linux-x64":
                self.assertTrue((entry.external_attr >> 16) & 0o111, "the server is not executable")
            z.extractall(unpacked)
            program = os.path.join(unpacked, "extension", "server", server)
            os.chmod(program, (entry.external_attr >> 16) or 0o755)
            self.talk(["wine", program] if platform == "win32-x64" else [program])

    def talk(self, command):
        uri = "file:///c%3A/maps/war3map.j" if command[0] == "wine" else "file:///maps/war3map.j"
        script = "function f takes nothing returns nothing\n  call g()\nendfunction\n"
        script_in = b"".join(frame(m) for m in [
            {"jsonrpc": "2.0", "id": 1, "method": "initialize",
             "params": {"processId": None, "rootUri": None, "capabilities": {}}},
            {"jsonrpc": "2.0", "method": "initialized", "params": {}},
            {"jsonrpc": "2.0", "method": "textDocument/didOpen", "params": {"textDocument": {
                "uri": uri, "languageId": "jass", "version": 1, "text": script}}},
            {"jsonrpc": "2.0", "id": 2, "method": "shutdown", "params": None},
            {"jsonrpc": "2.0", "method": "exit", "params": None},
        ])
        done = subprocess.run(command, input=script_in, capture_output=True, timeout=120)
        self.assertEqual(done.returncode, 0, done.stderr.decode(errors="replace"))
        answers = messages(done.stdout)
        initialize = next(m for m in answers if m.get("id") == 1)
        self.assertIn("textDocumentSync", initialize["result"]["capabilities"])
        published = next(m for m in answers if m.get("method") == "textDocument/publishDiagnostics")
        self.assertEqual(published["params"]["uri"], uri)
        self.assertEqual([d["code"] for d in published["params"]["diagnostics"]],
                         ["eiUndeclaredIdentifier"])
        self.assertEqual(next(m for m in answers if m.get("id") == 2)["result"], None)

    def test_packages(self):
        self.assertEqual(len(PACKAGES), 2)
        for package in PACKAGES:
            with self.subTest(os.path.basename(package)):
                self.check_package(package)


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1], verbosity=2)
