"""torvane-check --format=sarif: the log validates against the SARIF 2.1.0
schema, and its results say what the JSON report says.

Usage: sarif_test.py TORVANE_CHECK SCHEMA FIXTURES [CORPUS]
With CORPUS, checks maps of the corpus instead (exit 77 when it is absent).
TORVANE_TEST_CHECK and TORVANE_TEST_LAUNCHER in the environment test another
build (the Windows one under Wine, which is given Windows paths).
"""
import bisect
import json
import os
import re
import subprocess
import sys
import tempfile
import unittest

import jsonschema

CHECK, SCHEMA, FIXTURES = (os.path.abspath(a) for a in sys.argv[1:4])
CORPUS = sys.argv[4] if len(sys.argv) > 4 else None
CHECK = os.environ.get("TORVANE_TEST_CHECK") or CHECK
LAUNCHER = os.environ.get("TORVANE_TEST_LAUNCHER", "").split()


def run(args, cwd):
    done = subprocess.run(LAUNCHER + [CHECK] + args, cwd=cwd, capture_output=True)
    if done.returncode not in (0, 1):
        raise AssertionError(f"torvane-check {args} ended with {done.returncode}: {done.stderr!r}")
    return done.stdout


def absolute(path):
    """An absolute path as the program under test spells it, and its URI."""
    if not LAUNCHER:
        return path, "file://" + path
    return "Z:" + path.replace("/", "\\"), "file:///Z:" + path


def line_starts(text):
    """Byte offsets of the lines; LF, CR and CR LF end a line."""
    starts = [0]
    for match in re.finditer(rb"\r\n|\r|\n", text):
        starts.append(match.end())
    return starts


# A well-formed UTF-8 sequence of a character above U+007F.
UTF8 = re.compile(rb"[\xc2-\xdf][\x80-\xbf]|\xe0[\xa0-\xbf][\x80-\xbf]|[\xe1-\xec\xee\xef][\x80-\xbf]{2}"
                  rb"|\xed[\x80-\x9f][\x80-\xbf]|\xf0[\x90-\xbf][\x80-\xbf]{2}|[\xf1-\xf3][\x80-\xbf]{3}"
                  rb"|\xf4[\x80-\x8f][\x80-\xbf]{2}")


def characters(text, start, stop):
    """The characters of text[start:stop] read as UTF-8, any other byte one."""
    count = 0
    while start < stop:
        match = UTF8.match(text, start)
        start = match.end() if match else start + 1
        if start > stop:
            break
        count += 1
    return count


def position(text, starts, offset):
    """1-based line and column (in characters) of a byte offset."""
    line = bisect.bisect_right(starts, offset)
    return line, characters(text, starts[line - 1], offset) + 1


def expected_results(report, texts):
    """The results the JSON report implies, in its order."""
    results = []

    def add_child(child, uri, offset, length):
        for e in child["errors"]:
            message = f"in {child['name']} at {e['line']}:{e['column']}: {e['message']}"
            results.append((e["kind"], e["severity"], message, uri, offset, length))
        for grandchild in child["children"]:
            add_child(grandchild, uri, offset, length)

    for f in report["files"]:
        uri = texts[f["path"]][0]
        for e in f["errors"]:
            results.append((e["kind"], e["severity"], e["message"], uri, e["offset"], e["length"]))
        for child in f["children"]:
            add_child(child, uri, child["offset"], child["length"])
    return results


