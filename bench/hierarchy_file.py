"""The hierarchy file's size and cost, and what the Python pyramid holds.

Usage: hierarchy_file.py --build DIR --work DIR [--runs N] [--large IMAGE] [--no-python]

For samples/coffee_481x321.ppm and a large image (IMAGE, else a 2000 x 2000
bilinear enlargement of the sample, made as make_images.py makes its
images), with the default settings and with the README's recommended ones:

- bytes: the hierarchy file's against those of every level's image and
  segment-index file and the list (all levels' files are as large as level
  1's, so one run writes level 1's and the hierarchy file, and the rest is
  counted), with the levels and the regions of all levels (from the
  progress lines);
- time: `--outputs=tree` against `--levels=top --outputs=bsi` (the build
  with the least it can write), run in turn N times each in fresh folders;
  the median wall seconds of each, and the median of the pairwise ratios.

Then, in a fresh interpreter each (unless --no-python), quarrow.pyramid on a
512 x 512 enlargement with the recommended settings, and on the sample with
merge_fraction=0.1 alone: the peak resident memory of the process, and what
the pyramid holds once built (the resident memory it adds, and numpy's and
Python's allocations by tracemalloc) before and after `labels` is used.

Targets: the hierarchy file at most 5 % of the level files' bytes on the
large image; a run with --outputs=tree at most 1.15 times one with
--levels=top --outputs=bsi; the 512 x 512 pyramid holding at most 60 MB
until its labels are used. Progress goes to standard error, the tables to
standard output.
"""

import argparse
import os
import re
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)
SAMPLE = os.path.join(ROOT, "samples", "coffee_481x321.ppm")
RECOMMENDED = ["--sigma=0.8", "--min-size=100", "--merge-fraction=0.1"]
TARGET_SIZE_SHARE = 0.05
TARGET_TIME_RATIO = 1.15
TARGET_HELD_MB = 60.0


def log(text):
    print(text, file=sys.stderr, flush=True)


def enlarged(size, work):
    """The sample enlarged to size x size, as make_images.py enlarges it."""
    sys.path.insert(0, HERE)
    from make_images import resize_bilinear
    from pnm import read_pnm, write_pnm
    path = os.path.join(work, "coffee_%dx%d.ppm" % (size, size))
    if not os.path.exists(path):
        write_pnm(path, resize_bilinear(read_pnm(SAMPLE), size, size))
    return path


def run(binary, image, options, work):
    """One run in a fresh folder: (wall seconds, stdout, the folder's file sizes by name)."""
    folder = tempfile.mkdtemp(prefix="run-", dir=work)
    try:
        start = time.perf_counter()
        result = subprocess.run([binary] + options + [image, "out_%03d.ppm"], cwd=folder, capture_output=True,
                                text=True)
        seconds = time.perf_counter() - start
        if result.returncode != 0:
            raise RuntimeError("%s exited with %d: %s" % (binary, result.returncode, result.stderr[-2000:]))
        sizes = {name: os.path.getsize(os.path.join(folder, name)) for name in os.listdir(folder)}
        return seconds, result.stdout, sizes
    finally:
        shutil.rmtree(folder, ignore_errors=True)


def measure_file(binary, image, settings, runs, work):
    # Every level's image and segment-index file have the bytes of level 1's
    # (a PPM of the image's size, a .bsi of its pixels), so level 1 alone is
    # written and the rest counted: a large image's level files can take
    # tens of gigabytes.
    _, stdout, sizes = run(binary, image, settings + ["--levels=1", "--outputs=images,bsi,tree"], work)
    faces = [int(m) for m in re.findall(r"Faces left (\d+)", stdout)]
    tree = sizes["out_000.ppm.qtree"]
    names = ["out_%03d.ppm.bsi" % level for level in range(1, len(faces) + 1)]
    levels_bytes = len(faces) * (sizes["out_001.ppm"] + sizes["out_001.ppm.bsi"]) + sum(len(n) + 1 for n in names)
    tree_times, top_times, ratios = [], [], []
    for i in range(runs):
        a, _, _ = run(binary, image, ["--quiet", "--outputs=tree"] + settings, work)
        b, _, _ = run(binary, image, ["--quiet", "--levels=top", "--outputs=bsi"] + settings, work)
        log("  run %d/%d: tree %.3f s, top bsi %.3f s" % (i + 1, runs, a, b))
        tree_times.append(a)
        top_times.append(b)
        ratios.append(a / b)
    return {"levels": len(faces), "regions": sum(f - 1 for f in faces), "tree": tree, "files": levels_bytes,
            "tree_s": statistics.median(tree_times), "top_s": statistics.median(top_times),
            "ratio": statistics.median(ratios)}


