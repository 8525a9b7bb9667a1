"""Segment a whole dataset on dask.distributed.

    python3 -m quarrow.batch IMAGES... --out DIR [--gt-dir DIR] [--scheduler ADDRESS]
                             [--workers N] [--k K] [--reduction R] [--steps S]
                             [--sigma S] [--min-size N] [--merge-fraction Q]
                             [--retry-failed]

Every image (a folder stands for the images in it) is decoded here and built
by quarrow.pyramid on a worker: on a local cluster of worker processes, or on
the cluster whose scheduler is at ADDRESS. The results come back here and are
written under DIR, so that the workers need the package but no shared files.

Per image, DIR/NAME/ (NAME the image's name without extension) holds the
``.bsi`` file of every level and the ``.sil`` list, named as the command line
names them for the pattern NAME_%02d.EXT, and summary.json; with --gt-dir
also evaluation.csv and evaluation.txt, quarrow-eval's tables of the levels
against the image's ground truths. A result is written into a temporary
folder that is renamed when it is whole, so an interrupted run leaves no
partial result; a run skips the images whose results are complete for the
same image file and arguments. An image that cannot be read or segmented is
recorded in DIR/NAME.failed.json with its reason, and the others go on; a
later run leaves it alone unless --retry-failed is given or the image
changed. At the end DIR/summary.csv lists every image, and with --gt-dir
DIR/evaluation.txt and DIR/evaluation.csv hold quarrow-eval's summary of
the dataset.

Exit status: 0 when every image has its result, 1 when one failed, 2 for a
usage error.
"""

import argparse
import csv
import io
import json
import os
import shutil
import subprocess
import sys
import tempfile
import time
import warnings

import numpy as np

import quarrow
from quarrow import bsi

IMAGE_EXTENSIONS = (".pgm", ".ppm", ".pnm", ".png", ".jpg", ".jpeg")
TRUTH_EXTENSIONS = (".seg", ".bsi")
SUMMARY = "summary.json"
FAILED = ".failed.json"
PARTIAL = ".partial-"


class UsageError(Exception):
    pass


# ---------------------------------------------------------------- the work

def segment(image, parameters):
    """The worker's part: the face numbers of every level above the base and
    the time the build took (in seconds)."""
    start = time.perf_counter()
    with warnings.catch_warnings():  # the runner told them once
        warnings.simplefilter("ignore")
        p = quarrow.pyramid(image, **parameters)
    seconds = time.perf_counter() - start
    return {"levels": np.stack([p.raw_labels(level) for level in range(1, p.level_count)]),
            "region_counts": p.region_counts[1:].tolist(), "seconds": seconds}


# ---------------------------------------------------------------- the images

class Image:
    """One image of the dataset and the places of its results."""

    def __init__(self, path, out):
        self.path = path
        base = os.path.basename(path)
        self.name, self.extension = os.path.splitext(base)
        self.result = os.path.join(out, self.name)
        self.failure = os.path.join(out, self.name + FAILED)
        self.truths = []

    def pattern(self):
        return self.name + "_%02d" + self.extension

    def source(self):
        status = os.stat(self.path)
        return {"size": status.st_size, "mtime_ns": status.st_mtime_ns}


def list_images(arguments):
    paths = []
    for argument in arguments:
        if os.path.isdir(argument):
            names = sorted(n for n in os.listdir(argument) if n.lower().endswith(IMAGE_EXTENSIONS))
            paths.extend(os.path.join(argument, n) for n in names)
        else:
            paths.append(argument)
    return paths


def find_truths(images, gt_dir):
    """Per image, the files NAME.seg or NAME.bsi anywhere below gt_dir (one
    folder per person, as datasets keep them), and every .seg or .bsi file
    in gt_dir/NAME/."""
    wanted = {image.name: image for image in images}
    for folder, _, names in sorted(os.walk(gt_dir)):
        own = wanted.get(os.path.basename(folder)) if os.path.dirname(folder) == gt_dir.rstrip("/") else None
        for n in sorted(names):
            stem, extension = os.path.splitext(n)
            if extension.lower() not in TRUTH_EXTENSIONS:
                continue
            path = os.path.join(folder, n)
            if own is not None:
                own.truths.append(path)
            elif stem in wanted:
                wanted[stem].truths.append(path)


def read_json(path):
    try:
        with open(path) as f:
            return json.load(f)
    except (OSError, ValueError):
        return None