class Sarif(unittest.TestCase):
    schema = jsonschema.Draft4Validator(json.load(open(SCHEMA)))

    def check(self, paths, uris, cwd):
        log = json.loads(run(["--format=sarif"] + paths, cwd))
        errors = sorted(self.schema.iter_errors(log), key=str)
        self.assertEqual([], [f"{list(e.path)}: {e.message}" for e in errors[:5]])

        self.assertEqual(log["version"], "2.1.0")
        self.assertEqual(len(log["runs"]), 1)
        run_ = log["runs"][0]
        driver = run_["tool"]["driver"]
        self.assertEqual(driver["name"], "torvane")
        rules = [r["id"] for r in driver["rules"]]
        self.assertEqual(len(rules), len(set(rules)))

        report = json.loads(run(["--format=json"] + paths, cwd))
        texts = {}
        for path, uri in zip(paths, uris):
            local = path[2:].replace("\\", "/") if path.startswith("Z:") else path
            with open(os.path.join(cwd, local), "rb") as f:
                text = f.read()
                texts[path] = (uri, text, line_starts(text))
        expected = expected_results(report, texts)
        got = []
        for r in run_["results"]:
            self.assertEqual(rules[r["ruleIndex"]], r["ruleId"])
            location = r["locations"][0]["physicalLocation"]
            region = location["region"]
            uri = location["artifactLocation"]["uri"]
            text, starts = next((t, s) for u, t, s in texts.values() if u == uri)
            start, stop = region["byteOffset"], region["byteOffset"] + region["byteLength"]
            self.assertEqual((region["startLine"], region["startColumn"]), position(text, starts, start))
            self.assertEqual((region["endLine"], region["endColumn"]), position(text, starts, stop))
            got.append((r["ruleId"], r["level"], r["message"]["text"], uri, start, region["byteLength"]))
        self.assertEqual(got, expected)
        self.assertEqual(set(rules), {g[0] for g in got})
        return run_

    @unittest.skipIf(CORPUS, "the corpus run")
    def test_fixtures(self):
        # A relative path with a space, a CR LF file, and an absolute path
        # outside the working directory; a child document and a string that
        # runs over two lines.
        with tempfile.TemporaryDirectory() as outside:
            elsewhere = os.path.join(outside, "elsewhere.j")
            with open(elsewhere, "wb") as f:
                f.write(b"function f takes nothing returns nothing\nset y = 1\nendfunction\n")
            elsewhere, elsewhere_uri = absolute(elsewhere)
            run_ = self.check(["fixtures/two words.j", "fixtures/crlf.j", "fixtures/utf8.j", elsewhere],
                              ["fixtures/two%20words.j", "fixtures/crlf.j", "fixtures/utf8.j", elsewhere_uri],
                              os.path.dirname(FIXTURES))
        results = run_["results"]
        self.assertEqual(results[0]["locations"][0]["physicalLocation"]["artifactLocation"],
                         {"uri": "fixtures/two%20words.j", "uriBaseId": "%SRCROOT%"})
        self.assertEqual(results[0]["locations"][0]["physicalLocation"]["region"],
                         {"startLine": 2, "startColumn": 23, "endLine": 2, "endColumn": 26,
                          "byteOffset": 63, "byteLength": 3})
        string = results[1]["locations"][0]["physicalLocation"]["region"]
        self.assertEqual((results[1]["ruleId"], string["startLine"], string["endLine"]),
                         ("eiUnterminatedString", 6, 8))
        child = [r for r in results if r["message"]["text"].startswith("in Some command at 1:1: ")]
        self.assertEqual(child[0]["locations"][0]["physicalLocation"]["region"]["startLine"], 4)
        self.assertEqual(run_["originalUriBaseIds"]["%SRCROOT%"]["uri"],
                         absolute(os.path.dirname(FIXTURES))[1] + "/")
        self.assertNotIn("invocations", run_)
        # Columns count characters: the string before x holds six in 13 bytes of
        # UTF-8; the one before y a byte that is no UTF-8, one character.
        self.assertEqual(run_["columnKind"], "unicodeCodePoints")
        utf8 = [r["locations"][0]["physicalLocation"]["region"] for r in results
                if r["locations"][0]["physicalLocation"]["artifactLocation"]["uri"] == "fixtures/utf8.j"]
        self.assertEqual([(r["startLine"], r["startColumn"], r["endColumn"], r["byteOffset"]) for r in utf8],
                         [(2, 27, 28, 41), (3, 25, 26, 67)])

    @unittest.skipIf(CORPUS, "the corpus run")
    def test_unreadable_files(self):
        # A file that is not there and a folder: each an error notification
        # of the invocation, at its file; the other files' results as ever.
        done = subprocess.run(LAUNCHER + [CHECK, "--format=sarif", "fixtures/nosuch.j", "fixtures",
                                          "fixtures/crlf.j"],
                              cwd=os.path.dirname(FIXTURES), capture_output=True)
        self.assertEqual(done.returncode, 2, done.stderr)
        log = json.loads(done.stdout)
        errors = sorted(self.schema.iter_errors(log), key=str)
        self.assertEqual([], [f"{list(e.path)}: {e.message}" for e in errors[:5]])
        run_ = log["runs"][0]
        self.assertTrue(run_["results"])
        invocation, = run_["invocations"]
        self.assertFalse(invocation["executionSuccessful"])
        got = [(n["level"], n["message"]["text"],
                n["locations"][0]["physicalLocation"]["artifactLocation"]["uri"])
               for n in invocation["toolExecutionNotifications"]]
        self.assertEqual(got, [("error", "No such file or directory", "fixtures/nosuch.j"),
                               ("error", "Is a directory", "fixtures")])

    @unittest.skipIf(CORPUS, "the corpus run")
    def test_vjass_texts_are_located_where_they_were_written(self):
        # An imported file's result is in that file, a text macro's in the
        # file that defines the macro, named after the run; the summary of
        # each at its directive. Every region agrees with the byte offsets of
        # the file it names, also after a line of multi-byte characters.
        files = {
            "main.vj": b'//! import "parts/macros.j"\n//! import "shared.j"\n//! runtextmacro Getter("Count")\n',
            "parts/macros.j": b"//! textmacro Getter takes NAME\n// \xc3\xa9\xc3\xa9\xc3\xa9\n"
                              b"function Get$NAME$ takes nothing returns integer\n    return \xc3\xa9 + udg_$NAME$\n"
                              b"endfunction\n//! endtextmacro\n",
            "include/shared.j": b"function Shared takes nothing returns nothing\n    call Missing()\nendfunction\n",
        }
        with tempfile.TemporaryDirectory() as root:
            for name, text in files.items():
                os.makedirs(os.path.dirname(os.path.join(root, name)), exist_ok=True)
                with open(os.path.join(root, name), "wb") as f:
                    f.write(text)
            log = json.loads(run(["--format=sarif", "--import-path", "include", "main.vj"], root))
        errors = sorted(self.schema.iter_errors(log), key=str)
        self.assertEqual([], [f"{list(e.path)}: {e.message}" for e in errors[:5]])
        run_ = log["runs"][0]
        got = []
        for r in run_["results"]:
            location = r["locations"][0]["physicalLocation"]
            uri, region = location["artifactLocation"]["uri"], location["region"]
            text = files[uri]
            start, stop = region["byteOffset"], region["byteOffset"] + region["byteLength"]
            starts = line_starts(text)
            self.assertEqual((region["startLine"], region["startColumn"]), position(text, starts, start))
            self.assertEqual((region["endLine"], region["endColumn"]), position(text, starts, stop))
            got.append((r["ruleId"], r["message"]["text"], uri, region["startLine"], text[start:stop]))
        self.assertEqual(got, [
            ("eiChildErrors", "textmacro Getter has errors", "main.vj", 3, b'//! runtextmacro Getter("Count")'),
            ("eiChildErrors", "include/shared.j has errors", "main.vj", 2, b'//! import "shared.j"'),
            ("eiUndeclaredIdentifier", "Undeclared identifier 'Missing'", "include/shared.j", 2, b"Missing"),
            ("eiInvalidChars", "in textmacro Getter: Invalid characters '\u00e9'", "parts/macros.j", 4,
             b"\xc3\xa9"),
            ("eiUndeclaredIdentifier", "in textmacro Getter: Undeclared identifier 'udg_Count'", "parts/macros.j",
             4, b"udg_$NAME$"),
        ])
        for rule in run_["tool"]["driver"]["rules"]:
            self.assertTrue(rule["shortDescription"]["text"], rule["id"])

    @unittest.skipIf(not CORPUS, "the fixture run")
    def test_corpus(self):
        if not os.path.isdir(CORPUS):
            raise unittest.SkipTest("no corpus")
        std = ["std/common.j", "std/Blizzard.j"]
        for map_ in ["maps/warcraftmaul.j", "maps/defendwintercastle.j"]:
            with self.subTest(map_):
                paths = std + [map_]
                self.check(paths, paths, CORPUS)


if __name__ == "__main__":
    if CORPUS and not os.path.isdir(CORPUS):
        print("no corpus at", CORPUS)
        sys.exit(77)
    unittest.main(argv=sys.argv[:1], verbosity=2)
