"""Segment a whole dataset on dask.distributed.

    python3 -m quarrow.batch IMAGES... --out DIR [--gt-dir DIR] [--scheduler ADDRESS]
                             [--workers N] [--retry-failed] [--k K] [--reduction R]
                             [--steps S] [--sigma S] [--min-size N] [--merge-fraction Q] ...

Every image (a folder stands for the images in it) goes with its ground
truths to a worker, which decodes it, builds it with quarrow.pyramid,
evaluates it with quarrow.evaluate and sends the files of its result back:
on a local cluster of worker processes, which read the files themselves, or
on the cluster whose scheduler is at ADDRESS, whose workers get the files'
bytes from here, so that they need the package but no shared files. Every keyword of quarrow.pyramid is an option of the same
name (``min_size`` is ``--min-size``). Each worker process builds with its
share of the processors of its machine: those it may run on, divided among
the worker processes there, the remainder one each to the first of them.

Per image, DIR/NAME/ (NAME the image's name without extension) holds the
hierarchy file NAME_00.EXT.qtree, named as the command line names it for the
pattern NAME_%02d.EXT (NAME taken as it is, ``%`` and all); with --outputs
bsi (or tree,bsi) the ``.bsi`` file of every level and the ``.sil`` list
instead (or as well); and summary.json. With --gt-dir also evaluation.csv
and evaluation.txt, quarrow-eval's tables of the hierarchy file's levels
against the image's ground truths. A result is written into a temporary folder that is renamed
when it is whole, so an interrupted run leaves no partial result; a run
skips the images whose results are complete (every file there, of the size
recorded) for the same image file, ground truths, options and outputs. An
image that cannot be read or segmented is recorded in DIR/NAME.failed.json
with its reason, and the others go on; a later run leaves it alone unless
--retry-failed is given or the image changed. At the end DIR/summary.csv
lists every image, and with --gt-dir DIR/evaluation.txt and
DIR/evaluation.csv hold quarrow-eval's summary of the dataset.

Exit status: 0 when every image has its result, 1 when one failed or a
result could not be written, 2 for a usage error, 130 when interrupted.
"""

import argparse
import csv
import gc
import inspect
import io
import json
import os
import shutil
import signal
import stat
import subprocess
import sys
import tempfile
import time
import warnings

import numpy as np

import quarrow
from quarrow import bsi
from quarrow._files import PARTIAL, create_file, create_unique, write_whole

IMAGE_EXTENSIONS = (".pgm", ".ppm", ".pnm", ".png", ".jpg", ".jpeg")
TRUTH_EXTENSIONS = (".seg", ".bsi")
SUMMARY = "summary.json"
FAILED = ".failed.json"
OUTPUTS = ("bsi", "tree")
LOOPBACK = "127.0.0.1"
INTERRUPTED = "quarrow.batch: interrupted; complete results are kept"

# The options' help, by quarrow.pyramid keyword; a keyword without one
# still becomes an option.
PARAMETER_HELP = {
    "k": "the contrast allowance K (default 300)",
    "reduction": "the kernel-size reduction: %s (default mis)" % ", ".join(quarrow.REDUCTIONS),
    "steps": 'the step commands (default "bc")',
    "sigma": "Gaussian smoothing first (default 0: none)",
    "min_size": "the minimum region size, in pixels or as a share of the image such as 0.1%% (default 0)",
    "merge_fraction": "the lightest fraction of the candidate edges a step keeps (default 1: all)",
    "small_first": "the merge fraction's allowance for small regions, in pixels or as a share such as 0.5%% "
                   "(default 0: by weight)",
    "tie_order": "how equal colour distances are ordered: %s (default index)" % ", ".join(quarrow.TIE_ORDERS),
}


class UsageError(Exception):
    pass


def quoted(name):
    """A file name in a message: in quotes, control characters escaped, so
    that a message stays one line."""
    return "'" + "".join(c if c.isprintable() else repr(c)[1:-1] for c in name) + "'"


