"""The install rule: `cmake --install` of the build tree into a fresh prefix
gives a package that imports and builds from there alone, and the programs
beside it that the batch runner finds. Needs QUARROW_BUILD_DIR and
CMAKE_COMMAND."""

import os
import shutil
import subprocess
import sys
import tempfile
import unittest

BUILD = os.environ.get("QUARROW_BUILD_DIR")
CMAKE = os.environ.get("CMAKE_COMMAND")

# Run from the prefix with nothing of the build tree on the path.
PROBE = """
import numpy as np, quarrow, quarrow.batch
p = quarrow.pyramid(np.zeros((2, 3), np.uint8))
print(quarrow.__file__)
print(quarrow._native.__file__)
print(p.region_counts[-1])
print(quarrow.batch.find_evaluator(None))
"""


@unittest.skipUnless(BUILD and CMAKE, "QUARROW_BUILD_DIR and CMAKE_COMMAND name no build tree")
class InstallTest(unittest.TestCase):
    def test_the_installed_package_works_on_its_own(self):
        prefix = tempfile.mkdtemp(prefix="quarrow-install-")
        try:
            subprocess.run([CMAKE, "--install", BUILD, "--prefix", prefix], check=True, stdout=subprocess.DEVNULL)
            packages = [root for root, folders, _ in os.walk(prefix) if "quarrow" in folders]
            self.assertEqual(len(packages), 1, packages)
            self.assertIn(os.path.join(prefix, "lib", "python"), packages[0])
            for program in ("quarrow", "quarrow-eval", "quarrow-view"):
                self.assertTrue(os.access(os.path.join(prefix, "bin", program), os.X_OK), program)
            environment = dict(os.environ, PYTHONPATH=packages[0], PATH="/usr/bin:/bin")
            done = subprocess.run([sys.executable, "-B", "-c", PROBE], cwd=prefix, env=environment, check=True,
                                  stdout=subprocess.PIPE, universal_newlines=True)
            package, native, top_regions, evaluator = done.stdout.split("\n")[:4]
            for path in (package, native):
                self.assertTrue(path.startswith(os.path.join(packages[0], "quarrow", "")), path)
            self.assertEqual(top_regions, "1")
            self.assertEqual(evaluator, os.path.join(prefix, "bin", "quarrow-eval"))
        finally:
            shutil.rmtree(prefix, ignore_errors=True)


if __name__ == "__main__":
    unittest.main(verbosity=2)
