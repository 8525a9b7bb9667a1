"""How the dataset runner scales with its workers.

Usage: batch_scaling.py --build BUILD [--work DIR] [--images N] [--runs R]
                        [--workers LIST] [--no-remote] [-- BATCH OPTIONS...]

Makes N generated photographs of 481 x 321 (bench/quality_images.py's
partitions, textures, blur and noise at that size) with five ground truths
each: the partition itself and four variants of it, each merging a few
neighbouring regions and shifting every border by up to a pixel, as five
people would draw the same scene. Then runs `python3 -m quarrow.batch` over
them with --gt-dir and the recommended settings (plus the BATCH OPTIONS),
R times for every worker count of LIST (default 1,8) on a local cluster,
and once against a scheduler and workers started by hand (`dask scheduler`,
`dask worker`), whose results must be the local run's byte for byte.

Reported per worker count, medians over the runs: wall time and images per
second, the time until the first image is done and the images per second
after it (the cluster's start and the first image left out), the processor
time of the runner process itself, of the programs it starts, of all
workers together (with the programs they start) and of the server a local
cluster's workers are forked from (it imports their libraries once, which
every worker started afresh would do itself: it counts with the workers),
the runner's share of the workers' total, and the largest peak resident set
of any worker process. The runner's own times come from the runner
(getrusage at its end); the workers' and the fork server's are read from
/proc every 50 ms while they run, so that their last moments before they end
are missed: those count with the runner's programs. The targets are
checked at the end: with at least 8 processors, 8 workers handle at least 5
times the images per second of 1, the runner uses at most 10 % of the
workers' processor time, and no worker peaks above 1 GB.
"""

import argparse
import json
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import threading
import time

import numpy as np

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
import quality_images  # noqa: E402
from pnm import write_pnm  # noqa: E402

WIDTH, HEIGHT = 481, 321
PEOPLE = 5
RECOMMENDED = ["--sigma", "0.8", "--min-size", "100", "--merge-fraction", "0.1"]
TARGET_SPEED_UP = 5.0          # 8 workers against 1
TARGET_RUNNER_SHARE = 0.10     # runner processor time / workers' total
TARGET_WORKER_PEAK = 1 << 30   # bytes

# Runs the runner as `python3 -m quarrow.batch` runs it and writes its own
# processor times and those of the programs it waited for (with theirs)
# into the file named by the first argument.
RUNNER = """
import json, resource, runpy, sys
times = sys.argv.pop(1)
try:
    runpy.run_module("quarrow.batch", run_name="__main__", alter_sys=True)
finally:
    own, children = resource.getrusage(resource.RUSAGE_SELF), resource.getrusage(resource.RUSAGE_CHILDREN)
    with open(times, "w") as f:
        json.dump({"own": own.ru_utime + own.ru_stime, "children": children.ru_utime + children.ru_stime}, f)
"""


def log(text):
    print(text, file=sys.stderr, flush=True)


# ---------------------------------------------------------------- the dataset

def shifted(labels, dy, dx):
    """The labels moved by (dy, dx) pixels, the edges repeated."""
    padded = np.pad(labels, 1, mode="edge")
    return padded[1 + dy:1 + dy + labels.shape[0], 1 + dx:1 + dx + labels.shape[1]]


def people(labels, index):
    """Five segmentations of one partition: itself, and four that each merge
    a few neighbouring regions and shift the borders."""
    rng = np.random.default_rng(10_000 + index)
    found = [labels]
    pairs = sorted(quality_images.neighbour_pairs(labels))
    for person in range(1, PEOPLE):
        merged = np.arange(int(labels.max()) + 1)
        for choice in rng.permutation(len(pairs))[:person]:
            a, b = pairs[choice]
            merged[merged == merged[b]] = merged[a]
        dy, dx = (int(v) for v in rng.integers(-1, 2, 2))
        found.append(shifted(merged[labels], dy, dx))
    return found


def make_dataset(folder, count):
    import quarrow
    quality_images.WIDTH, quality_images.HEIGHT = WIDTH, HEIGHT
    images, truths = os.path.join(folder, "images"), os.path.join(folder, "human")
    os.makedirs(images)
    for index in range(count):
        _, pixels, labels, _, _ = quality_images.make_image(index)
        name = "photo_%02d" % index
        write_pnm(os.path.join(images, name + ".ppm"), pixels)
        for person, truth in enumerate(people(labels, index)):
            os.makedirs(os.path.join(truths, "person%d" % person), exist_ok=True)
            quarrow.write_bsi(os.path.join(truths, "person%d" % person, name + ".bsi"), truth.astype(np.int32))
    return images, truths


