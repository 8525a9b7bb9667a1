"""Makes the quality benchmark's images from known partitions.

Usage: quality_images.py OUTPUT_DIR [COUNT [FIRST]]
Writes OUTPUT_DIR/img_NN.ppm and its partition OUTPUT_DIR/img_NN_truth.bsi for
NN = FIRST .. FIRST+COUNT-1 (default 36 images from 0), and
OUTPUT_DIR/images.txt with one line per image: "NN kind regions blur noise".

Every image is drawn from its own seed (its number), so the same numbers
always give the same bytes; another FIRST gives a set to check settings on. The even images are Voronoi partitions, the odd ones
random polygons painted over each other. Every region has its own colour,
at least MIN_CONTRAST away from each neighbour's, and its own texture (flat,
stripes, blotches or a shading ramp). The whole image is then blurred with a
Gaussian of the image's blur strength and gets white Gaussian noise of the
image's noise strength, cycling through BLURS x NOISES so that every pair
occurs equally often.
"""

import os
import sys

import numpy as np
from scipy import ndimage

from pnm import write_pnm

# The package's file readers need numpy only, not its native part.
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "bindings", "python"))
import quarrow  # noqa: E402

WIDTH, HEIGHT = 240, 160
BLURS = (0.0, 1.0, 2.0)    # Gaussian blur sigma in pixels
NOISES = (4.0, 10.0, 16.0)  # noise standard deviation in grey levels
MIN_CONTRAST = 60.0         # least RGB distance between neighbouring region colours
SMALLEST_PIECE = 60         # polygon pieces below this many pixels join a neighbour


def voronoi_partition(rng):
    """Nearest of 5..16 random sites; ties go to the lower site."""
    count = int(rng.integers(5, 17))
    sites = rng.uniform([0, 0], [WIDTH, HEIGHT], size=(count, 2))
    ys, xs = np.mgrid[0:HEIGHT, 0:WIDTH]
    d2 = (xs[None] - sites[:, 0, None, None]) ** 2 + (ys[None] - sites[:, 1, None, None]) ** 2
    return np.argmin(d2, axis=0)


def polygon_mask(rng):
    """A random star-shaped polygon of 3..8 corners, as a boolean mask."""
    corners = int(rng.integers(3, 9))
    cx, cy = rng.uniform(0, WIDTH), rng.uniform(0, HEIGHT)
    angles = np.sort(rng.uniform(0, 2 * np.pi, corners))
    radii = rng.uniform(20, 80, corners)
    px = cx + radii * np.cos(angles)
    py = cy + radii * np.sin(angles)
    ys, xs = np.mgrid[0:HEIGHT, 0:WIDTH]
    inside = np.zeros((HEIGHT, WIDTH), dtype=bool)
    # Even-odd rule over the polygon's sides, at pixel centres.
    for i in range(corners):
        x0, y0, x1, y1 = px[i], py[i], px[(i + 1) % corners], py[(i + 1) % corners]
        if y0 == y1:
            continue
        crosses = (ys >= min(y0, y1)) & (ys < max(y0, y1))
        xcross = x0 + (ys - y0) * (x1 - x0) / (y1 - y0)
        inside ^= crosses & (xs < xcross)
    return inside


def polygon_partition(rng):
    """A background and 4..10 polygons painted in turn, split into connected
    pieces; pieces too small to be regions join their largest neighbour."""
    labels = np.zeros((HEIGHT, WIDTH), dtype=np.int64)
    for index in range(1, int(rng.integers(5, 11))):
        labels[polygon_mask(rng)] = index
    pieces = np.zeros_like(labels)
    next_piece = 0
    for value in np.unique(labels):
        components, count = ndimage.label(labels == value)
        pieces[components > 0] = components[components > 0] + next_piece
        next_piece += count
    while True:
        sizes = np.bincount(pieces.ravel())
        small = [p for p in range(len(sizes)) if 0 < sizes[p] < SMALLEST_PIECE]
        if not small:
            break
        piece = small[0]
        mask = pieces == piece
        ring = ndimage.binary_dilation(mask) & ~mask
        neighbours = np.bincount(pieces[ring], minlength=len(sizes))
        pieces[mask] = int(np.argmax(neighbours))
    _, dense = np.unique(pieces, return_inverse=True)
    return dense.reshape(HEIGHT, WIDTH)


