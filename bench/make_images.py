"""Makes the benchmark images: the 481x321 sample as it is and bilinear enlargements of it.

Usage: make_images.py SAMPLE OUTPUT_DIR
Writes OUTPUT_DIR/coffee_<w>x<h>.ppm for every size below and prints their paths,
smallest first. The enlargement is plain float64 arithmetic with round-half-up,
so the same sample always gives the same bytes.
"""

import os
import sys

import numpy as np

from pnm import read_pnm, write_pnm

# About 0.15 (the sample itself), 0.5, 1, 2 and 4 megapixels, all with the
# sample's aspect ratio.
SIZES = [(481, 321), (866, 578), (1225, 817), (1732, 1155), (2449, 1633)]


def resize_bilinear(image, width, height):
    """Bilinear resampling with pixel centres aligned and edges clamped."""
    src = image.astype(np.float64)
    if src.ndim == 2:
        src = src[:, :, None]
    in_h, in_w = src.shape[:2]

    def axis(out_n, in_n):
        pos = (np.arange(out_n) + 0.5) * (in_n / out_n) - 0.5
        pos = np.clip(pos, 0.0, in_n - 1)
        lo = np.floor(pos).astype(np.int64)
        hi = np.minimum(lo + 1, in_n - 1)
        return lo, hi, pos - lo

    y0, y1, fy = axis(height, in_h)
    x0, x1, fx = axis(width, in_w)
    fx = fx[None, :, None]
    top = src[y0][:, x0] * (1.0 - fx) + src[y0][:, x1] * fx
    bottom = src[y1][:, x0] * (1.0 - fx) + src[y1][:, x1] * fx
    fy = fy[:, None, None]
    out = np.floor(top * (1.0 - fy) + bottom * fy + 0.5)
    out = np.clip(out, 0, 255).astype(np.uint8)
    return out[:, :, 0] if image.ndim == 2 else out


def main():
    sample, out_dir = sys.argv[1], sys.argv[2]
    os.makedirs(out_dir, exist_ok=True)
    image = read_pnm(sample)
    for width, height in SIZES:
        path = os.path.join(out_dir, "coffee_%dx%d.ppm" % (width, height))
        if (image.shape[1], image.shape[0]) == (width, height):
            resized = image
        else:
            resized = resize_bilinear(image, width, height)
        write_pnm(path, resized)
        print(path)


if __name__ == "__main__":
    main()