# ---------------------------------------------------------------- watching processes

def process_times(pid, own=False):
    """(processor seconds, peak resident bytes) of a live process, or None.
    The seconds count those of the programs it started and waited for,
    unless `own`."""
    try:
        with open("/proc/%d/stat" % pid) as f:
            fields = f.read().rsplit(")", 1)[1].split()
        with open("/proc/%d/status" % pid) as f:
            peak = next(int(line.split()[1]) * 1024 for line in f if line.startswith("VmHWM:"))
    except (OSError, StopIteration, IndexError, ValueError):
        return None
    ticks = os.sysconf("SC_CLK_TCK")
    return sum(int(f) for f in fields[11:13 if own else 15]) / ticks, peak


def parents_of_processes():
    """Every process's parent, from /proc."""
    parents = {}
    for entry in os.listdir("/proc"):
        if entry.isdigit():
            try:
                with open("/proc/%s/stat" % entry) as f:
                    parents[int(entry)] = int(f.read().rsplit(")", 1)[1].split()[1])
            except (OSError, IndexError, ValueError):
                pass
    return parents


def descendants(pid, parents):
    """Every process below pid."""
    found, frontier = [], [pid]
    while frontier:
        parent = frontier.pop()
        children = [p for p, q in parents.items() if q == parent]
        found.extend(children)
        frontier.extend(children)
    return found


def command_line(pid):
    try:
        with open("/proc/%d/cmdline" % pid, "rb") as f:
            return b" ".join(f.read().split(b"\0"))
    except OSError:
        return b""


def is_worker(pid, parents):
    """A dask worker process: one that multiprocessing spawned, or forked
    from its fork server (whose command line a fork keeps), but not that
    server itself or the resource tracker."""
    text = command_line(pid)
    if b"multiprocessing.forkserver" in text:
        return b"multiprocessing.forkserver" in command_line(parents.get(pid, 0))
    return b"multiprocessing.spawn" in text and b"resource_tracker" not in text


def is_fork_server(pid, parents):
    """The server a local cluster's workers are forked from."""
    return (b"multiprocessing.forkserver" in command_line(pid)
            and b"multiprocessing.forkserver" not in command_line(parents.get(pid, 0)))


class Watcher:
    """Samples the worker processes below a process until stopped: the last
    processor time and the peak memory seen of each; and the processor time
    of the server they are forked from."""

    def __init__(self, root, baseline=None):
        self.root = root
        self.seen = {}
        self.servers = {}
        self.baseline = baseline or {}
        self.stop = threading.Event()
        self.thread = threading.Thread(target=self.watch, daemon=True)
        self.thread.start()

    def watch(self):
        while not self.stop.is_set():
            self.sample()
            self.stop.wait(0.05)

    def sample(self):
        parents = parents_of_processes()
        for pid in descendants(self.root, parents):
            if is_worker(pid, parents):
                times = process_times(pid)
                if times is not None:
                    self.seen[pid] = times
            elif is_fork_server(pid, parents):  # its own time: the workers it reaps are counted already
                times = process_times(pid, own=True)
                if times is not None:
                    self.servers[pid] = times

    def finish(self):
        """(the workers' processor seconds, their largest peak, their count,
        the fork server's processor seconds)."""
        self.stop.set()
        self.thread.join()
        return (sum(t - self.baseline.get(pid, (0.0, 0))[0] for pid, (t, _) in self.seen.items()),
                max((peak for _, peak in self.seen.values()), default=0), len(self.seen),
                sum(t for t, _ in self.servers.values()))


# ---------------------------------------------------------------- runs

def environment(build):
    env = dict(os.environ)
    given = [p for p in env.get("PYTHONPATH", "").split(os.pathsep) if p]
    env["PYTHONPATH"] = os.pathsep.join([os.path.join(build, "python")] + given)
    return env


