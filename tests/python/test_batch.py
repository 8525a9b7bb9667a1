"""The dataset runner: whole runs on a local cluster of two workers (a
dataset with a broken image and names that hold "%"; what a second run
redoes; tampered results; interrupts; the modes of the results; the threads
of the workers), a running cluster named by its scheduler's address, the
output folders and options refused before any work, and where a local
cluster listens. Needs the package of a build tree on the path, the program
in QUARROW_BINARY and quarrow-eval in QUARROW_EVAL_BINARY."""

import csv
import json
import os
import shutil
import signal
import stat
import subprocess
import sys
import tempfile
import time
import types
import unittest
from unittest import mock

import numpy as np

import quarrow

SAMPLES = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "samples")
GOOD = ["coffee_60x40.ppm", "camera_48x48.pgm", "rocket_64x43.ppm"]
# Names the runner must take literally; copies of the smallest sample.
ODD = ["50%off.ppm", "a%d.ppm", "%%.ppm"]
SMALL = "chelsea_48x32.ppm"
INTERRUPTED = "quarrow.batch: interrupted; complete results are kept"


def entries(folder):
    """Every entry of a folder with its inode and modification time: what
    a run replaced or rewrote shows as changed."""
    found = {}
    for n in os.listdir(folder):
        status = os.lstat(os.path.join(folder, n))
        found[n] = (status.st_ino, status.st_mtime_ns)
    return found


def snapshot(folder):
    """Every file below the folder with its modification time."""
    found = {}
    for root, _, names in os.walk(folder):
        for n in names:
            path = os.path.join(root, n)
            found[os.path.relpath(path, folder)] = os.stat(path).st_mtime_ns
    return found


def session_processes(session):
    """The processes still alive in a session."""
    found = []
    for entry in os.listdir("/proc"):
        if entry.isdigit():
            try:
                with open("/proc/%s/stat" % entry) as f:
                    fields = f.read().rsplit(")", 1)[1].split()
            except OSError:
                continue
            if int(fields[3]) == session and fields[0] != "Z":
                found.append(int(entry))
    return found


