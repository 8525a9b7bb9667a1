"""Scores Quarrow and scikit-image's felzenszwalb on images with known partitions.

Usage: quality.py --quarrow BIN --eval BIN --images DIR --work DIR [options]
DIR holds img_NN.ppm, img_NN_truth.bsi and images.txt as quality_images.py
writes them.

Every Quarrow setting (K, sigma, min-size, merge fraction) runs once per
image; quarrow-eval scores each of its levels against the partition, and
the image counts with its best level by each measure (best covering, PRI and
F, lowest VI; the region count is that of the best-covering level).
felzenszwalb runs at every scale of the sweep with sigma 0.8 and min_size 20,
and an image counts with its best scale by each measure, scored by the same
quarrow-eval. Scores are those of quarrow-eval's standard protocol (VI in
bits, boundaries matched one to one). The first table holds the means over
the images, best covering first; rows "best K" take, per image and measure,
the best level of any K at one sigma, min-size and merge fraction, as
felzenszwalb's row takes the best of its scales. The second table splits the
covering of felzenszwalb and of the three best settings by blur and noise
strength.

With --picture, one image is drawn as a PNG: the image, its partition, the
level of --picture-setting (K,sigma,min-size[,fraction]) whose region count
is nearest the partition's, and felzenszwalb at the scale whose count is
nearest that level's.
"""

import argparse
import concurrent.futures
import csv
import io
import os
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


def numbers(text, kind):
    return [kind(item) for item in text.split(",")]


def score(eval_bin, segmentations, truth):
    """quarrow-eval's table for the segmentations (the standard protocol), as a list of dicts."""
    out = subprocess.run([eval_bin, "--protocol", "standard", "--csv"] + segmentations + ["--gt", truth], check=True,
                         capture_output=True, text=True).stdout
    return list(csv.DictReader(io.StringIO(out)))


def best(rows):
    """The best of every measure over the levels (or scales) of one image."""
    by_covering = max(rows, key=lambda r: float(r["covering"]))
    return {
        "covering": float(by_covering["covering"]),
        "pri": max(float(r["pri"]) for r in rows),
        "vi": min(float(r["vi_bits"]) for r in rows),
        "f": max(float(r["f"]) for r in rows),
        "regions": int(by_covering["regions"]),
    }


def quarrow_levels(args, setting, image, folder):
    """Runs Quarrow with the setting; returns the path of the run's list."""
    k, sigma, min_size, fraction = setting
    os.makedirs(folder, exist_ok=True)
    command = [args.quarrow, "--quiet", "--outputs=bsi", "--threads=1"]
    if sigma > 0:
        command.append("--sigma=%g" % sigma)
    if min_size > 1:
        command.append("--min-size=%d" % min_size)
    if fraction < 1:
        command.append("--merge-fraction=%g" % fraction)
    command += [os.path.join(args.images, image + ".ppm"), os.path.join(folder, "l_%03d.ppm"), str(k)]
    subprocess.run(command, check=True, stdout=subprocess.DEVNULL)
    return os.path.join(folder, "l_000.ppm.sil")


def quarrow_image(args, setting, image):
    folder = os.path.join(args.work, "q_%d_%g_%d_%g_%s" % (setting + (image,)))
    rows = score(args.eval, [quarrow_levels(args, setting, image, folder)],
                 os.path.join(args.images, image + "_truth.bsi"))
    shutil.rmtree(folder)
    return rows


def felzenszwalb_labels(pixels, scale):
    from skimage.segmentation import felzenszwalb

    return felzenszwalb(pixels, scale=scale, sigma=PEER_SIGMA, min_size=PEER_MIN_SIZE, channel_axis=-1)


def felzenszwalb_image(args, image):
    pixels = read_pnm(os.path.join(args.images, image + ".ppm"))
    folder = os.path.join(args.work, "f_" + image)
    os.makedirs(folder, exist_ok=True)
    files = []
    for scale in args.scales:
        files.append(os.path.join(folder, "s_%g.bsi" % scale))
        quarrow.write_bsi(files[-1], felzenszwalb_labels(pixels, scale))
    rows = score(args.eval, files, os.path.join(args.images, image + "_truth.bsi"))
    shutil.rmtree(folder)
    return rows


def setting_name(setting):
    """A setting as the tables show it; K None for the rows of the best K."""
    k, sigma, min_size, fraction = setting
    return ("K" if k is None else "K=%d" % k) + " sigma=%g min-size=%d fraction=%g" % (sigma, min_size, fraction)


def mean_row(results):
    return {m: float(np.mean([r[m] for r in results])) for m in ("covering", "pri", "vi", "f", "regions")}


