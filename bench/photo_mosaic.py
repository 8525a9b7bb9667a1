"""Makes the 2000 x 2000 benchmark photograph: a mosaic of scikit-image's sample photographs.

Usage: /usr/bin/python3 bench/photo_mosaic.py OUTPUT.ppm

A 4 by 4 mosaic of 500 x 500 tiles, each a crop of one of the photographs
that Debian's python3-skimage ships (the astronaut, an immunohistochemistry
slide, the retina, the Hubble deep field, a motorcycle, the coffee cup, a
rocket launch and the cat), at their own resolution: no tile is enlarged, so
the image has a photograph's detail at every scale, unlike an enlargement of a
small one. Tiles of a photograph smaller than 500 pixels are filled out by
mirroring it. Written as binary PPM (P6); the same files always give the same
bytes.
"""

import os
import sys

import numpy as np
import skimage.data
import skimage.io

SIZE = 2000
TILE = 500

# (file in skimage's data folder, top row, left column) of each tile, row by row.
TILES = [
    ("astronaut.png", 6, 6), ("ihc.png", 6, 6), ("retina.jpg", 200, 200), ("retina.jpg", 200, 700),
    ("retina.jpg", 700, 200), ("retina.jpg", 700, 700), ("hubble_deep_field.jpg", 0, 0),
    ("hubble_deep_field.jpg", 372, 500), ("motorcycle_left.png", 0, 120), ("coffee.png", 0, 50),
    ("rocket.jpg", 0, 70), ("chelsea.png", 0, 75), ("retina.jpg", 450, 450), ("hubble_deep_field.jpg", 100, 250),
    ("retina.jpg", 0, 900), ("hubble_deep_field.jpg", 372, 0),
]


def tile(name, top, left):
    """The TILE x TILE crop of one photograph, mirrored out where it is smaller."""
    photo = skimage.io.imread(os.path.join(os.path.dirname(skimage.data.__file__), name))[:, :, :3]
    crop = photo[top:top + TILE, left:left + TILE]
    return np.pad(crop, ((0, TILE - crop.shape[0]), (0, TILE - crop.shape[1]), (0, 0)), mode="reflect")


def main():
    out = np.zeros((SIZE, SIZE, 3), np.uint8)
    per_row = SIZE // TILE
    for i, (name, top, left) in enumerate(TILES):
        y, x = TILE * (i // per_row), TILE * (i % per_row)
        out[y:y + TILE, x:x + TILE] = tile(name, top, left)
    with open(sys.argv[1], "wb") as f:
        f.write(b"P6\n%d %d\n255\n" % (SIZE, SIZE))
        f.write(out.tobytes())


if __name__ == "__main__":
    main()