# ---------------------------------------------------------------- the work

def processor_share(processors, before, own, total):
    """The processors of `own` of the `total` worker threads of a machine,
    those of the `before` threads listed ahead of them taken: each thread
    gets processors // total, and the first processors % total threads one
    more, so that no processor is left idle and none is shared; at least 1."""
    each, extra = divmod(processors, total)
    return max(1, each * own + max(0, min(before + own, extra) - before))


def thread_share(sharing):
    """The threads this worker process builds with: its share of the
    processors it may use among the worker threads of its machine
    (``sharing``: per host, its workers' names or addresses with their
    threads, in one order), at least 1; QUARROW_THREADS may lower it."""
    from distributed import get_worker
    from distributed.comm import get_address_host
    worker = get_worker()
    own = max(1, worker.state.nthreads)
    workers = sharing.get(get_address_host(worker.address), [])
    before, total = 0, own
    for position, (identity, threads) in enumerate(workers):
        if identity in (worker.name, worker.address):
            before = sum(t for _, t in workers[:position])
            total = sum(t for _, t in workers)
            break
    else:  # a worker the list does not know yet takes a share beside them
        total += sum(t for _, t in workers)
    share = processor_share(quarrow.usable_processors(), before, own, total)
    limit = quarrow._native.read_whole_number(os.environ.get("QUARROW_THREADS", ""), 1, 4096)
    if limit is not None:
        share = min(share, limit)
    return share


def level_name(name, extension, number):
    """The name the command line gives level `number` of an image NAME.EXT
    for the pattern NAME_%02d.EXT, the image's name taken literally."""
    return "%s_%02d%s" % (name, number, extension)


def decode(path, data, read):
    """The file `path` of the runner's machine, whose bytes are `data`, read
    here by `read` (a reader of the package) from a private copy of the same
    name; a reason names `path`."""
    with tempfile.TemporaryDirectory(prefix="quarrow-batch-") as folder:
        local = os.path.join(folder, os.path.basename(path))
        with open(local, "wb") as f:
            f.write(data)
        try:
            return read(local)
        except ValueError as error:
            where = os.path.dirname(path)
            raise ValueError(str(error).replace(folder + os.sep, where + os.sep if where else "")) from None


def segment(task, parameters, sharing):
    """The worker's part: builds and evaluates the image of the task (its
    path and ground truths' paths, with their bytes when the runner sent
    them; else read here) and returns the files of its result by name (those
    of the outputs asked for), with what the summary tells of the build and,
    when it read them, the record of the files it read."""
    if task["image"] is None:
        data, truths, inputs = read_inputs(task["path"], task["truth_paths"])
    else:
        data, truths, inputs = task["image"], task["truths"], None
    pixels = decode(task["path"], data, quarrow.read_image)
    threads = thread_share(sharing)
    quarrow.set_thread_count(threads)
    start = time.perf_counter()
    with warnings.catch_warnings():  # the runner told them once
        warnings.simplefilter("ignore")
        p = quarrow.pyramid(pixels, **parameters)
    seconds = time.perf_counter() - start
    name, extension = os.path.splitext(os.path.basename(task["path"]))
    files = {}
    if "bsi" in task["outputs"]:
        levels = []
        for level in range(1, p.level_count):
            levels.append(level_name(name, extension, level) + ".bsi")
            files[levels[-1]] = bsi.bsi_bytes(p.raw_labels(level))
        run = level_name(name, extension, 0) + ".sil"
        files[run] = "".join(n + "\n" for n in levels).encode("utf-8", "surrogateescape")
    if "tree" in task["outputs"]:  # the run the evaluation reads, when there is one
        run = level_name(name, extension, 0) + ".qtree"
        files[run] = p.to_bytes()
    if truths:
        truths = [decode(path, truth, quarrow.read_segmentation) for path, truth in truths]
        tables = quarrow.evaluate(p, truths, csv="both", name=run)  # one scoring, both texts
        for table, text in zip(("evaluation.csv", "evaluation.txt"), tables):
            files[table] = text.encode("utf-8", "surrogateescape")
    return {"files": files, "list": run, "width": int(pixels.shape[1]), "height": int(pixels.shape[0]),
            "levels": p.level_count - 1, "region_counts": p.region_counts[1:].tolist(), "seconds": seconds,
            "threads": threads, "inputs": inputs}


