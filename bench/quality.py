"""Scores Quarrow and scikit-image's felzenszwalb on images with known ground truths.

Usage: quality.py --quarrow BIN --eval BIN --images DIR --work DIR [options]
DIR holds img_NN.ppm with its ground truths img_NN_truth*.bsi (one or more)
and images.txt, as scene_images.py and quality_images.py write them.

Every Quarrow setting (K and a set of options) runs once per image, and
quarrow-eval scores each of its levels against the image's ground truths
under the standard protocol (VI in bits, boundaries matched one to one,
counts pooled over the truths). felzenszwalb runs at every scale of the sweep
with sigma 0.8 and min_size 20, each scale a level of its own, scored the
same way. `quarrow-eval summary` then gives the dataset's scores: ODS, one
setting for every image (a level number, a region count or another scale,
--by), and OIS, every image at its own best level.

The table holds, per method, covering, PRI, VI and boundary F at ODS and
OIS, the mean number of levels and the mean region count at the covering's
ODS; rows in decreasing covering ODS. With several --by axes, one table per
axis. The per-image tables stay in --work (tables/<setting>/img_NN.csv).

With --picture, one image is drawn as a PNG: the image, a ground truth, the
level of each --picture-setting whose region count is nearest the truth's
(or --picture-regions), and felzenszwalb at the scale whose count is
nearest the first one's.
"""

import argparse
import concurrent.futures
import csv
import glob
import io
import os
import re
import shutil
import subprocess
import sys

import numpy as np

from pnm import read_pnm

# The package's file readers need numpy only, not its native part.
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "bindings", "python"))
import quarrow  # noqa: E402

PEER_SIGMA = 0.8
PEER_MIN_SIZE = 20
PEER = "felzenszwalb"


def truths_of(images, image):
    return sorted(glob.glob(os.path.join(images, image + "_truth*.bsi")))


def score(eval_bin, segmentations, truths):
    """quarrow-eval's per-level table (standard protocol, CSV) as text."""
    return subprocess.run([eval_bin, "--protocol", "standard", "--csv"] + segmentations + ["--gt"] + truths,
                          check=True, capture_output=True, text=True).stdout


def setting_id(setting):
    """A folder name for a setting: its K and options, unsafe characters replaced."""
    k, options = setting
    return re.sub(r"[^A-Za-z0-9.=,_-]", "_", ("K=%d " % k + options).strip().replace("--", ""))


def setting_name(setting):
    k, options = setting
    return ("K=%d %s" % (k, options)).strip()


def quarrow_levels(args, setting, image, folder, outputs="tree"):
    """Runs Quarrow with the setting; returns the path of the run's
    hierarchy file (outputs "tree") or list ("bsi")."""
    k, options = setting
    os.makedirs(folder, exist_ok=True)
    command = [args.quarrow, "--quiet", "--outputs=" + outputs, "--threads=1"] + options.split()
    command += [os.path.join(args.images, image + ".ppm"), os.path.join(folder, "l_%03d.ppm"), str(k)]
    subprocess.run(command, check=True, stdout=subprocess.DEVNULL)
    return os.path.join(folder, "l_000.ppm." + ("qtree" if outputs == "tree" else "sil"))


def table_path(args, name, image):
    return os.path.join(args.work, "tables", name, image + ".csv")


def write_table(path, text):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path + ".partial", "w") as f:
        f.write(text)
    os.replace(path + ".partial", path)


def fresh(args, path):
    """Whether a table from an earlier run of the sweep can stand: written
    after the programs were built."""
    return os.path.exists(path) and all(os.path.getmtime(path) > os.path.getmtime(b) for b in (args.quarrow, args.eval))


def quarrow_image(args, setting, image):
    path = table_path(args, setting_id(setting), image)
    if fresh(args, path):
        return path
    folder = os.path.join(args.work, "runs", setting_id(setting) + "_" + image)
    text = score(args.eval, [quarrow_levels(args, setting, image, folder)], truths_of(args.images, image))
    shutil.rmtree(folder)
    write_table(path, text)
    return path


def felzenszwalb_labels(pixels, scale):
    from skimage.segmentation import felzenszwalb

    return felzenszwalb(pixels, scale=scale, sigma=PEER_SIGMA, min_size=PEER_MIN_SIZE, channel_axis=-1)