def run_batch(build, images, truths, out, extra, workers=None, scheduler=None, watch_root=None, baseline=None):
    """One run of the runner: its figures, and the watcher's."""
    shutil.rmtree(out, ignore_errors=True)
    times_file = out + ".times.json"
    command = ["/usr/bin/python3", "-c", RUNNER, times_file, images, "--out", out, "--gt-dir", truths] + extra
    command += ["--scheduler", scheduler] if scheduler else ["--workers", str(workers)]
    start = time.monotonic()
    runner = subprocess.Popen(command, env=environment(build), stdout=subprocess.DEVNULL, stderr=subprocess.PIPE,
                              universal_newlines=True)
    watcher = Watcher(watch_root or runner.pid, baseline)
    lines, done_at = [], []
    for line in runner.stderr:  # a progress line per image, as it is done
        lines.append(line)
        if line.startswith("["):
            done_at.append(time.monotonic() - start)
    runner.wait()
    err = "".join(lines)
    wall = time.monotonic() - start
    worker_seconds, worker_peak, worker_count, server_seconds = watcher.finish()
    if runner.returncode != 0:
        raise SystemExit("the runner failed (status %d):\n%s" % (runner.returncode, err))
    with open(times_file) as f:
        runner_times = json.load(f)
    os.unlink(times_file)
    # A local cluster's workers and their fork server are counted among the
    # runner's children too (reaped by it, or by the fork server that it
    # reaps). What is left is the runner's own programs (the dataset summary)
    # and what the samples missed of the workers' and the server's last
    # moments, counted on the runner's side.
    children = runner_times["children"] - (0.0 if scheduler else worker_seconds + server_seconds)
    return {"wall": wall, "runner": runner_times["own"], "children": max(0.0, children),
            "server": server_seconds, "workers": worker_seconds, "peak": worker_peak, "worker_processes": worker_count,
            "first": done_at[0], "steady": (len(done_at) - 1) / max(1e-9, done_at[-1] - done_at[0])}


def comparable_files(out):
    """Every result file's bytes; of summary.json and summary.csv, what does
    not depend on timing or on where the build ran."""
    found = {}
    for root, _, names in os.walk(out):
        for n in names:
            path = os.path.join(root, n)
            relative = os.path.relpath(path, out)
            with open(path, "rb") as f:
                data = f.read()
            if n == "summary.json":
                record = json.loads(data)
                for timing in ("seconds", "threads"):
                    record.pop(timing, None)
                data = json.dumps(record, sort_keys=True).encode()
            elif relative == "summary.csv":
                rows = [line.split(",") for line in data.decode().splitlines()]
                column = rows[0].index("seconds")
                data = "\n".join(",".join(r[:column] + r[column + 1:]) for r in rows).encode()
            found[relative] = data
    return found


def start_remote_cluster(build, work, workers):
    """A scheduler and `workers` worker processes started as a user starts
    them, on the loopback address; returns (address, processes)."""
    env = environment(build)
    scheduler_file = os.path.join(work, "scheduler.json")
    logs = open(os.path.join(work, "cluster.log"), "w")
    scheduler = subprocess.Popen(["/usr/bin/dask", "scheduler", "--host", "127.0.0.1", "--port", "0",
                                  "--no-dashboard", "--scheduler-file", scheduler_file],
                                 env=env, stdout=logs, stderr=logs)
    for _ in range(300):
        if os.path.exists(scheduler_file):
            break
        time.sleep(0.1)
    worker = subprocess.Popen(["/usr/bin/dask", "worker", "--scheduler-file", scheduler_file, "--host", "127.0.0.1",
                               "--nworkers", str(workers), "--nthreads", "1", "--no-dashboard"],
                              env=env, stdout=logs, stderr=logs)
    with open(scheduler_file) as f:
        address = json.load(f)["address"]
    from dask.distributed import Client
    with Client(address) as client:
        client.wait_for_workers(workers, timeout=120)
    return address, [worker, scheduler]


def stop(processes):
    for p in processes:
        p.terminate()
        try:
            p.wait(timeout=30)
        except subprocess.TimeoutExpired:
            p.kill()
            p.wait()


def median(runs, key):
    return statistics.median(r[key] for r in runs)


def runner_side(runs):
    """The runner's processor time with that of the programs it starts."""
    return statistics.median(r["runner"] + r["children"] for r in runs)