def write_atomically(path, text):
    folder = os.path.dirname(path) or "."
    handle, temporary = tempfile.mkstemp(dir=folder, prefix="." + os.path.basename(path) + PARTIAL)
    try:
        with os.fdopen(handle, "w", newline="") as f:
            f.write(text)
        os.replace(temporary, path)
    except BaseException:
        if os.path.exists(temporary):
            os.unlink(temporary)
        raise


def matches(record, image, parameters):
    """Whether a record on disk is of this image file, these arguments and
    these ground truths."""
    try:
        return (record is not None and record.get("parameters") == parameters
                and record.get("source") == image.source() and record.get("ground_truths") == image.truths)
    except OSError:
        return False


# ---------------------------------------------------------------- results

def write_result(image, result, parameters, evaluator):
    """Writes the image's files into a temporary folder and renames it to the
    result's place; the evaluation, when there are ground truths, first."""
    out = os.path.dirname(image.result)
    temporary = tempfile.mkdtemp(dir=out, prefix="." + image.name + PARTIAL)
    try:
        pattern = image.pattern()
        files = []
        for number, labels in enumerate(result["levels"], start=1):
            files.append(pattern % number + ".bsi")
            bsi.write_bsi(os.path.join(temporary, files[-1]), labels)
        sil = pattern % 0 + ".sil"
        with open(os.path.join(temporary, sil), "w") as f:
            f.write("".join(name + "\n" for name in files))
        levels = result["levels"]
        summary = {
            "image": image.path, "name": image.name, "source": image.source(), "parameters": parameters,
            "ground_truths": image.truths, "width": int(levels.shape[2]), "height": int(levels.shape[1]),
            "levels": len(files), "region_counts": result["region_counts"], "seconds": result["seconds"],
            "list": sil, "files": files,
        }
        if image.truths:
            evaluator.evaluate(temporary, sil, image.truths)
        with open(os.path.join(temporary, SUMMARY), "w") as f:
            json.dump(summary, f, indent=1)
        if os.path.exists(image.result):
            old = tempfile.mkdtemp(dir=out, prefix="." + image.name + PARTIAL)
            os.rename(image.result, os.path.join(old, "old"))
            os.rename(temporary, image.result)
            shutil.rmtree(old)
        else:
            os.rename(temporary, image.result)
    except BaseException:
        shutil.rmtree(temporary, ignore_errors=True)
        raise
    if os.path.exists(image.failure):
        os.unlink(image.failure)


def record_failure(image, reason, parameters):
    try:
        source = image.source()
    except OSError:
        source = None
    write_atomically(image.failure, json.dumps({
        "image": image.path, "name": image.name, "source": source, "parameters": parameters,
        "ground_truths": image.truths, "reason": reason}, indent=1) + "\n")