def felzenszwalb_image(args, image):
    path = table_path(args, PEER + "_" + "_".join("%g" % s for s in args.scales), image)
    if fresh(args, path):
        return path
    pixels = read_pnm(os.path.join(args.images, image + ".ppm"))
    folder = os.path.join(args.work, "runs", PEER + "_" + image)
    os.makedirs(folder, exist_ok=True)
    files = []
    for scale in args.scales:
        files.append(os.path.join(folder, "s_%g.bsi" % scale))
        quarrow.write_bsi(files[-1], felzenszwalb_labels(pixels, scale))
    text = score(args.eval, files, truths_of(args.images, image))
    shutil.rmtree(folder)
    write_table(path, text)
    return path


def summarise(args, tables, by):
    """The dataset's ODS and OIS per measure: {measure: (ods, ods_at, ois)}."""
    out = subprocess.run([args.eval, "summary", "--csv", "--by", by] + tables, check=True, capture_output=True,
                         text=True).stdout
    return {row["measure"]: (float(row["ods"]), row["ods_at"], float(row["ois"]))
            for row in csv.DictReader(io.StringIO(out))}


def read_rows(path):
    with open(path) as f:
        return list(csv.DictReader(f))


def regions_at(tables, by, at):
    """The mean region count of the rows that a by-levels or by-regions setting takes."""
    counts = []
    for path in tables:
        rows = read_rows(path)
        if by == "levels":
            counts.append(int(rows[min(int(at), len(rows)) - 1]["regions"]))
        elif by == "regions":
            fitting = [int(r["regions"]) for r in rows if int(r["regions"]) <= int(at)]
            counts.append(fitting[0] if fitting else min(int(r["regions"]) for r in rows))
        else:
            within = [int(r["regions"]) for r in rows if float(r["scale"]) <= float(at)]
            counts.append(within[-1] if within else int(rows[0]["regions"]))
    return float(np.mean(counts))


def draw_picture(args, settings, path):
    """Image and a ground truth, then each Quarrow setting's level whose
    region count is nearest the truth's and felzenszwalb at the scale whose
    count is nearest the first setting's level; two panels a row."""
    from skimage.segmentation import find_boundaries

    image = args.picture_image
    pixels = read_pnm(os.path.join(args.images, image + ".ppm"))
    truths = truths_of(args.images, image)
    truth = quarrow.read_bsi(truths[min(args.picture_truth, len(truths) - 1)])
    target = args.picture_regions or quarrow.region_count(truth)

    def outlined(labels):
        picture = pixels.copy()
        picture[find_boundaries(labels, mode="inner")] = 0
        return picture

    panels = [pixels, outlined(truth)]
    described = ["truth %d regions" % quarrow.region_count(truth)]
    for setting in settings:
        folder = os.path.join(args.work, "picture")
        levels = quarrow.read_levels(quarrow_levels(args, setting, image, folder, "bsi"))
        shutil.rmtree(folder)
        ours = min(levels[1:], key=lambda level: abs(quarrow.region_count(level) - target))
        panels.append(outlined(ours))
        described.append("quarrow %s: %d regions" % (setting_name(setting), quarrow.region_count(ours)))
        if len(panels) == 3:
            count = quarrow.region_count(ours)
            scale, peer = min(((scale, felzenszwalb_labels(pixels, scale)) for scale in args.scales),
                              key=lambda pair: abs(quarrow.region_count(pair[1]) - count))
            panels.append(outlined(peer))
            described.append("felzenszwalb scale %g: %d regions" % (scale, quarrow.region_count(peer)))
    if len(panels) % 2:
        panels.append(np.full_like(pixels, 255))
    gap = np.full((pixels.shape[0], 4, 3), 255, dtype=np.uint8)
    rows = [np.concatenate([panels[i], gap, panels[i + 1]], axis=1) for i in range(0, len(panels), 2)]
    across = np.full((4, rows[0].shape[1], 3), 255, dtype=np.uint8)
    stacked = [rows[0]]
    for row in rows[1:]:
        stacked += [across, row]
    # 256 colours: a quarter of the bytes of the noisy photo-like pixels.
    from PIL import Image as PilImage
    picture = PilImage.fromarray(np.concatenate(stacked, axis=0))
    picture.quantize(colors=256, method=PilImage.Quantize.MEDIANCUT, dither=PilImage.Dither.NONE).save(
        path, optimize=True)
    print("picture %s: %s; %s" % (path, image, "; ".join(described)))


