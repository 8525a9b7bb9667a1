"""The dataset runner on a local cluster of two workers: four images, one of
them broken, with ground truths for one; run twice, the second run finds
everything done; and one image on a running cluster named by its
scheduler's address. Needs the package of a build tree on the path, the program
in QUARROW_BINARY and quarrow-eval in QUARROW_EVAL_BINARY."""

import csv
import json
import os
import shutil
import subprocess
import sys
import tempfile
import unittest

import numpy as np

import quarrow

SAMPLES = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "samples")
GOOD = ["coffee_60x40.ppm", "camera_48x48.pgm", "rocket_64x43.ppm"]


def snapshot(folder):
    """Every file below the folder with its modification time."""
    found = {}
    for root, _, names in os.walk(folder):
        for n in names:
            path = os.path.join(root, n)
            found[os.path.relpath(path, folder)] = os.stat(path).st_mtime_ns
    return found


@unittest.skipUnless(os.environ.get("QUARROW_BINARY") and os.environ.get("QUARROW_EVAL_BINARY"),
                     "QUARROW_BINARY and QUARROW_EVAL_BINARY name no programs")
class BatchTest(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.mkdtemp(prefix="quarrow-batch-")
        self.images = os.path.join(self.dir, "images")
        os.mkdir(self.images)
        for name in GOOD:
            shutil.copy(os.path.join(SAMPLES, name), self.images)
        with open(os.path.join(SAMPLES, "chelsea_48x32.ppm"), "rb") as f:
            data = f.read()
        with open(os.path.join(self.images, "broken.ppm"), "wb") as f:
            f.write(data[:len(data) // 2])  # pixels cut off
        # Two people's segmentations of the coffee image: left and right
        # halves, and the same with the top rows apart.
        truth = np.zeros((40, 60), np.int32)
        truth[:, 30:] = 1
        for person, rows in (("p1", 0), ("p2", 10)):
            os.makedirs(os.path.join(self.dir, "truth", person))
            labels = truth.copy()
            labels[:rows] = 2
            quarrow.write_bsi(os.path.join(self.dir, "truth", person, "coffee_60x40.bsi"), labels)
        self.out = os.path.join(self.dir, "out")

    def tearDown(self):
        shutil.rmtree(self.dir, ignore_errors=True)

    def batch(self):
        return subprocess.run([sys.executable, "-m", "quarrow.batch", self.images, "--out", self.out,
                               "--gt-dir", os.path.join(self.dir, "truth"), "--workers", "2",
                               "--eval-program", os.environ["QUARROW_EVAL_BINARY"]],
                              stdout=subprocess.PIPE, stderr=subprocess.PIPE, universal_newlines=True, timeout=300)

    def program_files(self, name, leading=(), trailing=()):
        """The .bsi bytes the command line writes for the sample, with the
        options before the image and the arguments after the pattern."""
        folder = os.path.join(self.dir, "program", name)
        os.makedirs(folder)
        stem, ext = os.path.splitext(name)
        subprocess.run([os.environ["QUARROW_BINARY"]] + list(leading) +
                       [os.path.join(SAMPLES, name), stem + "_%02d" + ext] + list(trailing),
                       cwd=folder, check=True, stdout=subprocess.DEVNULL)
        files = {}
        for n in sorted(os.listdir(folder)):
            if n.endswith(".bsi"):
                with open(os.path.join(folder, n), "rb") as f:
                    files[n] = f.read()
        return files

    def assert_same_files(self, result, expected):
        """The .bsi files of a result are those given, byte for byte."""
        self.assertEqual({n for n in os.listdir(result) if n.endswith(".bsi")}, set(expected), result)
        for n, data in expected.items():
            with open(os.path.join(result, n), "rb") as f:
                self.assertEqual(f.read(), data, n)

    def test_two_runs_over_a_dataset_with_a_broken_image(self):
        first = self.batch()
        self.assertEqual(first.returncode, 1, first.stderr)  # one image failed
        self.assertIn("4/4 images, 1 failed", first.stderr)

        # Every good image: the program's own .bsi files, byte for byte, and a summary.
        for name in GOOD:
            stem = os.path.splitext(name)[0]
            result = os.path.join(self.out, stem)
            expected = self.program_files(name)
            self.assert_same_files(result, expected)
            with open(os.path.join(result, "summary.json")) as f:
                summary = json.load(f)
            self.assertEqual(summary["levels"], len(expected))
            self.assertEqual(quarrow.read_sil(os.path.join(result, summary["list"])),
                             [os.path.join(result, n) for n in sorted(expected)])
            self.assertEqual(os.path.exists(os.path.join(result, "evaluation.csv")), stem == "coffee_60x40")

        # The image with ground truths has quarrow-eval's table, one row per level.
        with open(os.path.join(self.out, "coffee_60x40", "evaluation.csv")) as f:
            rows = list(csv.reader(f))
        with open(os.path.join(self.out, "coffee_60x40", "summary.json")) as f:
            self.assertEqual(len(rows) - 1, json.load(f)["levels"])
        self.assertTrue(os.path.getsize(os.path.join(self.out, "evaluation.txt")) > 0)

        # The broken image: its reason recorded, no result, no partial folder anywhere.
        with open(os.path.join(self.out, "broken.failed.json")) as f:
            self.assertIn("broken.ppm", json.load(f)["reason"])
        self.assertFalse(os.path.exists(os.path.join(self.out, "broken")))
        self.assertEqual([n for n in os.listdir(self.out) if n.startswith(".")], [])
        with open(os.path.join(self.out, "summary.csv")) as f:
            statuses = {os.path.basename(row["image"]): row["status"] for row in csv.DictReader(f)}
        self.assertEqual(statuses, {"coffee_60x40.ppm": "done", "camera_48x48.pgm": "done",
                                    "rocket_64x43.ppm": "done", "broken.ppm": "failed"})

        # The second run: the partial folder of an interrupted run goes, the rest stays as it was.
        before = snapshot(self.out)
        os.mkdir(os.path.join(self.out, ".rocket_64x43.partial-interrupted"))
        second = self.batch()
        self.assertEqual(second.returncode, 1, second.stderr)
        self.assertIn("4 images, 0 to do, 4 done before", second.stderr)
        self.assertEqual(snapshot(self.out), before)

    def test_a_running_cluster_given_by_its_scheduler_does_the_work(self):
        import logging
        from dask.distributed import Client, LocalCluster
        # A cluster of this process's own: the work it gets shows in its log.
        with LocalCluster(n_workers=1, processes=False, protocol="tcp://", dashboard_address=None,
                          silence_logs=logging.ERROR) as cluster, Client(cluster) as client:
            done = subprocess.run([sys.executable, "-m", "quarrow.batch", os.path.join(self.images, GOOD[0]),
                                   "--out", self.out, "--scheduler", cluster.scheduler_address,
                                   "--k", "30", "--merge-fraction", "0.35"],
                                  stdout=subprocess.PIPE, stderr=subprocess.PIPE, universal_newlines=True,
                                  timeout=300)
            self.assertEqual(done.returncode, 0, done.stderr)
            keys = client.run_on_scheduler(
                lambda dask_scheduler: [str(entry[0]) for entry in dask_scheduler.transition_log])
        self.assertTrue(any(key.startswith("segment-") for key in keys), keys)
        self.assertEqual(sorted(os.listdir(self.out)), ["coffee_60x40", "summary.csv"])
        # The options reach the workers: the program's files for the same options, byte for byte.
        result = os.path.join(self.out, "coffee_60x40")
        expected = self.program_files(GOOD[0], ["--merge-fraction=0.35"], ["30"])
        self.assert_same_files(result, expected)

    def test_a_bad_merge_fraction_is_a_usage_error(self):
        for value in ("0", "1.5"):
            with self.subTest(value=value):
                done = subprocess.run([sys.executable, "-m", "quarrow.batch", self.images, "--out", self.out,
                                       "--merge-fraction", value], stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                                      universal_newlines=True, timeout=60)
                self.assertEqual(done.returncode, 2, done.stderr)
                self.assertIn("merge_fraction must be above 0 and at most 1", done.stderr)
                self.assertEqual(os.listdir(self.out), [])


if __name__ == "__main__":
    unittest.main(verbosity=2)
