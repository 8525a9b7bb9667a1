"""Times Quarrow and its two peers on the benchmark images and prints the table.

Usage: measure.py --quarrow BINARY --work DIR [--runs N] [--k K] [--photo PHOTO] IMAGE...
Images are given smallest first. For each image, Quarrow runs as a whole
process (`quarrow IMAGE out_%03d.ppm [K]` in an empty folder, every level
image, segment-index file and the list written), twice over: with
QUARROW_THREADS=1 and with the default thread count (the variable unset).
Each is reported as wall time from start to exit, median of N runs, and the
peak resident set size that the kernel accounts to the child (getrusage
through wait4), the largest of all runs.
Each peer's single level is timed by peers.py, the call alone. With --photo
(the 2000 x 2000 photograph of photo_mosaic.py), that image is measured the
same way, and also the building alone (`--levels=top --outputs=bsi`: one
segment-index file), on one thread and at the default count. Progress goes
to standard error, the table to standard output.
"""

import argparse
import glob
import math
import os
import re
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
PEERS = ("opencv", "skimage")
DEFAULT_K = 300

# Targets the table reports on.
TARGET_SMALL_SIZE = (481, 321)
TARGET_RATIO_TO_OPENCV = 2.0
TARGET_RATIO_TO_OPENCV_ONE_THREAD = 3.0
TARGET_PHOTO_RATIO_TO_OPENCV = 5.0
TARGET_PHOTO_BUILD_RATIO_TO_OPENCV = 2.5
TARGET_PIXEL_LEVEL_GROWTH = 1.3
TARGET_BYTES_PER_PIXEL = 200.0
BUILD_ALONE = ["--levels=top", "--outputs=bsi"]


def log(text):
    print(text, file=sys.stderr, flush=True)


def image_size(path):
    """(width, height) from a binary PNM header."""
    with open(path, "rb") as f:
        head = f.read(256)
    fields = re.sub(rb"#[^\n]*\n", b" ", head).split()
    return int(fields[1]), int(fields[2])


def run_quarrow_once(binary, image, k, work, threads, options=()):
    """One run in a fresh folder: (wall seconds, peak RSS bytes, levels).
    threads: the QUARROW_THREADS value, or None for the default. Without
    options, every level's files are written and counted; with BUILD_ALONE,
    only the top level's segment-index file."""
    folder = tempfile.mkdtemp(prefix="run-", dir=work)
    command = [binary] + list(options) + [os.path.abspath(image), "out_%03d.ppm"]
    if k != DEFAULT_K:
        command.append(str(k))
    stdout_path = os.path.join(work, "quarrow-stdout.txt")
    try:
        with open(stdout_path, "wb") as stdout:
            start = time.perf_counter()
            env = dict(os.environ)
            env.pop("QUARROW_THREADS", None)
            if threads is not None:
                env["QUARROW_THREADS"] = str(threads)
            child = subprocess.Popen(command, cwd=folder, stdout=stdout, stderr=subprocess.STDOUT, env=env)
            _, status, usage = os.wait4(child.pid, 0)
            elapsed = time.perf_counter() - start
        child.returncode = os.waitstatus_to_exitcode(status)
        with open(stdout_path, "r", errors="replace") as f:
            output = f.read()
        if child.returncode != 0:
            raise RuntimeError("%s exited with %d:\n%s" % (" ".join(command), child.returncode, output[-2000:]))
        levels = sum(1 for line in output.splitlines() if line.startswith(" Level "))
        written = len(glob.glob(os.path.join(folder, "out_*.ppm.bsi")))
        images = len(glob.glob(os.path.join(folder, "out_*.ppm")))
        expected = (1, 0) if options else (levels, levels)
        if (written, images) != expected:
            raise RuntimeError("%s: %d levels but %d images and %d segment-index files"
                               % (image, levels, images, written))
        return elapsed, usage.ru_maxrss * 1024, levels
    finally:
        shutil.rmtree(folder, ignore_errors=True)


