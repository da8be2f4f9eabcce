"""The Windows programs as their users meet them, run under Wine: the
command line in UTF-16 with names beyond ASCII, drive letters and
backslashes, binary output, the vJass compiler's three arguments, the
URIs an editor sends; and every corpus run reported exactly as the Linux
build reports it, paths aside.

Usage: windows_test.py LINUX_CHECK [CORPUS]
The Windows programs are TORVANE_TEST_CHECK and TORVANE_TEST_LSP, started
through TORVANE_TEST_LAUNCHER (wine); without them the test is skipped (77).
"""
import fcntl
import os
import pty
import re
import shutil
import struct
import subprocess
import sys
import tempfile
import termios
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "lsp"))
from lsp_session import session  # noqa: E402

LINUX_CHECK = os.path.abspath(sys.argv[1])
CORPUS = sys.argv[2] if len(sys.argv) > 2 else None
CHECK = os.environ.get("TORVANE_TEST_CHECK", "")
LSP = os.environ.get("TORVANE_TEST_LSP", "")
LAUNCHER = os.environ.get("TORVANE_TEST_LAUNCHER", "").split()

COMMON = b"type agent extends handle\nnative DisplayText takes string s returns nothing\n"
MAP = b"""globals
    integer count = 0
endglobals
function main takes nothing returns nothing
    set count = "many"
    call Undefined()
endfunction
"""


def windows_path(path):
    """The drive Z: path under which Wine shows a Linux path."""
    return "Z:" + os.path.abspath(path).replace("/", "\\")


def same_base(report, folder):
    """A Linux report with the SARIF base URI of the working folder as the
    Windows build writes it."""
    linux = b'"file://' + os.path.abspath(folder).encode() + b'/"'
    windows = b'"file:///' + windows_path(folder).replace("\\", "/").encode() + b'/"'
    return report.replace(linux, windows)


def run(program, args, cwd, stdin=b""):
    done = subprocess.run(program + args, cwd=cwd, input=stdin, capture_output=True, timeout=600)
    return done.returncode, done.stdout, done.stderr


def windows_check(args, cwd, stdin=b""):
    result = run(LAUNCHER + [CHECK], args, cwd, stdin)
    # torvane-check always ends its run with a summary on standard error; a
    # failure that wrote nothing at all is Wine failing to start it (seen
    # once while a fresh prefix was still being set up), so it is run again.
    if result[0] != 0 and not result[1] and not result[2]:
        result = run(LAUNCHER + [CHECK], args, cwd, stdin)
    return result


def on_terminal(command, cwd):
    """The exit status of command run on a terminal, and what it showed
    there, standard output and error together, lines ended with LF. Wine
    gives a Windows program on a terminal a console, which it shows there."""
    leader, follower = pty.openpty()
    # Wide enough that no line wraps.
    fcntl.ioctl(follower, termios.TIOCSWINSZ, struct.pack("HHHH", 50, 400, 0, 0))
    process = subprocess.Popen(command, cwd=cwd, stdin=follower, stdout=follower, stderr=follower,
                               env=dict(os.environ, LC_ALL="C.UTF-8"))
    os.close(follower)
    shown = b""
    while True:
        try:
            data = os.read(leader, 65536)
        except OSError:  # the last writer has gone
            break
        if not data:
            break
        shown += data
    os.close(leader)
    status = process.wait(timeout=600)
    # Wine's console hides the cursor while it writes.
    return status, re.sub(rb"\x1b\[\?25[hl]", b"", shown).replace(b"\r", b"")


def linux_check(args, cwd, stdin=b""):
    return run([LINUX_CHECK], args, cwd, stdin)


