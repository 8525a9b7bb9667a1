"""Reading and writing binary 8-bit PNM images (P5 grey, P6 colour) as numpy arrays."""

import numpy as np


def _header_fields(data, count):
    """The first `count` whitespace-separated header fields and the offset after them.

    Comments (from '#' to the end of the line) count as whitespace. The raster
    starts after exactly one whitespace byte following the last field.
    """
    fields = []
    pos = 0
    while len(fields) < count:
        while pos < len(data) and (data[pos:pos + 1].isspace() or data[pos:pos + 1] == b"#"):
            if data[pos:pos + 1] == b"#":
                end = data.find(b"\n", pos)
                pos = len(data) if end < 0 else end + 1
            else:
                pos += 1
        start = pos
        while pos < len(data) and not data[pos:pos + 1].isspace() and data[pos:pos + 1] != b"#":
            pos += 1
        if start == pos:
            raise ValueError("truncated PNM header")
        fields.append(data[start:pos])
    return fields, pos + 1


def read_pnm(path):
    """Returns an (height, width) uint8 array for P5, (height, width, 3) for P6."""
    with open(path, "rb") as f:
        data = f.read()
    (magic, width, height, maxval), offset = _header_fields(data, 4)
    width, height, maxval = int(width), int(height), int(maxval)
    if magic not in (b"P5", b"P6") or maxval != 255:
        raise ValueError("%s: only binary 8-bit P5/P6 images are read" % path)
    channels = 3 if magic == b"P6" else 1
    count = width * height * channels
    raster = np.frombuffer(data, dtype=np.uint8, count=count, offset=offset)
    shape = (height, width, 3) if channels == 3 else (height, width)
    return raster.reshape(shape).copy()


def write_pnm(path, image):
    """Writes a uint8 array as P6 (three channels) or P5 (two dimensions)."""
    image = np.ascontiguousarray(image, dtype=np.uint8)
    magic = b"P6" if image.ndim == 3 else b"P5"
    height, width = image.shape[:2]
    with open(path, "wb") as f:
        f.write(b"%s\n%d %d\n255\n" % (magic, width, height))
        f.write(image.tobytes())