def measure_quarrow(binary, image, k, runs, work, threads, options=()):
    times, peaks, levels = [], [], set()
    label = "default threads" if threads is None else "%d thread%s" % (threads, "" if threads == 1 else "s")
    if options:
        label += ", " + " ".join(options)
    for i in range(runs):
        elapsed, peak, count = run_quarrow_once(binary, image, k, work, threads, options)
        log("  quarrow (%s) run %d/%d: %.3f s, %.1f MB, %d levels"
            % (label, i + 1, runs, elapsed, peak / 1e6, count))
        times.append(elapsed)
        peaks.append(peak)
        levels.add(count)
    if len(levels) != 1:
        raise RuntimeError("%s: level counts differ between runs: %s" % (image, sorted(levels)))
    return statistics.median(times), max(peaks), levels.pop()


def measure_peer(peer, image, k, runs):
    """Median seconds of the peer's call, or None when the peer is not available."""
    env = dict(os.environ)
    # Older OpenBLAS needs these on some processors; they only slow a current numpy down.
    env.pop("OPENBLAS_CORETYPE", None)
    env.pop("OPENBLAS_L2_SIZE", None)
    command = [sys.executable, os.path.join(HERE, "peers.py"), peer, image, str(k), str(runs)]
    result = subprocess.run(command, capture_output=True, text=True, env=env)
    if result.returncode != 0:
        log("  %s: n/a (%s)" % (peer, (result.stderr.strip().splitlines() or ["exit %d" % result.returncode])[-1]))
        return None
    seconds, segments = result.stdout.split()
    log("  %s: %s s, %s segments" % (peer, seconds, segments))
    return float(seconds)


def fmt(value, pattern):
    return "n/a" if value is None else pattern % value


def ratio(a, b):
    return None if a is None or b is None or b == 0 else a / b


def verdict(met):
    return "n/a" if met is None else ("met" if met else "not met")


def print_table(rows, runs, k):
    header = ("size", "pixels", "levels", "q 1 thr s", "quarrow s", "opencv s", "skimage s",
              "q1/opencv", "q/opencv", "q/skimage", "ns/px-level", "peak MB", "B/pixel")
    lines = []
    for r in rows:
        lines.append(("%dx%d" % r["size"], "%d" % r["pixels"], "%d" % r["levels"], "%.3f" % r["quarrow1"],
                      "%.3f" % r["quarrow"], fmt(r["opencv"], "%.3f"), fmt(r["skimage"], "%.3f"),
                      fmt(ratio(r["quarrow1"], r["opencv"]), "%.1f"), fmt(ratio(r["quarrow"], r["opencv"]), "%.1f"),
                      fmt(ratio(r["quarrow"], r["skimage"]), "%.1f"), "%.1f" % (1e9 * per_pixel_level(r)),
                      "%.1f" % (r["peak"] / 1e6), "%.0f" % (r["peak"] / r["pixels"])))
    widths = [max(len(h), *(len(line[i]) for line in lines)) for i, h in enumerate(header)]
    out = []
    out.append("K %d, median of %d runs; quarrow: whole process with all files, at QUARROW_THREADS=1 (q 1 thr) and "
               "at the default thread count; peers: one level, the call alone; ns/px-level at the default count; "
               "peak: the larger of the two" % (k, runs))
    out.append("  ".join(h.rjust(w) for h, w in zip(header, widths)))
    for line in lines:
        out.append("  ".join(c.rjust(w) for c, w in zip(line, widths)))

    # Growth is measured over the enlargements of one sample, whose content is alike at every size.
    sized = [r for r in rows if not r.get("photo")]
    first, last = sized[0], sized[-1]
    if len(sized) > 1:
        n1, n2 = first["pixels"], last["pixels"]
        time_ratio = last["quarrow"] / first["quarrow"]
        memory_ratio = last["peak"] / first["peak"]
        growth = per_pixel_level(last) / per_pixel_level(first)
        time_exponent = math.log(time_ratio) / math.log(n2 / n1)
        memory_exponent = math.log(memory_ratio) / math.log(n2 / n1)
        out.append("growth from %d to %d pixels (x%.2f): time x%.2f (exponent %.2f), time per pixel-level x%.2f, "
                   "peak memory x%.2f (exponent %.2f)"
                   % (n1, n2, n2 / n1, time_ratio, time_exponent, growth, memory_ratio, memory_exponent))
        growth_met = growth <= TARGET_PIXEL_LEVEL_GROWTH
    else:
        out.append("growth: needs at least two sizes")
        growth_met = None

    def against_opencv(row, key, target):
        value = ratio(row[key], row["opencv"]) if row else None
        met = None if value is None else value <= target
        return verdict(met) + ("" if value is None else " (%.1f x)" % value)

    small = next((r for r in rows if r["size"] == TARGET_SMALL_SIZE), None)
    out.append("target: whole pyramid on %dx%d within %.1f x OpenCV's single level at the default thread count: %s"
               % (TARGET_SMALL_SIZE + (TARGET_RATIO_TO_OPENCV, against_opencv(small, "quarrow", TARGET_RATIO_TO_OPENCV))))
    out.append("target: the same within %.1f x at one thread: %s"
               % (TARGET_RATIO_TO_OPENCV_ONE_THREAD,
                  against_opencv(small, "quarrow1", TARGET_RATIO_TO_OPENCV_ONE_THREAD)))
    out.append("target: time per pixel-level growing at most %.1f x from %dx%d to %dx%d: %s"
               % ((TARGET_PIXEL_LEVEL_GROWTH,) + first["size"] + last["size"] + (verdict(growth_met),)))
    photo = next((r for r in rows if r.get("photo")), None)
    if photo:
        out.append("photograph %dx%d: building alone (%s) %.3f s at one thread, %.3f s at the default count, "
                   "peak %.1f MB" % (photo["size"] + (" ".join(BUILD_ALONE), photo["build1"], photo["build"],
                                                      photo["build_peak"] / 1e6)))
        out.append("target: the photograph's whole run within %.1f x OpenCV's single level at the default thread "
                   "count: %s" % (TARGET_PHOTO_RATIO_TO_OPENCV,
                                  against_opencv(photo, "quarrow", TARGET_PHOTO_RATIO_TO_OPENCV)))
        out.append("target: its building alone within %.1f x: %s"
                   % (TARGET_PHOTO_BUILD_RATIO_TO_OPENCV,
                      against_opencv(photo, "build", TARGET_PHOTO_BUILD_RATIO_TO_OPENCV)))
    # Peak memory is a default run's, whole, on every image.
    worst = max(rows, key=lambda r: r["peak"] / r["pixels"])
    worst_bpp = worst["peak"] / worst["pixels"]
    out.append("target: peak memory at most %.0f bytes per pixel: %s (largest %.0f B/pixel, at %dx%d)"
               % ((TARGET_BYTES_PER_PIXEL, verdict(worst_bpp <= TARGET_BYTES_PER_PIXEL), worst_bpp) + worst["size"]))
    return "\n".join(out)