# ---------------------------------------------------------------- the images

def source_of(status):
    """What tells one version of a file from another: its size and time."""
    return {"size": status.st_size, "mtime_ns": status.st_mtime_ns}


def file_source(path):
    return source_of(os.stat(path))


class Image:
    """One image of the dataset and the places of its results."""

    def __init__(self, path, out):
        self.path = path
        base = os.path.basename(path)
        self.name, self.extension = os.path.splitext(base)
        self.result = os.path.join(out, self.name)
        self.failure = os.path.join(out, self.name + FAILED)
        self.truths = []

    def source(self):
        return file_source(self.path)

    def truth_sources(self):
        return [dict(file_source(t), path=t) for t in self.truths]

    def inputs(self):
        """The record of the files this image's result comes from."""
        return {"source": self.source(), "ground_truths": self.truth_sources()}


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


# ---------------------------------------------------------------- files

def read_json(path):
    try:
        with open(path) as f:
            return json.load(f)
    except (OSError, ValueError):
        return None


def remove(path):
    """Removes a file, a link or a folder with all it holds."""
    if os.path.isdir(path) and not os.path.islink(path):
        shutil.rmtree(path)
    else:
        os.unlink(path)


def write_atomically(path, text):
    write_whole(path, text.encode("utf-8", "surrogateescape"))


def check_out(out):
    """Refuses an output folder that cannot take the results, before any
    work; makes it when it is missing."""
    line = "cannot write the results into %s: " % quoted(out)
    if not out:
        raise UsageError("--out names no folder")
    try:
        os.makedirs(out, exist_ok=True)
    except FileExistsError:
        raise UsageError(line + "it is not a folder")
    except OSError as error:
        raise UsageError(line + (error.strerror or str(error)).lower())
    if not os.path.isdir(out):
        raise UsageError(line + "it is not a folder")
    try:  # the rights alone do not tell (root, read-only file systems)
        os.unlink(create_unique(out, "check", create_file))
    except OSError as error:
        raise UsageError(line + "it is not writable (%s)" % (error.strerror or str(error)).lower())


# ---------------------------------------------------------------- records

def is_count(value):
    return isinstance(value, int) and not isinstance(value, bool) and value >= 0


def is_number(value):
    return isinstance(value, (int, float)) and not isinstance(value, bool)


def read_summary(image):
    """The image's summary when its result checks out: a record of the
    expected shape, with every file it names present at its recorded size;
    None otherwise."""
    record = read_json(os.path.join(image.result, SUMMARY))
    if not isinstance(record, dict):
        return None
    files, counts = record.get("files"), record.get("region_counts")
    if not (isinstance(files, dict) and is_count(record.get("levels")) and isinstance(counts, list)
            and all(is_count(c) for c in counts) and is_number(record.get("seconds"))
            and isinstance(record.get("list"), str) and record["list"] in files):
        return None
    for name, size in files.items():
        if os.path.basename(name) != name or name in ("", ".", "..") or not is_count(size):
            return None
        try:
            status = os.lstat(os.path.join(image.result, name))
        except OSError:
            return None
        if not (stat.S_ISREG(status.st_mode) and status.st_size == size):
            return None
    return record


def read_failure(image):
    record = read_json(image.failure)
    return record if isinstance(record, dict) and isinstance(record.get("reason"), str) else None