class Evaluator:
    """Runs quarrow-eval: the standard protocol's tables of one image, and the
    summary of the dataset from those tables."""

    def __init__(self, program):
        self.program = program

    def run(self, arguments, cwd=None):
        done = subprocess.run([self.program] + arguments, cwd=cwd, stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        if done.returncode != 0:
            message = done.stderr.decode("utf-8", "replace").strip() or "status %d" % done.returncode
            raise RuntimeError(message)
        return done.stdout.decode("utf-8", "surrogateescape")

    def evaluate(self, folder, sil, truths):
        truths = [os.path.abspath(t) for t in truths]
        for name, extra in (("evaluation.csv", ["--csv"]), ("evaluation.txt", [])):
            table = self.run(["--protocol", "standard"] + extra + [sil, "--gt"] + truths, cwd=folder)
            with open(os.path.join(folder, name), "w") as f:
                f.write(table)

    def summarise(self, out, tables):
        text = self.run(["summary"] + tables)
        table = self.run(["summary", "--csv"] + tables)
        write_atomically(os.path.join(out, "evaluation.txt"), text)
        write_atomically(os.path.join(out, "evaluation.csv"), table)


def find_evaluator(given):
    """quarrow-eval: the one given, the one of the build tree or the install
    prefix that this package belongs to, else the one on PATH."""
    if given:
        return given
    here = os.path.dirname(os.path.abspath(__file__))
    for beside in (os.path.join(here, "..", "..", "quarrow-eval"),  # <build>/python/quarrow
                   os.path.join(here, "..", "..", "..", "..", "bin", "quarrow-eval")):  # <prefix>/lib/python3.X/*/quarrow
        beside = os.path.normpath(beside)
        if os.path.isfile(beside) and os.access(beside, os.X_OK):
            return beside
    found = shutil.which("quarrow-eval")
    if not found:
        raise UsageError("quarrow-eval not found: give it with --eval-program")
    return found


def write_dataset_summary(images, out, evaluator):
    """DIR/summary.csv over every image; the evaluation summary of the images
    that have tables."""
    rows = io.StringIO()
    writer = csv.writer(rows, lineterminator="\n")
    writer.writerow(["image", "status", "levels", "region_counts", "seconds", "reason"])
    tables = []
    for image in images:
        summary = read_json(os.path.join(image.result, SUMMARY))
        failure = read_json(image.failure)
        if failure is not None:
            writer.writerow([image.path, "failed", "", "", "", failure.get("reason", "")])
        elif summary is not None:
            counts = summary["region_counts"]
            writer.writerow([image.path, "done", summary["levels"], " ".join(str(c) for c in counts),
                             "%.3f" % summary["seconds"], ""])
            table = os.path.join(image.result, "evaluation.csv")
            if summary.get("ground_truths") and os.path.exists(table):
                tables.append(table)
        else:
            writer.writerow([image.path, "not done", "", "", "", ""])
    write_atomically(os.path.join(out, "summary.csv"), rows.getvalue())
    if evaluator is not None and tables:
        evaluator.summarise(out, tables)


# ---------------------------------------------------------------- progress

class Progress:
    """One line on standard error: images done and failed, the time left.
    Redrawn in place on a terminal, one line per change otherwise."""

    def __init__(self, total, stream=sys.stderr):
        self.total = total
        self.done = 0
        self.failed = 0
        self.start = time.monotonic()
        self.stream = stream
        self.live = stream.isatty()

    def count(self, failed):
        self.done += 1
        self.failed += failed
        self.show()

    def show(self):
        width = 30
        filled = width * self.done // self.total if self.total else width
        elapsed = time.monotonic() - self.start
        left = elapsed / self.done * (self.total - self.done) if self.done else None
        line = "[%s%s] %d/%d images, %d failed, %s left" % (
            "#" * filled, "." * (width - filled), self.done, self.total, self.failed,
            "?" if left is None else "%d:%02d:%02d" % (left // 3600, left // 60 % 60, left % 60))
        if self.live:
            self.stream.write("\r" + line + ("\n" if self.done == self.total else ""))
        else:
            self.stream.write(line + "\n")
        self.stream.flush()


# ---------------------------------------------------------------- the run

def _pixel_count(text):
    """A --min-size value: whole pixels as an int, a share ("0.1%") as it stands for the build to read."""
    return text if text.endswith("%") else int(text)


def parse_arguments(argv):
    parser = argparse.ArgumentParser(prog="python3 -m quarrow.batch",
                                     description="Segment a dataset with quarrow on dask.distributed.")
    parser.add_argument("images", nargs="+", metavar="IMAGES", help="image files, or folders of them")
    parser.add_argument("--out", required=True, metavar="DIR", help="the folder of the results")
    parser.add_argument("--gt-dir", metavar="DIR", help="ground truths: NAME.seg or NAME.bsi below DIR, "
                        "or the .seg and .bsi files of DIR/NAME/")
    parser.add_argument("--scheduler", metavar="ADDRESS", help="the scheduler of a running cluster "
                        "(default: a local cluster of worker processes)")
    parser.add_argument("--workers", type=int, default=None, metavar="N",
                        help="worker processes of the local cluster (default: the processors, at most 8)")
    parser.add_argument("--k", type=int, default=300, help="the contrast allowance K (default 300)")
    parser.add_argument("--reduction", choices=quarrow.REDUCTIONS, default="mis")
    parser.add_argument("--steps", default="bc", help='the step commands (default "bc")')
    parser.add_argument("--sigma", type=float, default=0.0, help="Gaussian smoothing first (default 0)")
    parser.add_argument("--min-size", type=_pixel_count, default=0,
                        help="the minimum region size in pixels, or a share of the image such as 0.1%% (default 0)")
    parser.add_argument("--merge-fraction", type=float, default=1.0, metavar="Q",
                        help="the lightest fraction of the candidate edges a step keeps (default 1: all)")
    parser.add_argument("--retry-failed", action="store_true", help="try the images that failed before again")
    parser.add_argument("--eval-program", metavar="PATH", help="quarrow-eval (default: the one beside the "
                        "package in a build tree, else on PATH)")
    options = parser.parse_args(argv)
    if options.workers is not None and options.workers < 1:
        parser.error("--workers must be 1 or more")
    return options


def start_client(options):
    from dask.distributed import Client, LocalCluster
    if options.scheduler:
        return Client(options.scheduler), None
    import logging
    workers = options.workers or min(8, os.cpu_count() or 1)
    # Each worker builds one image at a time with its share of the processors.
    os.environ.setdefault("QUARROW_THREADS", str(max(1, (os.cpu_count() or 1) // workers)))
    cluster = LocalCluster(n_workers=workers, threads_per_worker=1, processes=True, dashboard_address=None,
                           silence_logs=logging.ERROR)
    return Client(cluster), cluster


def load(image):
    """The image's pixels, read here with the program's reader."""
    return quarrow.read_image(image.path)


def run(options):
    paths = list_images(options.images)
    if not paths:
        raise UsageError("no images given")
    out = options.out
    os.makedirs(out, exist_ok=True)
    images = [Image(p, out) for p in paths]
    names = {}
    for image in images:
        if image.name in names:
            raise UsageError("%s and %s would share the results %s" % (names[image.name], image.path, image.result))
        names[image.name] = image.path
    evaluator = None
    if options.gt_dir:
        if not os.path.isdir(options.gt_dir):
            raise UsageError("--gt-dir %s is not a folder" % options.gt_dir)
        find_truths(images, options.gt_dir)
        evaluator = Evaluator(find_evaluator(options.eval_program))
    parameters = {"k": options.k, "reduction": options.reduction, "steps": options.steps,
                  "sigma": options.sigma, "min_size": options.min_size}
    # Recorded only when it is used, so that the results of runs without it
    # still count as done for the same arguments.
    if options.merge_fraction != 1.0:
        parameters["merge_fraction"] = options.merge_fraction
    try:  # the arguments are checked once here, not once per image
        with warnings.catch_warnings():
            warnings.simplefilter("ignore")
            quarrow.pyramid(np.zeros((2, 2), np.uint8), **parameters)
    except (TypeError, ValueError) as error:
        raise UsageError(str(error))
    for warning in quarrow._native.step_command_warnings(options.steps):
        print("quarrow.batch: %s" % warning, file=sys.stderr)

    # Partial results of an interrupted run go first.
    for n in os.listdir(out):
        if n.startswith(".") and PARTIAL in n:
            target = os.path.join(out, n)
            shutil.rmtree(target) if os.path.isdir(target) else os.unlink(target)

    to_do = []
    for image in images:
        if matches(read_json(os.path.join(image.result, SUMMARY)), image, parameters):
            continue
        if not options.retry_failed and matches(read_json(image.failure), image, parameters):
            continue
        to_do.append(image)
    done = len(images) - len(to_do)
    print("quarrow.batch: %d images, %d to do, %d done before" % (len(images), len(to_do), done), file=sys.stderr)

    failed = 0
    if to_do:
        failed = segment_all(options, to_do, parameters, evaluator)
    if to_do or not os.path.exists(os.path.join(out, "summary.csv")):
        write_dataset_summary(images, out, evaluator)
    failed_before = sum(1 for image in images if image not in to_do and os.path.exists(image.failure))
    return 1 if failed or failed_before else 0


def segment_all(options, images, parameters, evaluator):
    """Segments the images on the cluster, at most a few per worker waiting
    at a time; returns how many failed."""
    from dask.distributed import as_completed
    client, cluster = start_client(options)
    progress = Progress(len(images))
    try:
        workers = max(1, len(client.scheduler_info().get("workers", {})) or (options.workers or 1))
        pending = list(images)
        running = as_completed()
        owner = {}

        def submit_next():
            while pending:
                image = pending.pop(0)
                try:
                    pixels = load(image)
                except (ValueError, OSError) as error:
                    record_failure(image, str(error), parameters)
                    progress.count(True)
                    continue
                future = client.submit(segment, pixels, parameters, pure=False)
                owner[future.key] = image
                running.add(future)
                return True
            return False

        for _ in range(2 * workers):
            if not submit_next():
                break
        for future in running:
            image = owner.pop(future.key)
            try:
                write_result(image, future.result(), parameters, evaluator)
                progress.count(False)
            except Exception as error:  # the image fails, the others go on
                reason = str(error) or type(error).__name__
                record_failure(image, reason, parameters)
                progress.count(True)
            finally:
                future.release()
            submit_next()
    finally:
        client.close()
        if cluster is not None:
            cluster.close()
    return progress.failed


def main(argv=None):
    try:
        options = parse_arguments(sys.argv[1:] if argv is None else argv)
        return run(options)
    except UsageError as error:
        print("quarrow.batch: %s" % error, file=sys.stderr)
        return 2
    except KeyboardInterrupt:
        print("quarrow.batch: interrupted; complete results are kept", file=sys.stderr)
        return 130


if __name__ == "__main__":
    from quarrow.batch import main as batch_main  # so that workers find the functions by name
    sys.exit(batch_main())