def parse_settings(args):
    """The grid: every K with every combination of the option lists."""
    settings = [("", )]
    grid = [[("--sigma=%s" % s) if float(s) > 0 else "" for s in args.sigma.split(",")],
            [("--min-size=%s" % m) if m not in ("0", "1") else "" for m in args.min_size.split(",")],
            [("--merge-fraction=%s" % q) if float(q) < 1 else "" for q in args.merge_fraction.split(",")],
            [r.strip() for r in args.rules.split(";")]]
    for choices in grid:
        settings = [s + (c,) for s in settings for c in choices]
    options = [" ".join(part for part in s if part) for s in settings]
    return [(int(k), o) for k in args.k.split(",") for o in options]


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--quarrow", required=True)
    parser.add_argument("--eval", required=True)
    parser.add_argument("--images", required=True)
    parser.add_argument("--work", required=True)
    parser.add_argument("--jobs", type=int, default=4)
    parser.add_argument("--k", default="300")
    parser.add_argument("--sigma", default="1.5")
    parser.add_argument("--min-size", default="0.1%")
    parser.add_argument("--merge-fraction", default="0.1")
    parser.add_argument("--rules", default="--small-first=0.6% --tie-order=scattered",
                        help="alternatives of further options, separated by ';'")
    parser.add_argument("--by", default="scale", help="summary axes (levels, regions, scale), separated by ','")
    parser.add_argument("--scales", default="16,32,64,128,256,512,1024,2048,4096,8192,16384")
    parser.add_argument("--title", default="")
    parser.add_argument("--picture")
    parser.add_argument("--picture-image", default="img_04")
    parser.add_argument("--picture-truth", type=int, default=1)
    parser.add_argument("--picture-regions", type=int, default=0,
                        help="the region count the levels are chosen near (default: the truth's)")
    parser.add_argument("--picture-setting", action="append",
                        help="K and options, as in '300 --sigma=0.8'; the first beside felzenszwalb, more below")
    args = parser.parse_args()
    args.scales = [float(s) for s in args.scales.split(",")]
    with open(os.path.join(args.images, "images.txt")) as f:
        images = ["img_" + line.split()[0] for line in f if line.strip()]
    settings = parse_settings(args)
    axes = args.by.split(",")

    with concurrent.futures.ThreadPoolExecutor(args.jobs) as pool:
        quarrow_jobs = {(setting, image): pool.submit(quarrow_image, args, setting, image)
                        for setting in settings for image in images}
        with concurrent.futures.ProcessPoolExecutor(args.jobs) as processes:
            peer_jobs = [processes.submit(felzenszwalb_image, args, image) for image in images]
            peer_tables = [job.result() for job in peer_jobs]
        tables = {setting: [quarrow_jobs[(setting, image)].result() for image in images] for setting in settings}

    methods = [(setting_name(s), tables[s]) for s in settings]
    methods.append(("%s sigma=%g min_size=%d, %d scales" % (PEER, PEER_SIGMA, PEER_MIN_SIZE, len(args.scales)),
                    peer_tables))
    for by in axes:
        rows = []
        for name, paths in methods:
            # The peer's levels are its scales, so by levels is one scale for every image.
            axis = "levels" if name.startswith(PEER) and by == "scale" else by
            summary = summarise(args, paths, axis)
            levels = float(np.mean([len(read_rows(p)) for p in paths]))
            regions = regions_at(paths, axis, summary["covering"][1])
            rows.append((name, summary, levels, regions))
        rows.sort(key=lambda row: -row[1]["covering"][0])
        print("%s%d images, ODS by %s (felzenszwalb: by its scales), OIS; VI in bits" %
              (args.title + ": " if args.title else "", len(images), by))
        print("%-64s %13s %13s %13s %13s %7s %8s" % ("method", "covering", "PRI", "VI", "F", "levels",
                                                   "regions"))
        for name, summary, levels, regions in rows:
            cells = " ".join("%6.4f/%6.4f" % (summary[m][0], summary[m][2])
                             for m in ("covering", "pri", "vi_bits", "f"))
            print("%-64s %s %7.1f %8.1f" % (name, cells, levels, regions))
        print()

    if args.picture:
        settings = [(int(f[0]), f[1] if len(f) > 1 else "") for f in (s.split(None, 1) for s in args.picture_setting)]
        draw_picture(args, settings, args.picture)


if __name__ == "__main__":
    main()
