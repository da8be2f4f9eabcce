"""Unpacks each VS Code package and checks what it holds, then starts its
server as the extension would (a Windows one under Wine) and talks to it:
initialize, a script with one mistake, shutdown and exit.

Usage: vsix_test.py PACKAGE.vsix...
"""
import json
import os
import re
import sys
import tempfile
import unittest
import zipfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "lsp"))
from lsp_session import session  # noqa: E402

PACKAGES = sys.argv[1:]

# What a package may hold besides its server: the bundled client, the
# grammars and the language settings of JASS and vJass, and the packaging's
# own files (in lower case, as the packages' names are compared).
COMMON = {
    "[content_types].xml",
    "extension.vsixmanifest",
    "extension/package.json",
    "extension/readme.md",
    "extension/language-configuration.json",
    "extension/vjass-language-configuration.json",
    "extension/syntaxes/jass.tmlanguage.json",
    "extension/syntaxes/vjass.tmlanguage.json",
    "extension/dist/extension.js",
}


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
            settings = json.loads(z.read("extension/package.json"))["contributes"]["configuration"]["properties"]
            self.talk(["wine", program] if platform == "win32-x64" else [program], settings)

    def talk(self, command, settings):
        uri = "file:///c%3A/maps/war3map.j" if command[0] == "wine" else "file:///maps/war3map.j"
        script = "function f takes nothing returns nothing\n  call g()\nendfunction\n"
        # The initialization options the extension sends when nothing is set:
        # each setting but serverPath, at its default.
        options = {name[len("torvane."):]: setting["default"] for name, setting in settings.items()
                   if name != "torvane.serverPath"}
        status, initialized, diagnostics, shut = session(command, uri, script, options=options)
        self.assertEqual(status, 0)
        self.assertIn("textDocumentSync", initialized["capabilities"])
        self.assertEqual([d["code"] for d in diagnostics if "code" in d], ["eiUndeclaredIdentifier"])
        # Without standard files beside it, one notice says where to set them.
        notices = [d["message"] for d in diagnostics if "code" not in d]
        self.assertEqual(len(notices), 1)
        self.assertIn("torvane.standardFiles", notices[0])
        self.assertIsNone(shut)

    def test_packages(self):
        self.assertEqual(len(PACKAGES), 2)
        for package in PACKAGES:
            with self.subTest(os.path.basename(package)):
                self.check_package(package)


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1], verbosity=2)