PYTHON_PROBE = r"""
import json, os, resource, sys, tracemalloc
sys.path.insert(0, sys.argv[1])
import quarrow
from pnm import read_pnm

def resident():
    with open("/proc/self/status") as f:
        for line in f:
            if line.startswith("VmRSS:"):
                return int(line.split()[1]) * 1024
image = read_pnm(sys.argv[2])
keywords = json.loads(sys.argv[3])
tracemalloc.start()
before = resident()
p = quarrow.pyramid(image, **keywords)
held = resident() - before
traced = tracemalloc.get_traced_memory()[0]
peak = resource.getrusage(resource.RUSAGE_SELF).ru_maxrss * 1024
labels = p.labels
held_labels = resident() - before
tree = len(p.to_bytes()) if hasattr(p, "to_bytes") else 0  # a build of before the hierarchy file
print(json.dumps({"levels": p.level_count, "tree": tree, "held": held, "traced": traced,
                  "peak": peak, "held_labels": held_labels, "labels": labels.nbytes}))
"""


def measure_python(build, image, keywords):
    env = dict(os.environ, PYTHONPATH=os.path.join(build, "python"))
    import json
    result = subprocess.run(["/usr/bin/python3", "-B", "-c", PYTHON_PROBE, HERE, image, json.dumps(keywords)],
                            capture_output=True, text=True, env=env)
    if result.returncode != 0:
        raise RuntimeError("the Python probe failed: %s" % result.stderr[-2000:])
    return json.loads(result.stdout)


def table(header, rows):
    widths = [max(len(h), *(len(r[i]) for r in rows)) for i, h in enumerate(header)]
    lines = ["  ".join(h.rjust(w) for h, w in zip(header, widths))]
    lines += ["  ".join(c.rjust(w) for c, w in zip(r, widths)) for r in rows]
    return "\n".join(lines)


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--build", required=True, help="the build tree (quarrow, python/)")
    parser.add_argument("--work", required=True)
    parser.add_argument("--runs", type=int, default=5)
    parser.add_argument("--large", help="the large image (default: the sample enlarged to 2000 x 2000)")
    parser.add_argument("--no-python", action="store_true")
    parser.add_argument("--python-only", action="store_true", help="only the Python figures (for any build)")
    args = parser.parse_args()
    os.makedirs(args.work, exist_ok=True)
    binary = os.path.join(os.path.abspath(args.build), "quarrow")
    large = args.large or enlarged(2000, args.work)

    rows = []
    for image in (() if args.python_only else (SAMPLE, large)):
        for name, settings in (("default", []), ("recommended", RECOMMENDED)):
            log("%s, %s settings" % (os.path.basename(image), name))
            r = measure_file(binary, image, settings, args.runs, args.work)
            share = r["tree"] / r["files"]
            rows.append((os.path.basename(image), name, "%d" % r["levels"], "%d" % r["regions"],
                         "%.1f" % (r["files"] / 1e6), "%.2f" % (r["tree"] / 1e6), "%.2f %%" % (100 * share),
                         "%.2f" % (r["regions"] and 8.0 * r["tree"] / r["regions"]), "%.3f" % r["top_s"],
                         "%.3f" % r["tree_s"], "%.3f" % r["ratio"]))
    if rows:
        print("The hierarchy file against the level files (medians of %d runs each way)" % args.runs)
        print(table(("image", "settings", "levels", "regions", "files MB", "tree MB", "tree/files", "bits/region",
                     "top bsi s", "tree s", "tree/top"), rows))
        print("targets on the large image: tree/files <= %.0f %%, tree/top <= %.2f"
              % (100 * TARGET_SIZE_SHARE, TARGET_TIME_RATIO))

    if args.no_python:
        return
    rows = []
    for label, image, keywords in (
            ("512x512 recommended", enlarged(512, args.work), {"sigma": 0.8, "min_size": 100, "merge_fraction": 0.1}),
            ("481x321 merge_fraction=0.1", SAMPLE, {"merge_fraction": 0.1})):
        log("python: %s" % label)
        r = measure_python(os.path.abspath(args.build), image, keywords)
        rows.append((label, "%d" % r["levels"], "%.1f" % (r["tree"] / 1e6), "%.1f" % (r["held"] / 1e6),
                     "%.1f" % (r["traced"] / 1e6), "%.1f" % (r["peak"] / 1e6), "%.1f" % (r["held_labels"] / 1e6),
                     "%.1f" % (r["labels"] / 1e6)))
    print()
    print("quarrow.pyramid: what a built pyramid holds (MB)")
    print(table(("build", "levels", "tree", "held", "traced", "peak RSS", "held with labels", "labels"), rows))
    print("target: the 512 x 512 build holds at most %.0f MB until its labels are used" % TARGET_HELD_MB)


if __name__ == "__main__":
    main()