def per_pixel_level(row):
    """Seconds per pixel and level at the default thread count."""
    return row["quarrow"] / (row["pixels"] * max(1, row["levels"]))


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--quarrow", required=True)
    parser.add_argument("--work", required=True, help="folder for the runs' output folders")
    parser.add_argument("--runs", type=int, default=5)
    parser.add_argument("--k", type=int, default=DEFAULT_K)
    parser.add_argument("--photo", help="the 2000 x 2000 photograph, measured last, with the building alone too")
    parser.add_argument("images", nargs="+")
    args = parser.parse_args()
    if args.runs < 1:
        parser.error("--runs must be at least 1")
    os.makedirs(args.work, exist_ok=True)
    binary = os.path.abspath(args.quarrow)

    rows = []
    for image in args.images + ([args.photo] if args.photo else []):
        width, height = image_size(image)
        log("%s (%dx%d):" % (image, width, height))
        seconds1, peak1, levels1 = measure_quarrow(binary, image, args.k, args.runs, args.work, 1)
        seconds, peak, levels = measure_quarrow(binary, image, args.k, args.runs, args.work, None)
        if levels1 != levels:
            raise RuntimeError("%s: %d levels at one thread but %d at the default count" % (image, levels1, levels))
        row = {"size": (width, height), "pixels": width * height, "levels": levels, "quarrow1": seconds1,
               "quarrow": seconds, "peak": max(peak, peak1)}
        if image == args.photo:
            row["photo"] = True
            row["build1"], peak1, _ = measure_quarrow(binary, image, args.k, args.runs, args.work, 1, BUILD_ALONE)
            row["build"], peak, _ = measure_quarrow(binary, image, args.k, args.runs, args.work, None, BUILD_ALONE)
            row["build_peak"] = max(peak, peak1)
        for peer in PEERS:
            row[peer] = measure_peer(peer, image, args.k, args.runs)
        rows.append(row)
    print(print_table(rows, args.runs, args.k))


if __name__ == "__main__":
    main()