def matches(record, image, parameters):
    """Whether a record on disk is of this image file, these ground truths
    and these options."""
    try:
        inputs = image.inputs()
    except OSError:
        return False
    return (record is not None and record.get("parameters") == parameters
            and record.get("source") == inputs["source"] and record.get("ground_truths") == inputs["ground_truths"])


# ---------------------------------------------------------------- results

def write_result(image, inputs, result, parameters, outputs):
    """Writes the image's files into a temporary folder and renames it to the
    result's place; the evaluation, when there are ground truths, first."""
    out = os.path.dirname(image.result)
    temporary = create_unique(out, image.name, os.mkdir)
    try:
        files = list(result["files"])
        for n, data in result["files"].items():
            with open(os.path.join(temporary, n), "wb") as f:
                f.write(data)
        summary = {
            "image": image.path, "name": image.name, "source": inputs["source"], "parameters": parameters,
            "ground_truths": inputs["ground_truths"], "width": result["width"], "height": result["height"],
            "levels": result["levels"], "region_counts": result["region_counts"], "seconds": result["seconds"],
            "threads": result["threads"], "outputs": outputs, "list": result["list"],
            "files": {n: os.path.getsize(os.path.join(temporary, n)) for n in files},
        }
        with open(os.path.join(temporary, SUMMARY), "w") as f:
            json.dump(summary, f, indent=1)
        if os.path.lexists(image.result):
            old = create_unique(out, image.name, os.mkdir)
            os.rename(image.result, os.path.join(old, "old"))
            os.rename(temporary, image.result)
            shutil.rmtree(old)
        else:
            os.rename(temporary, image.result)
    except BaseException:
        shutil.rmtree(temporary, ignore_errors=True)
        raise
    if os.path.lexists(image.failure):
        remove(image.failure)


def record_failure(image, reason, parameters):
    try:
        inputs = image.inputs()
    except OSError:
        inputs = {"source": None, "ground_truths": None}
    write_atomically(image.failure, json.dumps(dict(inputs, image=image.path, name=image.name, parameters=parameters,
                                                    reason=reason), indent=1) + "\n")