def neighbour_pairs(labels):
    """The pairs of labels that touch horizontally or vertically."""
    pairs = set()
    for a, b in ((labels[:, :-1], labels[:, 1:]), (labels[:-1, :], labels[1:, :])):
        differ = a != b
        pairs.update(zip(a[differ].tolist(), b[differ].tolist()))
    return pairs


def region_colours(rng, labels):
    """One colour per region, each at least MIN_CONTRAST from the colours of
    the neighbours drawn before it (up to 200 tries, then the farthest try)."""
    count = int(labels.max()) + 1
    neighbours = [set() for _ in range(count)]
    for a, b in neighbour_pairs(labels):
        neighbours[a].add(b)
        neighbours[b].add(a)
    colours = np.zeros((count, 3))
    for region in range(count):
        done = [colours[n] for n in neighbours[region] if n < region]
        best, best_distance = None, -1.0
        for _ in range(200):
            colour = rng.uniform(30, 225, 3)
            distance = min((np.linalg.norm(colour - c) for c in done), default=np.inf)
            if distance > best_distance:
                best, best_distance = colour, distance
            if distance >= MIN_CONTRAST:
                break
        colours[region] = best
    return colours


def texture(rng, kind):
    """A zero-mean (HEIGHT, WIDTH, 3) texture of one of four kinds."""
    ys, xs = np.mgrid[0:HEIGHT, 0:WIDTH].astype(np.float64)
    tint = rng.uniform(0.5, 1.0, 3)
    if kind == 0:  # flat
        field = np.zeros((HEIGHT, WIDTH))
    elif kind == 1:  # stripes
        angle = rng.uniform(0, np.pi)
        period = rng.uniform(4, 12)
        phase = rng.uniform(0, 2 * np.pi)
        field = rng.uniform(10, 25) * np.sin(2 * np.pi * (xs * np.cos(angle) + ys * np.sin(angle)) / period + phase)
    elif kind == 2:  # blotches
        field = ndimage.gaussian_filter(rng.normal(size=(HEIGHT, WIDTH)), rng.uniform(1.5, 4), mode="nearest")
        field *= rng.uniform(10, 25) / field.std()
    else:  # shading ramp
        angle = rng.uniform(0, 2 * np.pi)
        ramp = xs * np.cos(angle) + ys * np.sin(angle)
        field = rng.uniform(20, 50) * (ramp - ramp.mean()) / (ramp.max() - ramp.min())
    return field[:, :, None] * tint[None, None, :]


def make_image(index):
    """The image and its partition for one seed."""
    rng = np.random.default_rng(index)
    kind = "voronoi" if index % 2 == 0 else "polygons"
    labels = voronoi_partition(rng) if kind == "voronoi" else polygon_partition(rng)
    blur = BLURS[index % len(BLURS)]
    noise = NOISES[(index // len(BLURS)) % len(NOISES)]
    colours = region_colours(rng, labels)
    image = colours[labels]
    for region in range(len(colours)):
        mask = labels == region
        image[mask] += texture(rng, int(rng.integers(0, 4)))[mask]
    if blur > 0:
        for channel in range(3):
            image[:, :, channel] = ndimage.gaussian_filter(image[:, :, channel], blur, mode="nearest")
    image += rng.normal(0.0, noise, image.shape)
    pixels = np.clip(np.floor(image + 0.5), 0, 255).astype(np.uint8)
    return kind, pixels, labels, blur, noise


def main():
    out_dir = sys.argv[1]
    count = int(sys.argv[2]) if len(sys.argv) > 2 else 36
    first = int(sys.argv[3]) if len(sys.argv) > 3 else 0
    os.makedirs(out_dir, exist_ok=True)
    lines = []
    for index in range(first, first + count):
        kind, pixels, labels, blur, noise = make_image(index)
        write_pnm(os.path.join(out_dir, "img_%02d.ppm" % index), pixels)
        quarrow.write_bsi(os.path.join(out_dir, "img_%02d_truth.bsi" % index), labels)
        lines.append("%02d %s %d %g %g\n" % (index, kind, int(labels.max()) + 1, blur, noise))
    with open(os.path.join(out_dir, "images.txt"), "w") as f:
        f.writelines(lines)


if __name__ == "__main__":
    main()
