"""quarrow.evaluate against quarrow-eval on the same hierarchy file: the
same text, byte for byte, and its refusals. quarrow-eval is found in
QUARROW_EVAL_BINARY."""

import os
import subprocess
import tempfile
import unittest

import numpy as np

import quarrow

SAMPLES = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "samples")


@unittest.skipUnless(os.environ.get("QUARROW_EVAL_BINARY"), "QUARROW_EVAL_BINARY names no program")
class EvaluateTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.folder = tempfile.TemporaryDirectory()
        image = quarrow.read_image(os.path.join(SAMPLES, "coffee_60x40.ppm"))
        cls.pyramid = quarrow.pyramid(image, k=300, sigma=0.8, min_size=10)
        cls.tree = os.path.join(cls.folder.name, "coffee.qtree")
        cls.pyramid.save(cls.tree)
        # Two humans: a coarse level of the pyramid itself, and quadrants
        # with negative and huge labels.
        rows, columns = np.mgrid[0:40, 0:60]
        cls.truths = [cls.pyramid.raw_labels(cls.pyramid.level_for_regions(6)),
                      np.where(rows < 20, -7, 2**31 - 2) + (columns < 25)]
        cls.truth_files = []
        for i, truth in enumerate(cls.truths):
            path = os.path.join(cls.folder.name, "h%d.bsi" % i)
            quarrow.write_bsi(path, truth.astype(np.int32))
            cls.truth_files.append(path)

    @classmethod
    def tearDownClass(cls):
        cls.folder.cleanup()

    def program(self, *options):
        command = [os.environ["QUARROW_EVAL_BINARY"], *options, self.tree, "--gt", *self.truth_files]
        return subprocess.run(command, check=True, capture_output=True, text=True).stdout

    def test_prints_what_the_program_prints(self):
        cases = [
            (dict(), ["--protocol", "standard", "--csv"]),
            (dict(csv=False), ["--protocol", "standard"]),
            (dict(max_dist=0.05), ["--protocol", "standard", "--max-dist", "0.05", "--csv"]),
            (dict(protocol="simple", tolerance=1), ["--protocol", "simple", "--tolerance", "1", "--csv"]),
            (dict(protocol="simple", csv=False), []),
        ]
        for keywords, options in cases:
            with self.subTest(keywords=keywords):
                expected = self.program(*options)
                self.assertEqual(quarrow.evaluate(self.pyramid, self.truths, name=self.tree, **keywords), expected)
        with open(self.tree, "rb") as handle:
            data = handle.read()
        self.assertEqual(quarrow.evaluate(data, self.truths, name=self.tree), self.program("--protocol", "standard", "--csv"))
        self.assertEqual(quarrow.evaluate(data, self.truths, name=self.tree, csv="both"),
                         (self.program("--protocol", "standard", "--csv"), self.program("--protocol", "standard")))

    def test_refusals(self):
        good = self.truths
        cases = [
            (ValueError, dict(truths=[np.zeros((40, 59), np.int32)])),
            (ValueError, dict(truths=[])),
            (TypeError, dict(truths=[np.zeros((40, 60))])),
            (ValueError, dict(truths=good, tolerance=1)),
            (ValueError, dict(truths=good, protocol="simple", max_dist=0.01)),
            (ValueError, dict(truths=good, protocol="other")),
            (ValueError, dict(truths=good, max_dist=-1)),
            (ValueError, dict(truths=good, hierarchy=b"QTRE but not a hierarchy file")),
            (TypeError, dict(truths=good, hierarchy="coffee.qtree")),
            (ValueError, dict(truths=good, csv="yes")),
        ]
        for error, keywords in cases:
            with self.subTest(keywords=keywords):
                keywords.setdefault("hierarchy", self.pyramid)
                with self.assertRaises(error):
                    quarrow.evaluate(**keywords)


if __name__ == "__main__":
    unittest.main()