class Evaluator:
    """Runs quarrow-eval for the summary of the dataset from the images'
    tables."""

    def __init__(self, program):
        self.program = program

    def run(self, arguments):
        done = subprocess.run([self.program] + arguments, stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        if done.returncode != 0:
            message = done.stderr.decode("utf-8", "replace").strip() or "status %d" % done.returncode
            raise RuntimeError(message)
        return done.stdout

    def summarise(self, out, tables):
        text = self.run(["summary"] + tables).decode("utf-8", "surrogateescape")
        table = self.run(["summary", "--csv"] + tables).decode("utf-8", "surrogateescape")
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
        summary = read_summary(image)
        failure = read_failure(image)
        if failure is not None:
            writer.writerow([image.path, "failed", "", "", "", failure["reason"]])
        elif summary is not None:
            counts = summary["region_counts"]
            writer.writerow([image.path, "done", summary["levels"], " ".join(str(c) for c in counts),
                             "%.3f" % summary["seconds"], ""])
            if "evaluation.csv" in summary["files"]:
                tables.append(os.path.join(image.result, "evaluation.csv"))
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

def pyramid_keywords():
    """quarrow.pyramid's keywords and their defaults."""
    return {name: p.default for name, p in inspect.signature(quarrow.pyramid).parameters.items()
            if p.default is not inspect.Parameter.empty}


def option_value(text, default):
    """An option's text as the keyword's value: text where the default is
    text, else a number where it is one as the programs read their options
    (decimal digits, no sign); quarrow.pyramid judges the rest, and the
    ranges."""
    if isinstance(default, str):
        return text
    try:
        text.encode("utf-8")
    except UnicodeEncodeError:
        return text
    if "\0" in text:
        return text
    value = quarrow._native.read_whole_number(text, 0, 2**63 - 1)
    if value is None:
        value = quarrow._native.read_decimal_number(text, 0.0, sys.float_info.max)
    return text if value is None else value


def parse_arguments(argv):
    whole = quarrow.number_argument("whole", 0, 2**63 - 1)
    parser = argparse.ArgumentParser(prog="python3 -m quarrow.batch",
                                     description="Segment a dataset with quarrow on dask.distributed.")
    parser.add_argument("images", nargs="+", metavar="IMAGES", help="image files, or folders of them")
    parser.add_argument("--out", required=True, metavar="DIR", help="the folder of the results")
    parser.add_argument("--gt-dir", metavar="DIR", help="ground truths: NAME.seg or NAME.bsi below DIR, "
                        "or the .seg and .bsi files of DIR/NAME/")
    parser.add_argument("--scheduler", metavar="ADDRESS", help="the scheduler of a running cluster "
                        "(default: a local cluster of worker processes)")
    parser.add_argument("--workers", type=whole, default=None, metavar="N",
                        help="worker processes of the local cluster (default: the processors, at most 8)")
    parser.add_argument("--outputs", default="tree", metavar="LIST",
                        help="the files of each image's run, separated by commas: tree (the hierarchy file), "
                        "bsi (every level's .bsi file and the list); default tree")
    parser.add_argument("--retry-failed", action="store_true", help="try the images that failed before again")
    parser.add_argument("--eval-program", metavar="PATH", help="quarrow-eval (default: the one beside the "
                        "package in a build tree, else on PATH)")
    group = parser.add_argument_group("options of the build", "quarrow.pyramid's keywords")
    for name, default in pyramid_keywords().items():
        flag = "--" + name.replace("_", "-")
        help = PARAMETER_HELP.get(name, "quarrow.pyramid's %s (default %r)" % (name, default))
        if isinstance(default, bool):
            group.add_argument(flag if not default else "--no-" + flag[2:], dest=name, action="store_const",
                               const=not default, default=None, help=help)
        else:
            group.add_argument(flag, dest=name, default=None, metavar=name.upper(), help=help)
    options = parser.parse_args(argv)
    if options.workers is not None and options.workers < 1:
        parser.error("--workers must be 1 or more")
    return options


def parse_outputs(text):
    """The outputs of --outputs, in one order."""
    items = text.split(",")
    if not set(items) <= set(OUTPUTS) or len(set(items)) != len(items):
        raise UsageError("--outputs takes %s, separated by commas, each once: not %s"
                         % (" and ".join(OUTPUTS), quoted(text)))
    return sorted(items)


def given_parameters(options):
    """The keywords of the build that differ from their defaults. Only
    these are recorded, so that a result stays done when a keyword is
    added to the package."""
    parameters = {}
    for name, default in pyramid_keywords().items():
        text = getattr(options, name)
        if text is None:
            continue
        value = text if isinstance(text, bool) else option_value(text, default)
        if value != default:
            parameters[name] = value
    return parameters


def check_parameters(parameters, steps):
    """Refuses what quarrow.pyramid refuses, once here rather than once per
    image, and tells the step commands' warnings once."""
    try:
        with warnings.catch_warnings():
            warnings.simplefilter("ignore")
            quarrow.pyramid(np.zeros((2, 2), np.uint8), **parameters)
    except (TypeError, ValueError) as error:
        raise UsageError(str(error))
    for warning in quarrow._native.step_command_warnings(steps):
        print("quarrow.batch: %s" % warning, file=sys.stderr)


class DeferredInterrupts:
    """Holds SIGINT back while the cluster starts and stops: a cluster cut
    off half-way cannot be closed. The threads and the worker processes
    started meanwhile keep it blocked, so that an interrupt from the
    terminal reaches this process alone, which closes the cluster. A second
    interrupt while one is held back ends the run at once."""

    def __init__(self):
        self.received = False
        self.previous = None

    def record(self, *_):
        if self.received:
            stop_at_once()
        self.received = True

    def hold(self):
        if self.previous is None:
            # The tracker of multiprocessing unblocks the signals of the
            # thread that first starts it: started here, before.
            from multiprocessing import resource_tracker
            resource_tracker.ensure_running()
            self.previous = signal.signal(signal.SIGINT, self.record)
            signal.pthread_sigmask(signal.SIG_BLOCK, {signal.SIGINT})

    def allow(self):
        signal.pthread_sigmask(signal.SIG_UNBLOCK, {signal.SIGINT})  # one held back is recorded now
        signal.signal(signal.SIGINT, self.previous)
        self.previous = None
        if self.received:
            self.received = False
            raise KeyboardInterrupt


def stop_at_once():
    """Ends this process and the processes it started, now."""
    import psutil  # a dependency of dask.distributed
    for child in psutil.Process().children(recursive=True):
        try:
            child.kill()
        except psutil.Error:
            pass
    print(INTERRUPTED, file=sys.stderr, flush=True)
    os._exit(130)


def local_workers(options):
    """The worker processes of the local cluster."""
    return options.workers or min(8, quarrow.usable_processors())


def start_client(options):
    """A client of the given scheduler, or of a local cluster that listens
    on the loopback address only. The local cluster's workers start in the
    background: the first ones take work while the others start. They are
    forked from a server process that imports what they need while this
    process imports the cluster's libraries, so that none of them pays for
    the imports; they keep the signal mask of the thread that calls this."""
    forked = not options.scheduler and start_fork_server()
    from dask.distributed import Client, LocalCluster
    if options.scheduler:
        return Client(options.scheduler), None
    import logging
    if forked:
        import dask
        dask.config.set({"distributed.worker.multiprocessing-method": "forkserver"})
    cluster = LocalCluster(n_workers=0, threads_per_worker=1, processes=True, host=LOOPBACK,
                           dashboard_address=LOOPBACK + ":0", worker_dashboard_address=LOOPBACK + ":0",
                           scheduler_kwargs={"dashboard": False}, silence_logs=logging.ERROR)
    client = Client(cluster)
    cluster.scale(local_workers(options))
    return client, cluster


def start_fork_server():
    """Starts the process that the local cluster's workers are forked from,
    with the libraries of a worker imported; False where there can be none
    (the workers are then started afresh, each importing them)."""
    import multiprocessing
    if "forkserver" not in multiprocessing.get_all_start_methods():
        return False
    from multiprocessing import forkserver
    forkserver.set_forkserver_preload(["distributed", "quarrow"])
    try:
        forkserver.ensure_running()
    except OSError:  # no folder for its socket, or no process to be had
        return False
    return True


def stop_fork_server():
    """Ends the server the workers were forked from, once they are gone,
    rather than letting it notice this process's end: it has nothing left
    to do, and would hold this process's output open meanwhile."""
    from multiprocessing import forkserver
    server = getattr(forkserver, "_forkserver", None)
    pid = getattr(server, "_forkserver_pid", None)
    if pid is None or not hasattr(server, "_stop"):
        return
    try:
        os.kill(pid, signal.SIGKILL)
        server._stop()  # reaps it and removes its socket
    except OSError:  # gone already
        pass


def close_cluster(client, cluster):
    """Closes the client and the local cluster with its workers, and the
    server they were forked from."""
    if client is not None:
        client.close()
    if cluster is not None:
        import dask
        cluster.close()
        if dask.config.get("distributed.worker.multiprocessing-method") == "forkserver":
            stop_fork_server()


def read_source(path):
    """The bytes of an image file and its size and time, read only when it
    is a regular file (a FIFO would block, a device never end), refused as
    the program refuses it: ValueError with the reason."""
    try:
        return read_regular(path)
    except OSError as error:
        raise ValueError("cannot read %s: %s" % (quoted(path), error.strerror or error)) from None


def read_regular(path):
    status = os.stat(path)
    if not stat.S_ISREG(status.st_mode):
        mode = status.st_mode
        kind = ("a folder" if stat.S_ISDIR(mode) else "a FIFO" if stat.S_ISFIFO(mode)
                else "a character device" if stat.S_ISCHR(mode) else "a block device" if stat.S_ISBLK(mode)
                else "a socket" if stat.S_ISSOCK(mode) else "a special file")
        raise ValueError("cannot read %s: not a regular file but %s" % (quoted(path), kind))
    with open(path, "rb") as f:
        status = os.fstat(f.fileno())
        return f.read(), source_of(status)


def read_inputs(path, truth_paths):
    """The bytes of an image file and its ground truths ((path, bytes)
    each), and the record of them: their sizes and times as they were read."""
    data, source = read_source(path)
    truths, truth_sources = [], []
    for truth_path in truth_paths:
        truth, truth_source = read_source(truth_path)
        truths.append((truth_path, truth))
        truth_sources.append(dict(truth_source, path=truth_path))
    return data, truths, {"source": source, "ground_truths": truth_sources}


def make_task(image, outputs, send):
    """The task of an image for a worker, and, when `send`, with the bytes
    of its files, which a worker that does not share the runner's files
    needs; then also the record of those files."""
    task = {"path": image.path, "truth_paths": image.truths, "outputs": outputs, "image": None, "truths": None}
    if not send:
        return task, None
    task["image"], task["truths"], inputs = read_inputs(image.path, image.truths)
    return task, inputs


def run(options):
    options.outputs = parse_outputs(options.outputs)
    if options.gt_dir is not None and "tree" not in options.outputs:
        raise UsageError("--gt-dir evaluates the hierarchy file, which --outputs %s leaves out: give "
                         "--outputs tree,%s" % (",".join(options.outputs), ",".join(options.outputs)))
    parameters = given_parameters(options)
    check_parameters(parameters, parameters.get("steps", pyramid_keywords()["steps"]))
    paths = list_images(options.images)
    if not paths:
        raise UsageError("no images given")
    out = options.out
    check_out(out)
    images = [Image(p, out) for p in paths]
    names = {}
    for image in images:
        if image.name in names:
            raise UsageError("%s and %s would share the results %s" % (
                quoted(names[image.name]), quoted(image.path), quoted(image.result)))
        names[image.name] = image.path
    evaluator = None
    if options.gt_dir:
        if not os.path.isdir(options.gt_dir):
            raise UsageError("--gt-dir %s is not a folder" % quoted(options.gt_dir))
        find_truths(images, options.gt_dir)
        evaluator = Evaluator(find_evaluator(options.eval_program))

    # Partial results of an interrupted run go first.
    for n in os.listdir(out):
        if n.startswith(".") and PARTIAL in n:
            remove(os.path.join(out, n))

    to_do = []
    for image in images:
        summary = read_summary(image)
        if matches(summary, image, parameters) and summary.get("outputs") == options.outputs:
            continue
        if not options.retry_failed and matches(read_failure(image), image, parameters):
            continue
        to_do.append(image)
    done = len(images) - len(to_do)
    print("quarrow.batch: %d images, %d to do, %d done before" % (len(images), len(to_do), done), file=sys.stderr)

    failed = 0
    if to_do:
        failed = segment_all(options, to_do, parameters)
    if to_do or not os.path.exists(os.path.join(out, "summary.csv")):
        write_dataset_summary(images, out, evaluator)
    failed_before = sum(1 for image in images if image not in to_do and read_failure(image) is not None)
    return 1 if failed or failed_before else 0


class WorkerThreads:
    """The workers of every host of the cluster with their threads, as they
    are now (workers may come and go), asked of the scheduler at most every
    few seconds; of a local cluster, those it is to have: `local` workers
    named 0, 1, ... of one thread each."""

    def __init__(self, client, local=None, every=2.0):
        self.client = client
        self.every = every
        self.when = None
        self.local = local
        self.sharing = {LOOPBACK: [(n, 1) for n in range(local)]} if local else {}

    def __call__(self):
        if self.local:
            return self.sharing
        if self.when is None or time.monotonic() - self.when > self.every:
            sharing = {}
            for address, worker in sorted(self.client.scheduler_info().get("workers", {}).items()):
                sharing.setdefault(worker["host"], []).append((address, worker.get("nthreads", 1)))
            self.sharing, self.when = sharing, time.monotonic()
        return self.sharing

    def count(self):
        """The worker threads of the whole cluster."""
        return sum(t for workers in self().values() for _, t in workers)


def segment_all(options, images, parameters):
    """Segments the images on the cluster; returns how many failed."""
    interrupts = DeferredInterrupts()
    client = cluster = None
    interrupts.hold()
    try:
        client, cluster = start_client(options)
        interrupts.allow()
        failed = segment_on(client, options, images, parameters)
    finally:
        interrupts.hold()
        close_cluster(client, cluster)
        interrupts.allow()
    return failed


def segment_on(client, options, images, parameters):
    """Submits the images, at most a few per worker waiting at a time, and
    writes each result as it comes; returns how many failed."""
    from dask.distributed import as_completed
    progress = Progress(len(images))
    worker_threads = WorkerThreads(client, None if options.scheduler else local_workers(options))
    # The workers of a local cluster read the files themselves; others get
    # their bytes, since they need not see the runner's files.
    send = bool(options.scheduler)
    pending = list(images)
    running = as_completed()
    owner = {}

    def submit_next():
        """Submits the next image that can be read; False when none is left."""
        while pending:
            image = pending.pop(0)
            try:
                task, inputs = make_task(image, options.outputs, send)
            except ValueError as error:
                record_failure(image, str(error), parameters)
                progress.count(True)
                continue
            future = client.submit(segment, task, parameters, worker_threads(), pure=False)
            owner[future.key] = (image, inputs)
            running.add(future)
            return True
        return False

    def keep_busy():
        """A few images waiting per worker thread, so that none is idle."""
        while len(owner) < 2 * max(1, worker_threads.count(), options.workers or 1):
            if not submit_next():
                break

    with warnings.catch_warnings():
        # An image and its ground truths are sent as they are, a few
        # megabytes at most: no reason for the cluster to warn about them.
        warnings.filterwarnings("ignore", message="Large object of size", category=UserWarning)
        keep_busy()
        for future in running:
            image, inputs = owner.pop(future.key)
            try:
                result = future.result()
                write_result(image, inputs or result["inputs"], result, parameters, options.outputs)
                progress.count(False)
            except Exception as error:  # the image fails, the others go on
                reason = str(error) or type(error).__name__
                record_failure(image, reason, parameters)
                progress.count(True)
            finally:
                future.release()
            keep_busy()
    return progress.failed


def main(argv=None):
    """The command line (sys.argv when argv is None); returns the exit status."""
    try:
        options = parse_arguments(sys.argv[1:] if argv is None else argv)
        status = run(options)
        if argv is None:  # the results are whole: an interrupt now would only lose the status
            signal.signal(signal.SIGINT, signal.SIG_IGN)
        return status
    except UsageError as error:
        print("quarrow.batch: %s" % error, file=sys.stderr)
        return 2
    except KeyboardInterrupt:
        print(INTERRUPTED, file=sys.stderr)
        return 130
    except OSError as error:  # a result or summary that cannot be written
        where = " %s" % quoted(error.filename) if error.filename else ""
        print("quarrow.batch: cannot write%s: %s" % (where, error.strerror or error), file=sys.stderr)
        return 1


if __name__ == "__main__":
    from quarrow.batch import main as batch_main  # so that workers find the functions by name
    exit_status = batch_main()
    # Everything is written and closed: the interpreter's last collection
    # of the libraries' objects at its end would only delay the exit.
    gc.freeze()
    sys.exit(exit_status)