def write_truth(path, shape, rows):
    """A person's segmentation: left and right halves, the top rows apart."""
    labels = np.zeros(shape, np.int32)
    labels[:, shape[1] // 2:] = 1
    labels[:rows] = 2
    os.makedirs(os.path.dirname(path), exist_ok=True)
    quarrow.write_bsi(path, labels)


@unittest.skipUnless(os.environ.get("QUARROW_BINARY") and os.environ.get("QUARROW_EVAL_BINARY"),
                     "QUARROW_BINARY and QUARROW_EVAL_BINARY name no programs")
class BatchTest(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.mkdtemp(prefix="quarrow-batch-")
        self.images = os.path.join(self.dir, "images")
        self.truth = os.path.join(self.dir, "truth")
        self.out = os.path.join(self.dir, "out")
        os.mkdir(self.images)

    def tearDown(self):
        shutil.rmtree(self.dir, ignore_errors=True)

    def add_images(self, names, sample=None):
        for name in names:
            shutil.copy(os.path.join(SAMPLES, sample or name), os.path.join(self.images, name))

    def add_broken(self, name="broken.ppm"):
        with open(os.path.join(SAMPLES, SMALL), "rb") as f:
            data = f.read()
        with open(os.path.join(self.images, name), "wb") as f:
            f.write(data[:len(data) // 2])  # pixels cut off

    def batch(self, *extra, images=None, gt=True, workers=2, preexec_fn=None, env=None, timeout=300):
        command = [sys.executable, "-m", "quarrow.batch", images or self.images, "--out", self.out]
        if gt:
            command += ["--gt-dir", self.truth, "--eval-program", os.environ["QUARROW_EVAL_BINARY"]]
        if workers:
            command += ["--workers", str(workers)]
        # In a session of its own, whose processes tell what the run left behind.
        runner = subprocess.Popen(command + list(extra), stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                                  universal_newlines=True, preexec_fn=preexec_fn, start_new_session=True,
                                  env=dict(os.environ, **(env or {})))
        try:
            stdout, stderr = runner.communicate(timeout=timeout)
        except subprocess.TimeoutExpired:
            os.killpg(runner.pid, signal.SIGKILL)
            runner.communicate()
            raise
        return types.SimpleNamespace(returncode=runner.returncode, stdout=stdout, stderr=stderr, session=runner.pid)

    def assert_session_ends(self, session):
        """No process of the run's session outlives it for long."""
        deadline = time.monotonic() + 30
        while session_processes(session) and time.monotonic() < deadline:
            time.sleep(0.1)
        self.assertEqual(session_processes(session), [])

    def summary(self, stem):
        with open(os.path.join(self.out, stem, "summary.json")) as f:
            return json.load(f)

    def program_run(self, name, leading=(), trailing=(), sample=None, outputs="tree"):
        """The folder where the command line ran on the sample, with the
        options before the image (and the outputs given) and the arguments
        after the pattern."""
        folder = os.path.join(self.dir, "program", name + "-" + outputs)
        os.makedirs(folder)
        stem, ext = os.path.splitext(name)
        pattern = stem.replace("%", "%%") + "_%02d" + ext
        subprocess.run([os.environ["QUARROW_BINARY"], "--outputs=" + outputs] + list(leading) +
                       [os.path.join(SAMPLES, sample or name), pattern] + list(trailing),
                       cwd=folder, check=True, stdout=subprocess.DEVNULL)
        return folder

    def assert_same_files(self, result, program):
        """The run's files of a result are the program's, byte for byte."""
        own = {"summary.json", "evaluation.csv", "evaluation.txt"}
        self.assertEqual(set(os.listdir(result)) - own, set(os.listdir(program)), result)
        for n in os.listdir(program):
            with open(os.path.join(result, n), "rb") as f, open(os.path.join(program, n), "rb") as g:
                self.assertEqual(f.read(), g.read(), n)

    def assert_same_tables(self, result, program, run, truths):
        """A result's evaluation tables are quarrow-eval's of the program's
        run, byte for byte."""
        for table, extra in (("evaluation.csv", ["--csv"]), ("evaluation.txt", [])):
            expected = subprocess.run([os.environ["QUARROW_EVAL_BINARY"], "--protocol", "standard"] + extra +
                                      [run, "--gt"] + truths, cwd=program, check=True, stdout=subprocess.PIPE).stdout
            with open(os.path.join(result, table), "rb") as f:
                self.assertEqual(f.read(), expected, table)

    def assert_own_lines(self, done):
        """Standard error holds the runner's lines only: no traceback, no
        library's warning."""
        for line in done.stderr.splitlines():
            self.assertRegex(line, r"^(quarrow\.batch: |\[[#.]{30}\] )", done.stderr)

    # ------------------------------------------------------------ whole runs

    def test_two_runs_over_a_dataset_with_a_broken_image_and_odd_names(self):
        self.add_images(GOOD)
        self.add_images(ODD, SMALL)
        self.add_images(["photo.ppm"], "coffee_481x321.ppm")  # its task holds megabytes
        self.add_broken()
        os.mkfifo(os.path.join(self.images, "pipe.ppm"))  # never opened: it would block
        for person, rows in (("p1", 0), ("p2", 10)):
            write_truth(os.path.join(self.truth, person, "coffee_60x40.bsi"), (40, 60), rows)
            write_truth(os.path.join(self.truth, person, "photo.bsi"), (321, 481), rows)
        first = self.batch()
        self.assertEqual(first.returncode, 1, first.stderr)  # two images failed
        self.assertIn("9/9 images, 2 failed", first.stderr)
        self.assert_own_lines(first)
        self.assert_session_ends(first.session)  # the cluster's processes are gone with the runner

        # Every good image: the program's own hierarchy file, byte for byte
        # (the odd names as the program names them when its pattern escapes
        # "%"), and a summary that records no option, none being given.
        for name, sample in [(n, n) for n in GOOD] + [(n, SMALL) for n in ODD] + [("photo.ppm", "coffee_481x321.ppm")]:
            stem = os.path.splitext(name)[0]
            result = os.path.join(self.out, stem)
            program = self.program_run(name, sample=sample)
            self.assert_same_files(result, program)
            summary = self.summary(stem)
            self.assertEqual(summary["list"], stem + "_00" + os.path.splitext(name)[1] + ".qtree")
            tree = quarrow.Pyramid.read(os.path.join(result, summary["list"]))
            self.assertEqual(summary["levels"], tree.level_count - 1)
            self.assertEqual(summary["parameters"], {})
            self.assertEqual(os.path.exists(os.path.join(result, "evaluation.csv")), stem in ("coffee_60x40", "photo"))

        # The image with ground truths has quarrow-eval's tables, and the
        # dataset the summary of them.
        for stem in ("coffee_60x40", "photo"):
            self.assert_same_tables(os.path.join(self.out, stem), self.dir + "/program/%s.ppm-tree" % stem,
                                    stem + "_00.ppm.qtree", [os.path.join(self.truth, p, stem + ".bsi")
                                                             for p in ("p1", "p2")])
        summary = subprocess.run([os.environ["QUARROW_EVAL_BINARY"], "summary", "--csv"] +
                                 [os.path.join(self.out, stem, "evaluation.csv") for stem in ("coffee_60x40", "photo")],
                                 check=True, stdout=subprocess.PIPE).stdout
        with open(os.path.join(self.out, "evaluation.csv"), "rb") as f:
            self.assertEqual(f.read(), summary)

        # The broken image and the FIFO: their reasons recorded, no result,
        # no partial folder anywhere.
        for stem, reason in (("broken", "cannot read '%s/broken.ppm': " % self.images),
                             ("pipe", "cannot read '%s/pipe.ppm': not a regular file but a FIFO" % self.images)):
            with open(os.path.join(self.out, stem + ".failed.json")) as f:
                self.assertTrue(json.load(f)["reason"].startswith(reason), stem)
            self.assertFalse(os.path.exists(os.path.join(self.out, stem)))
        self.assertEqual([n for n in os.listdir(self.out) if n.startswith(".")], [])
        with open(os.path.join(self.out, "summary.csv")) as f:
            statuses = {os.path.basename(row["image"]): row["status"] for row in csv.DictReader(f)}
        self.assertEqual(statuses, dict({n: "done" for n in GOOD + ODD + ["photo.ppm"]},
                                        **{"broken.ppm": "failed", "pipe.ppm": "failed"}))

        # The second run, with options given at their defaults: the partial
        # folder of an interrupted run goes, the rest stays as it was.
        before = snapshot(self.out)
        os.mkdir(os.path.join(self.out, ".rocket_64x43.partial-interrupted"))
        second = self.batch("--k", "300", "--merge-fraction", "1", "--sigma", "0")
        self.assertEqual(second.returncode, 1, second.stderr)
        self.assertIn("9 images, 0 to do, 9 done before", second.stderr)
        self.assertEqual(snapshot(self.out), before)

    def test_a_later_run_redoes_the_images_whose_inputs_changed(self):
        self.add_images(GOOD)
        self.add_images(["chelsea.ppm"], SMALL)
        self.add_broken()
        write_truth(os.path.join(self.truth, "p1", "coffee_60x40.bsi"), (40, 60), 0)
        write_truth(os.path.join(self.truth, "p1", "chelsea.bsi"), (32, 48), 0)
        first = self.batch()
        self.assertEqual(first.returncode, 1, first.stderr)
        before = entries(self.out)

        def set_mtime(path, mtime_ns):
            os.utime(path, ns=(mtime_ns, mtime_ns))

        coffee_time = os.stat(os.path.join(self.images, "coffee_60x40.ppm")).st_mtime_ns
        rocket = os.path.join(self.images, "rocket_64x43.ppm")
        rocket_time = os.stat(rocket).st_mtime_ns
        camera = os.path.join(self.images, "camera_48x48.pgm")
        changes = [
            # a person more for the image
            ("coffee_60x40", lambda: write_truth(os.path.join(self.truth, "p2", "coffee_60x40.bsi"), (40, 60), 5)),
            # a person's segmentation redrawn in place
            ("chelsea", lambda: write_truth(os.path.join(self.truth, "p1", "chelsea.bsi"), (32, 48), 9)),
            # other pixels of another size, the time kept
            ("rocket_64x43", lambda: (shutil.copy(os.path.join(SAMPLES, "clock_64x48.pgm"), rocket),
                                      set_mtime(rocket, rocket_time))),
            # the same bytes at another time
            ("camera_48x48", lambda: set_mtime(camera, os.stat(camera).st_mtime_ns + 10**9)),
        ]
        for _, change in changes:
            change()
        self.assertEqual(os.stat(os.path.join(self.images, "coffee_60x40.ppm")).st_mtime_ns, coffee_time)
        second = self.batch("--retry-failed")
        self.assertEqual(second.returncode, 1, second.stderr)  # the broken image, tried again
        self.assertIn("5 images, 5 to do, 0 done before", second.stderr)
        after = entries(self.out)
        redone = {n for n in before if n in after and after[n] != before[n]}
        self.assertEqual(redone, {stem for stem, _ in changes} |
                         {"broken.failed.json", "summary.csv", "evaluation.csv", "evaluation.txt"})

        # Without --retry-failed the failure stands; other outputs are another result.
        third = self.batch()
        self.assertIn("5 images, 0 to do, 5 done before", third.stderr)
        self.assertEqual(entries(self.out), after)
        fourth = self.batch("--outputs", "tree,bsi")
        self.assertIn("5 images, 4 to do, 1 done before", fourth.stderr)

    def test_tampered_results_are_redone(self):
        def rewrite(stem, name, change):
            path = os.path.join(self.out, stem, name)
            with open(path, "rb") as f:
                data = f.read()
            with open(path, "wb") as f:
                f.write(change(data))

        def edit_summary(stem, change):
            rewrite(stem, "summary.json", lambda data: json.dumps(change(json.loads(data))).encode())

        def level_file(stem):
            return "%s_01.ppm.bsi" % stem

        def remove_result_and_leave_a_file(stem):
            shutil.rmtree(os.path.join(self.out, stem))
            with open(os.path.join(self.out, stem), "w") as f:
                f.write("not a result")

        tamperings = {
            "summary_list": lambda s: rewrite(s, "summary.json", lambda _: b"[]"),
            "summary_garbage": lambda s: rewrite(s, "summary.json", lambda d: d[:len(d) // 2]),
            "summary_wrong_type": lambda s: edit_summary(s, lambda r: dict(r, levels="many")),
            "summary_missing_key": lambda s: edit_summary(s, lambda r: {k: v for k, v in r.items()
                                                                         if k != "region_counts"}),
            "summary_counts_wrong": lambda s: edit_summary(s, lambda r: dict(r, region_counts=[None])),
            # names a whole file outside the result
            "summary_files_outside": lambda s: edit_summary(s, lambda r: dict(
                r, list="../summary.csv", files={"../summary.csv": os.path.getsize(self.out + "/summary.csv")})),
            "table_truncated": lambda s: rewrite(s, "evaluation.csv", lambda d: d[:len(d) // 2]),
            "level_truncated": lambda s: rewrite(s, level_file(s), lambda d: d[:-4]),
            "level_deleted": lambda s: os.unlink(os.path.join(self.out, s, level_file(s))),
            "list_deleted": lambda s: os.unlink(os.path.join(self.out, s, "%s_00.ppm.sil" % s)),
            "tree_truncated": lambda s: rewrite(s, "%s_00.ppm.qtree" % s, lambda d: d[:-1]),
            "tree_deleted": lambda s: os.unlink(os.path.join(self.out, s, "%s_00.ppm.qtree" % s)),
            "result_a_file": remove_result_and_leave_a_file,
        }
        names = sorted(tamperings) + ["untouched"]
        self.add_images([n + ".ppm" for n in names], SMALL)
        self.add_broken()
        for n in names:
            write_truth(os.path.join(self.truth, "p1", n + ".bsi"), (32, 48), 4)
        first = self.batch("--outputs", "bsi,tree")
        self.assertEqual(first.returncode, 1, first.stderr)
        kept = snapshot(os.path.join(self.out, "untouched"))
        for stem, tamper in tamperings.items():
            tamper(stem)
        with open(os.path.join(self.out, "broken.failed.json"), "w") as f:
            f.write("[]")

        second = self.batch("--outputs", "bsi,tree")
        self.assertEqual(second.returncode, 1, second.stderr)
        self.assert_own_lines(second)
        self.assertIn("%d images, %d to do, 1 done before" % (len(names) + 1, len(tamperings) + 1), second.stderr)
        self.assertEqual(snapshot(os.path.join(self.out, "untouched")), kept)
        # Every image's result whole again: the files of the untouched one.
        for stem in names:
            summary = self.summary(stem)
            self.assertEqual(set(summary["files"]), {n.replace("untouched", stem)
                                                     for n in self.summary("untouched")["files"]}, stem)
            for n, size in summary["files"].items():
                self.assertEqual(os.path.getsize(os.path.join(self.out, stem, n)), size, n)
        with open(os.path.join(self.out, "broken.failed.json")) as f:
            self.assertIn("broken.ppm", json.load(f)["reason"])
        with open(os.path.join(self.out, "summary.csv")) as f:
            self.assertEqual(sum(row["status"] == "done" for row in csv.DictReader(f)), len(names))

    def test_a_running_cluster_given_by_its_scheduler_does_the_work(self):
        import logging
        from dask.distributed import Client, LocalCluster
        self.add_images(GOOD[:1])
        # A cluster of this process's own: the work it gets shows in its log.
        with LocalCluster(n_workers=1, processes=False, protocol="tcp://", dashboard_address=None,
                          silence_logs=logging.ERROR) as cluster, Client(cluster) as client:
            done = self.batch("--scheduler", cluster.scheduler_address, "--k", "30", "--merge-fraction", "0.35",
                              "--outputs", "tree,bsi",
                              images=os.path.join(self.images, GOOD[0]), gt=False, workers=None)
            self.assertEqual(done.returncode, 0, done.stderr)
            keys = client.run_on_scheduler(
                lambda dask_scheduler: [str(entry[0]) for entry in dask_scheduler.transition_log])
        self.assertTrue(any(key.startswith("segment-") for key in keys), keys)
        self.assertEqual(sorted(os.listdir(self.out)), ["coffee_60x40", "summary.csv"])
        # The options reach the workers: the program's files for the same options, byte for byte.
        result = os.path.join(self.out, "coffee_60x40")
        program = self.program_run(GOOD[0], ["--merge-fraction=0.35"], ["30"], outputs="bsi,tree")
        self.assert_same_files(result, program)
        self.assertEqual(self.summary("coffee_60x40")["parameters"], {"k": 30, "merge_fraction": 0.35})

    def test_each_worker_builds_with_its_share_of_the_processors(self):
        usable = sorted(os.sched_getaffinity(0))
        cases = [  # processors, worker processes, QUARROW_THREADS, the threads of some worker
            (1, 2, None, {1}),
            (2, 1, None, {2}),
            (3, 2, None, {1, 2}),
            (4, 2, None, {2}),
            (4, 1, "3", {3}),
        ]
        self.add_images(["chelsea.ppm"], SMALL)
        for processors, workers, variable, threads in cases:
            with self.subTest(processors=processors, workers=workers, variable=variable):
                if processors > len(usable):
                    self.skipTest("%d processors usable" % len(usable))
                shutil.rmtree(self.out, ignore_errors=True)
                cpus = set(usable[:processors])
                done = self.batch(gt=False, workers=workers, preexec_fn=lambda: os.sched_setaffinity(0, cpus),
                                  env={"QUARROW_THREADS": variable} if variable else {"QUARROW_THREADS": ""})
                self.assertEqual(done.returncode, 0, done.stderr)
                self.assertIn(self.summary("chelsea")["threads"], threads)

    # ------------------------------------------------------------ what the runner refuses

    def test_an_output_folder_that_cannot_take_results_is_refused_before_any_work(self):
        self.add_images(GOOD[:1])
        a_file = os.path.join(self.dir, "a_file")
        with open(a_file, "w") as f:
            f.write("x")
        read_only = os.path.join(self.dir, "read_only")
        os.mkdir(read_only, 0o555)
        os.chmod(self.dir, 0o755)  # for the unprivileged user below
        nobody = os.geteuid() == 0 and {"user": "nobody"} or {}
        cases = [  # --out, refusal after "quarrow.batch: ", run as nobody when root
            (a_file, "cannot write the results into '%s': it is not a folder" % a_file, False),
            (a_file + "/sub", "cannot write the results into '%s/sub': not a directory" % a_file, False),
            ("/dev/null/out", "cannot write the results into '/dev/null/out': not a directory", False),
            ("", "--out names no folder", False),
            (read_only, "cannot write the results into '%s': it is not writable (permission denied)" % read_only,
             True),
        ]
        for out, refusal, unprivileged in cases:
            with self.subTest(out=out):
                command = [sys.executable, "-m", "quarrow.batch", self.images, "--out", out]
                done = subprocess.run(command, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                                      universal_newlines=True, timeout=60, **(nobody if unprivileged else {}))
                self.assertEqual((done.returncode, done.stderr), (2, "quarrow.batch: %s\n" % refusal))
        self.assertEqual(os.listdir(read_only), [])

    def test_options_the_build_refuses_are_usage_errors(self):
        self.add_images(GOOD[:1])
        write_truth(os.path.join(self.truth, "p1", "coffee_60x40.bsi"), (40, 60), 0)
        cases = [
            (["--outputs", "bsi"], "--gt-dir evaluates the hierarchy file, which --outputs bsi leaves out: "
                                   "give --outputs tree,bsi"),
            (["--merge-fraction", "0"], "merge_fraction must be above 0 and at most 1"),
            (["--merge-fraction", "1.5"], "merge_fraction must be above 0 and at most 1"),
            (["--k", "0x10"], "k must be an integer, not '0x10'"),
            (["--k", " 3"], "k must be an integer, not ' 3'"),
            (["--sigma", "nan"], "sigma must be a number, not 'nan'"),
            (["--reduction", "x"], "reduction must be one of"),
            (["--outputs", "tree,images"], "--outputs takes bsi and tree, separated by commas, each once: not "
                                           "'tree,images'"),
            (["--outputs", "tree,tree"], "each once"),
            (["--outputs", ""], "each once"),
        ]
        for options, message in cases:
            with self.subTest(options=options):
                done = self.batch(*options, gt=options == ["--outputs", "bsi"])
                self.assertEqual(done.returncode, 2, done.stderr)
                self.assertIn(message, done.stderr)
                self.assertEqual(len(done.stderr.splitlines()), 1, done.stderr)
                self.assertFalse(os.path.exists(self.out))

    # ------------------------------------------------------------ how it behaves as a process

    def test_results_take_the_umask_modes(self):
        self.add_images(GOOD[:1])
        write_truth(os.path.join(self.truth, "p1", "coffee_60x40.bsi"), (40, 60), 0)
        for umask in (0o002, 0o027):
            with self.subTest(umask=oct(umask)):
                shutil.rmtree(self.out, ignore_errors=True)
                done = self.batch(preexec_fn=lambda: os.umask(umask))
                self.assertEqual(done.returncode, 0, done.stderr)
                modes = set()
                for root, folders, files in os.walk(self.out):
                    modes.update(("folder", stat.S_IMODE(os.stat(os.path.join(root, n)).st_mode)) for n in folders)
                    modes.update(("file", stat.S_IMODE(os.stat(os.path.join(root, n)).st_mode)) for n in files)
                modes.add(("folder", stat.S_IMODE(os.stat(self.out).st_mode)))
                self.assertEqual(modes, {("folder", 0o777 & ~umask), ("file", 0o666 & ~umask)})

    def test_a_local_cluster_listens_on_the_loopback_address_only(self):
        import psutil
        from quarrow import batch
        client, cluster = batch.start_client(types.SimpleNamespace(scheduler=None, workers=2))
        try:
            client.wait_for_workers(2, timeout=60)
            listening = set()
            me = psutil.Process()
            for process in [me] + me.children(recursive=True):
                listening.update(c.laddr for c in process.connections(kind="inet")
                                 if c.status == psutil.CONN_LISTEN)
        finally:
            client.close()
            cluster.close()
        self.assertGreaterEqual(len(listening), 3)  # the scheduler and two workers at least
        self.assertEqual({address.ip for address in listening} - {"127.0.0.1", "::1"}, set(), listening)

    def test_an_interrupt_at_any_moment_ends_the_run_with_one_line(self):
        # Enough work that the run is still going at the latest interrupt.
        self.add_images(["photo%02d.ppm" % n for n in range(24)], "coffee_481x321.ppm")
        # When (seconds after the line before the cluster starts, or once
        # the first image is done), and to whom: a terminal's Ctrl-C reaches
        # the whole group, kill -INT the runner alone.
        cases = [(when, whole_group) for when in (0.0, 0.3, 0.8, "working") for whole_group in (True, False)]
        for when, whole_group in cases:
            with self.subTest(when=when, whole_group=whole_group):
                shutil.rmtree(self.out, ignore_errors=True)
                runner = subprocess.Popen([sys.executable, "-m", "quarrow.batch", self.images, "--out", self.out,
                                           "--workers", "2"], stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                                          universal_newlines=True, start_new_session=True)
                seen = [runner.stderr.readline()]
                if when == "working":
                    seen.append(runner.stderr.readline())
                    self.assertIn("1/24 images", seen[-1])
                else:
                    time.sleep(when)
                (os.killpg if whole_group else os.kill)(runner.pid, signal.SIGINT)
                rest = runner.communicate(timeout=120)[1]
                self.assertIn("24 to do", seen[0])
                self.assertEqual((runner.returncode, rest.splitlines()[-1:]), (130, [INTERRUPTED]), rest)
                self.assertNotIn("Traceback", rest)
                self.assertEqual([n for n in os.listdir(self.out) if n.startswith(".")], [])
                self.assert_session_ends(runner.pid)


class ThreadShareTest(unittest.TestCase):
    """How a worker process finds its threads among those of its machine."""

    def share(self, processors, sharing, name, address, threads=1):
        from quarrow import batch
        worker = types.SimpleNamespace(name=name, address=address, state=types.SimpleNamespace(nthreads=threads))
        with mock.patch("distributed.get_worker", return_value=worker), \
                mock.patch.object(quarrow, "usable_processors", return_value=processors), \
                mock.patch.dict(os.environ, {"QUARROW_THREADS": ""}):
            return batch.thread_share(sharing)

    def test_the_processors_of_a_machine_are_shared_out_without_overlap(self):
        local = {"127.0.0.1": [(n, 1) for n in range(8)]}
        for processors, shares in ((15, [2] * 7 + [1]), (16, [2] * 8), (20, [3] * 4 + [2] * 4), (8, [1] * 8),
                                   (5, [1] * 8)):  # fewer than the workers: 1 each all the same
            with self.subTest(processors=processors):
                self.assertEqual([self.share(processors, local, n, "tcp://127.0.0.1:%d" % (40000 + n))
                                  for n in range(8)], shares)

    def test_a_worker_is_found_by_its_address_among_workers_of_several_threads(self):
        sharing = {"10.0.0.1": [("tcp://10.0.0.1:4001", 2), ("tcp://10.0.0.1:4002", 1)],
                   "10.0.0.2": [("tcp://10.0.0.2:4001", 1)]}
        cases = [  # address, its threads, its share of 8 processors
            ("tcp://10.0.0.1:4001", 2, 6),  # 3 for each of its threads, the first two of three
            ("tcp://10.0.0.1:4002", 1, 2),
            ("tcp://10.0.0.2:4001", 1, 8),  # alone on its machine
            ("tcp://10.0.0.1:4003", 1, 2),  # not listed yet: a fourth thread of 10.0.0.1
            ("tcp://10.0.0.3:4001", 2, 8),  # on a machine not listed yet
        ]
        for address, threads, share in cases:
            with self.subTest(address=address):
                self.assertEqual(self.share(8, sharing, "worker", address, threads), share)


if __name__ == "__main__":
    unittest.main(verbosity=2)