def worker_side(runs):
    """The workers' processor time with that of the server they are forked
    from: it imports their libraries once, which each worker started afresh
    would do itself."""
    return statistics.median(r["workers"] + r["server"] for r in runs)


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--build", required=True, help="the build tree (its python/ folder is used)")
    parser.add_argument("--work", help="a folder for the dataset and the results (default: a temporary one)")
    parser.add_argument("--images", type=int, default=24)
    parser.add_argument("--runs", type=int, default=3)
    parser.add_argument("--workers", default="1,8", help="worker counts of the local cluster")
    parser.add_argument("--no-remote", action="store_true", help="skip the run against a hand-started cluster")
    parser.add_argument("extra", nargs="*", help="further options of the runner (after --)")
    options = parser.parse_args()
    build = os.path.abspath(options.build)
    work = options.work or tempfile.mkdtemp(prefix="quarrow-batch-bench-")
    os.makedirs(work, exist_ok=True)
    images, truths = os.path.join(work, "images"), os.path.join(work, "human")
    if not os.path.isdir(images):
        log("making %d photographs of %d x %d with %d ground truths each" % (options.images, WIDTH, HEIGHT, PEOPLE))
        images, truths = make_dataset(work, options.images)
    count = len(os.listdir(images))
    extra = RECOMMENDED + options.extra
    counts = [int(c) for c in options.workers.split(",")]

    results = {}
    for workers in counts:
        runs = []
        for number in range(options.runs):
            runs.append(run_batch(build, images, truths, os.path.join(work, "out-%d" % workers), extra, workers))
            log("%d workers, run %d: %.2f s" % (workers, number + 1, runs[-1]["wall"]))
        results[workers] = runs

    print("%d images of %d x %d, %d ground truths each, options %s; %d processors usable, load %.1f before"
          % (count, WIDTH, HEIGHT, PEOPLE, " ".join(extra), len(os.sched_getaffinity(0)), os.getloadavg()[0]))
    print("| workers | wall s | images/s | first image s | images/s after it | runner CPU s | its programs' CPU s "
          "| workers' CPU s | fork server CPU s | runner side / worker side | worker peak MB |")
    print("|---|---|---|---|---|---|---|---|---|---|---|")
    for workers, runs in results.items():
        wall = median(runs, "wall")
        print("| %d | %.2f (%.2f-%.2f) | %.2f | %.2f | %.2f | %.2f | %.2f | %.2f | %.2f | %.1f %% | %.0f |" % (
            workers, wall, min(r["wall"] for r in runs), max(r["wall"] for r in runs), count / wall,
            median(runs, "first"), median(runs, "steady"),
            median(runs, "runner"), median(runs, "children"), median(runs, "workers"), median(runs, "server"),
            100 * runner_side(runs) / max(1e-9, worker_side(runs)),
            max(r["peak"] for r in runs) / 1e6))

    failed = []
    if 1 in results and 8 in results:
        speed_up = median(results[1], "wall") / median(results[8], "wall")
        print("8 workers against 1: %.2f x the images per second (target at least %.0f x); after the first image "
              "%.2f x" % (speed_up, TARGET_SPEED_UP, median(results[8], "steady") / median(results[1], "steady")))
        if len(os.sched_getaffinity(0)) >= 8 and speed_up < TARGET_SPEED_UP:
            failed.append("speed-up")
    for workers, runs in results.items():
        if runner_side(runs) > TARGET_RUNNER_SHARE * worker_side(runs):
            failed.append("runner share at %d workers" % workers)
        if max(r["peak"] for r in runs) > TARGET_WORKER_PEAK:
            failed.append("worker peak at %d workers" % workers)

    if not options.no_remote:
        workers = max(counts)
        address, processes = start_remote_cluster(build, work, workers)
        try:
            root = processes[0].pid
            baseline = {}
            parents = parents_of_processes()
            for pid in descendants(root, parents):
                if is_worker(pid, parents) and process_times(pid):
                    baseline[pid] = process_times(pid)
            remote = run_batch(build, images, truths, os.path.join(work, "out-remote"), extra,
                               scheduler=address, watch_root=root, baseline=baseline)
        finally:
            stop(processes)
        same = comparable_files(os.path.join(work, "out-remote")) == comparable_files(
            os.path.join(work, "out-%d" % workers))
        print("against a scheduler and %d workers started by hand: %.2f s, runner CPU %.2f s, its programs' %.2f s, "
              "workers' %.2f s; results %s the local run's" % (
                  workers, remote["wall"], remote["runner"], remote["children"], remote["workers"],
                  "byte-identical to" if same else "DIFFERENT from"))
        if not same:
            failed.append("remote results")
    print("targets: %s" % ("all met" if not failed else "missed: " + ", ".join(failed)))
    if not options.work:
        shutil.rmtree(work, ignore_errors=True)
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