def draw_picture(args, images, setting, path):
    """Image, partition, Quarrow and felzenszwalb at comparable region counts, side by side."""
    from skimage.io import imsave
    from skimage.segmentation import find_boundaries

    image = args.picture_image
    pixels = read_pnm(os.path.join(args.images, image + ".ppm"))
    truth = quarrow.read_bsi(os.path.join(args.images, image + "_truth.bsi"))
    folder = os.path.join(args.work, "picture")
    levels = quarrow.read_levels(quarrow_levels(args, setting, image, folder))
    shutil.rmtree(folder)
    target = quarrow.region_count(truth)
    ours = min(levels[1:], key=lambda level: abs(quarrow.region_count(level) - target))
    count = quarrow.region_count(ours)
    scale, peer = min(((scale, felzenszwalb_labels(pixels, scale)) for scale in args.scales),
                      key=lambda pair: abs(quarrow.region_count(pair[1]) - count))

    def outlined(labels):
        picture = pixels.copy()
        picture[find_boundaries(labels, mode="inner")] = 0
        return picture

    gap = np.full((pixels.shape[0], 4, 3), 255, dtype=np.uint8)
    panels = [pixels, gap, outlined(truth), gap, outlined(ours), gap, outlined(peer)]
    imsave(path, np.concatenate(panels, axis=1), check_contrast=False)
    print("picture %s: %s; partition %d regions, quarrow %s %d regions, felzenszwalb scale %g %d regions"
          % (path, image, target, setting_name(setting), count, scale, quarrow.region_count(peer)))


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--quarrow", required=True)
    parser.add_argument("--eval", required=True)
    parser.add_argument("--images", required=True)
    parser.add_argument("--work", required=True)
    parser.add_argument("--jobs", type=int, default=4)
    parser.add_argument("--k", default="15,30,100,300,1000")
    parser.add_argument("--sigma", default="0,0.5,0.8")
    parser.add_argument("--min-size", default="0,20,50")
    parser.add_argument("--merge-fraction", default="1")
    parser.add_argument("--scales", default="16,32,64,128,256,512,1024,2048,4096,8192,16384")
    parser.add_argument("--picture")
    parser.add_argument("--picture-image", default="img_04")
    parser.add_argument("--picture-setting", default="30,0.5,20,1")
    args = parser.parse_args()
    args.scales = numbers(args.scales, float)
    with open(os.path.join(args.images, "images.txt")) as f:
        described = [line.split() for line in f if line.strip()]
    images = ["img_" + fields[0] for fields in described]
    strengths = {"img_" + fields[0]: (float(fields[3]), float(fields[4])) for fields in described}
    ks, sigmas, min_sizes = numbers(args.k, int), numbers(args.sigma, float), numbers(args.min_size, int)
    fractions = numbers(args.merge_fraction, float)
    settings = [(k, s, m, q) for k in ks for s in sigmas for m in min_sizes for q in fractions]

    with concurrent.futures.ThreadPoolExecutor(args.jobs) as pool:
        quarrow_jobs = {(setting, image): pool.submit(quarrow_image, args, setting, image)
                        for setting in settings for image in images}
        with concurrent.futures.ProcessPoolExecutor(args.jobs) as processes:
            peer_jobs = {image: processes.submit(felzenszwalb_image, args, image) for image in images}
            peer = {image: best(job.result()) for image, job in peer_jobs.items()}
        levels = {key: job.result() for key, job in quarrow_jobs.items()}

    per_image = {}
    rows = []
    for setting in settings:
        per_image[setting] = {image: best(levels[(setting, image)]) for image in images}
        rows.append(("quarrow " + setting_name(setting), mean_row(per_image[setting].values())))
    if len(ks) > 1:
        for s in sigmas:
            for m in min_sizes:
                for q in fractions:
                    results = [best([row for k in ks for row in levels[((k, s, m, q), image)]]) for image in images]
                    rows.append(("quarrow best " + setting_name((None, s, m, q)), mean_row(results)))
    peer_name = "felzenszwalb sigma=%g min_size=%d" % (PEER_SIGMA, PEER_MIN_SIZE)
    rows.append((peer_name, mean_row(peer.values())))
    rows.sort(key=lambda row: -row[1]["covering"])

    print("%d images, best level (felzenszwalb: best of %d scales) per image and measure; VI in bits"
          % (len(images), len(args.scales)))
    print("%-56s %9s %9s %9s %9s %8s" % ("method", "covering", "PRI", "VI", "F", "regions"))
    for name, row in rows:
        print("%-56s %9.4f %9.4f %9.4f %9.4f %8.1f" % (name, row["covering"], row["pri"], row["vi"], row["f"],
                                                        row["regions"]))

    # Covering by blur and noise: felzenszwalb and the three best settings.
    top = sorted(settings, key=lambda s: -mean_row(per_image[s].values())["covering"])[:3]
    columns = [("felzenszwalb", peer)] + [("quarrow %d/%g/%d/%g" % s, per_image[s]) for s in top]
    print()
    print("covering by blur and noise; quarrow K/sigma/min-size/fraction")
    print("%-5s %-5s %6s" % ("blur", "noise", "images") + "".join(" %24s" % name for name, _ in columns))
    for blur, noise in sorted(set(strengths.values())):
        chosen = [image for image in images if strengths[image] == (blur, noise)]
        print("%-5g %-5g %6d" % (blur, noise, len(chosen)) +
              "".join(" %24.4f" % np.mean([results[i]["covering"] for i in chosen]) for _, results in columns))

    if args.picture:
        print()
        fields = args.picture_setting.split(",")
        if len(fields) == 3:  # the merge fraction may be left out
            fields.append("1")
        draw_picture(args, images, tuple(kind(v) for kind, v in zip((int, float, int, float), fields)),
                     args.picture)


if __name__ == "__main__":
    main()