class Programs(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.mkdtemp(prefix="torvane-windows-")

    def tearDown(self):
        shutil.rmtree(self.dir)

    def write(self, name, data):
        path = os.path.join(self.dir, name)
        with open(path, "wb") as f:
            f.write(data)
        return path

    def test_version(self):
        for program, name in [(CHECK, "torvane-check"), (LSP, "torvane-lsp")]:
            status, out, _ = run(LAUNCHER + [program], ["--version"], self.dir)
            self.assertEqual((status, out), (0, f"{name} 0.1.0\n".encode()))

    def test_names_beyond_ascii_and_output_in_binary(self):
        # Both checkers are given the same names and must print the same bytes:
        # the name in UTF-8, and LF line ends however the script ends its lines.
        names = ["Kärtchen Ω.j", "地图.j"]
        self.write(names[0], MAP.replace(b"\n", b"\r\n"))
        self.write(names[1], MAP)
        for format_ in ["text", "json", "sarif"]:
            with self.subTest(format_):
                args = ["--format=" + format_] + names
                windows, linux = windows_check(args, self.dir), linux_check(args, self.dir)
                self.assertEqual(windows[0], 1)
                self.assertEqual(windows, (linux[0], same_base(linux[1], self.dir), linux[2]))
        self.assertIn("Kärtchen Ω.j:5:17: error:".encode(), windows_check(names, self.dir)[1])

    def test_console_shows_names_beyond_ascii(self):
        # As a terminal shows the Linux build's report and messages.
        names = ["Kärtchen Ω.j", "地图.j", "nö.j"]
        self.write(names[0], MAP)
        self.write(names[1], MAP)
        windows = on_terminal(LAUNCHER + [CHECK] + names, self.dir)
        self.assertEqual(windows, on_terminal([LINUX_CHECK] + names, self.dir))
        self.assertIn("Kärtchen Ω.j:5:17: error:".encode(), windows[1])
        self.assertIn("torvane-check: nö.j: No such file or directory".encode(), windows[1])

    def test_wildcards_are_expanded_as_the_c_runtime_does(self):
        # cmd.exe hands the program its command line as typed: a pattern
        # stands for the names that match it, in any case, sorted as Windows
        # lists them, or for itself when none does; quoted, it is itself.
        os.mkdir(os.path.join(self.dir, "sub"))
        for name in ["b.j", "A.j", "c.J", "my map.j", "other.txt", "sub\\x.j"]:
            self.write(name.replace("\\", os.sep), b"globals\n    integer i = 1.5\nendglobals\n")
        self.write("run.bat", ("@" + windows_path(CHECK) + ' --each *.j "*.j" none*.j "my"*.j sub\\?.j\r\n').encode())
        status, out, err = run(LAUNCHER + ["cmd", "/c", "run.bat"], [], self.dir)
        expanded = ["A.j", "b.j", "c.J", "my map.j", "*.j", "none*.j", "my map.j", "sub\\x.j"]
        linux = linux_check(["--each"] + [n.replace("\\", "/") for n in expanded], self.dir)
        self.assertEqual(status, linux[0])
        self.assertEqual(out, linux[1].replace(b"sub/x.j", b"sub\\x.j"))
        self.assertEqual(err, linux[2].replace(b"sub/x.j", b"sub\\x.j"))
        self.assertIn(b"torvane-check: *.j: No such file or directory\n", err)

    def test_drive_letters_and_backslashes(self):
        # The vJass compiler calls its checker with the standard files and the
        # map script as three arguments, full Windows paths.
        self.write("common.j", COMMON)
        self.write("Blizzard.j", b"function BJDebugMsg takes string msg returns nothing\nendfunction\n")
        self.write("war3map.j", MAP)
        args = [windows_path(os.path.join(self.dir, n)) for n in ["common.j", "Blizzard.j", "war3map.j"]]
        status, out, err = windows_check(args, "/")
        self.assertEqual(status, 1, err)
        lines = out.decode().splitlines()
        self.assertEqual(len(lines), 2, out)
        self.assertTrue(lines[0].startswith(args[2] + ":5:17: error: "), lines[0])
        self.assertEqual(err, b"2 errors in 3 files\n")
        # The same from the folder, with a relative path written with backslashes.
        status, out, _ = windows_check(["common.j", "Blizzard.j", "sub\\..\\war3map.j"], self.dir)
        self.assertTrue(out.startswith(b"sub\\..\\war3map.j:5:17: error: "), out)
        # A missing file is named as given.
        status, _, err = windows_check(["C:\\no\\such\\file.j"], self.dir)
        self.assertEqual((status, err), (2, b"torvane-check: C:\\no\\such\\file.j: No such file or "
                                            b"directory\n0 errors in 0 files\n"))
        status, _, err = windows_check([windows_path(self.dir)], self.dir)
        self.assertEqual(status, 2)
        self.assertIn(b": Is a directory\n", err)

    def test_standard_input_is_read_in_binary(self):
        text = MAP.replace(b"\n", b"\r\n") + b"\x1a\r\nfunction after takes nothing returns nothing\r\nendfunction\r\n"
        for format_ in ["text", "json"]:
            args = ["--format=" + format_, "-"]
            self.assertEqual(windows_check(args, self.dir, text), linux_check(args, self.dir, text))

    def test_server_takes_uris_with_drive_letters(self):
        self.write("common.j", COMMON)
        self.write("Blizzard.j", b"function BJDebugMsg takes string msg returns nothing\nendfunction\n")
        # As VS Code writes them: the drive letter in lower case, its colon escaped.
        folder = "file:///z%3A" + self.dir.replace(os.sep, "/")
        uri = folder + "/war3map.j"
        text = "function main takes nothing returns nothing\n  call BJDebugMsg(1)\n  call Missing()\nendfunction\n"
        status, _, diagnostics, _ = session(LAUNCHER + [LSP], uri, text, folder)
        self.assertEqual(status, 0)
        # BJDebugMsg comes from Blizzard.j, found in the folder; 1 is no string.
        self.assertEqual([(d["code"], d["range"]["start"]["line"]) for d in diagnostics],
                         [("eiConvertType", 1), ("eiUndeclaredIdentifier", 2)])


STD = ["std/common.j", "std/Blizzard.j"]
RUNS = [STD, ["std/common-1.32.j", "std/Blizzard-1.32.j"]] + [
    STD + [m] for m in ["maps/5211dota.j", "maps/defendwintercastle.j", "maps/footmen-vs-grunts.j",
                        "maps/warcraftmaul.j", "maps/tribute-alliance.j",
                        "vjass/unit-system.vjass.j"]]


class Corpus(unittest.TestCase):
    def test_every_run_as_on_linux(self):
        # The Windows build is given the paths with backslashes; its reports
        # must equal the Linux build's once they are written with slashes.
        for files in RUNS:
            for format_ in ["text", "json", "sarif"]:
                with self.subTest(" ".join(files), format=format_):
                    linux = linux_check(["--format=" + format_] + files, CORPUS)
                    backslashed = [f.replace("/", "\\") for f in files]
                    windows = windows_check(["--format=" + format_] + backslashed, CORPUS)
                    out = windows[1]
                    for slashed, back in zip(files, backslashed):
                        escaped = back.replace("\\", "\\\\")
                        out = out.replace(escaped.encode() if format_ == "json" else back.encode(),
                                          slashed.encode())
                    self.assertEqual(windows[0], linux[0])
                    self.assertEqual(windows[2], linux[2])
                    self.assertTrue(out == same_base(linux[1], CORPUS), f"the reports differ ({len(out)} and "
                                    f"{len(linux[1])} bytes)")


if __name__ == "__main__":
    if not CHECK.endswith(".exe") or not LSP.endswith(".exe"):
        print("no Windows programs to test (TORVANE_TEST_CHECK, TORVANE_TEST_LSP)")
        sys.exit(77)
    if CORPUS and not os.path.isdir(CORPUS):
        print("no corpus at", CORPUS)
        sys.exit(77)
    suite = "Corpus" if CORPUS else "Programs"
    unittest.main(argv=sys.argv[:1] + [suite], verbosity=2)
