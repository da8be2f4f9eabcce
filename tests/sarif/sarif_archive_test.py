"""torvane-check --format=sarif over map archives: the log validates against
the SARIF 2.1.0 schema, each script is an artifact nested in its archive's,
and each result refers to its script's artifact.

Usage: sarif_archive_test.py TORVANE_CHECK SCHEMA ARCHIVES
"""
import glob
import json
import os
import subprocess
import sys
import unittest

import jsonschema

CHECK, SCHEMA, ARCHIVES = (os.path.abspath(a) for a in sys.argv[1:4])


class SarifArchives(unittest.TestCase):
    def test_nested_artifacts(self):
        names = sorted(os.path.basename(p) for p in glob.glob(os.path.join(ARCHIVES, "*.w3*")))
        done = subprocess.run([CHECK, "--format=sarif", "--map-std"] + names, cwd=ARCHIVES,
                              capture_output=True)
        self.assertIn(done.returncode, (1, 2), done.stderr)
        log = json.loads(done.stdout)
        errors = sorted(jsonschema.Draft4Validator(json.load(open(SCHEMA))).iter_errors(log), key=str)
        self.assertEqual([], [f"{list(e.path)}: {e.message}" for e in errors[:5]])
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
            self.assertIn(artifacts[nested["parentIndex"]]["location"]["uri"], names)


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1])
