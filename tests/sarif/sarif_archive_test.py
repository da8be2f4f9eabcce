"""torvane-check --format=sarif over map archives: the log validates against
the SARIF 2.1.0 schema, each script is an artifact nested in its archive's,
and each result refers to its script's artifact.

Usage: sarif_archive_test.py TORVANE_CHECK SCHEMA ARCHIVES
TORVANE_TEST_CHECK and TORVANE_TEST_LAUNCHER in the environment test the
Windows build under Wine instead.
"""
import glob
import json
import os
import subprocess
import sys
import unittest

import jsonschema

CHECK, SCHEMA, ARCHIVES = (os.path.abspath(a) for a in sys.argv[1:4])
CHECK = os.environ.get("TORVANE_TEST_CHECK") or CHECK
LAUNCHER = os.environ.get("TORVANE_TEST_LAUNCHER", "").split()
NAMES = sorted(os.path.basename(p) for p in glob.glob(os.path.join(ARCHIVES, "*.w3*")))


class SarifArchives(unittest.TestCase):
    def check(self, *args):
        """Runs the checker over every archive; returns its status, its
        standard error's lines and its log, which must be valid."""
        done = subprocess.run(LAUNCHER + [CHECK, "--format=sarif"] + list(args) + NAMES,
                              cwd=ARCHIVES, capture_output=True)
        log = json.loads(done.stdout)
        errors = sorted(jsonschema.Draft4Validator(json.load(open(SCHEMA))).iter_errors(log), key=str)
        self.assertEqual([], [f"{list(e.path)}: {e.message}" for e in errors[:5]])
        return done.returncode, done.stderr.decode().splitlines(), log

    def test_nested_artifacts(self):
        status, err, log = self.check("--map-std")
        self.assertIn(status, (1, 2), err)
        run = log["runs"][0]
        artifacts = run["artifacts"]
        parents = [a["location"]["uri"] for a in artifacts if "parentIndex" not in a]
        self.assertEqual(len(parents), len(set(parents)), "one artifact for each archive")
        for artifact in artifacts:
            if "parentIndex" in artifact:
                self.assertNotIn("parentIndex", artifacts[artifact["parentIndex"]])
        self.assertTrue(run["results"])
        for result in run["results"]:
            location = result["locations"][0]["physicalLocation"]["artifactLocation"]
            nested = artifacts[location["index"]]
            self.assertEqual(location["uri"], nested["location"]["uri"])
            self.assertIn(artifacts[nested["parentIndex"]]["location"]["uri"], NAMES)


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1])
