"""Read Quarrow's segment-index files into numpy arrays.

A run of ``quarrow`` writes, for every level of its pyramid, a ``.bsi`` file
that holds the region index of every pixel, and a ``.sil`` list of those
files, level 1 first (docs/file-formats.md). This module reads both, with
numpy only (it works without the package's native part):

- ``read_bsi(path)``: one level as a ``(height, width)`` int32 array, so that
  ``labels[y, x]`` is the region of the pixel in column x and row y;
- ``read_sil(path)``: the ``.bsi`` paths of the run in a list;
- ``read_levels(path)``: every level of a run as one ``(levels, height,
  width)`` array whose entry ``[L]`` is level L (entry 0 is the base level,
  every pixel a region of its own);
- ``region_count(labels)`` and ``relabel(labels, start=0)`` (regions
  numbered start, start + 1, ... in increasing order of their indexes);
- ``write_bsi(path, labels)``, for ground truths made in Python.

Region indexes are taken as they stand: they are the region numbers of the
level, not renumbered, so the same number in two levels need not be the same
region. Index 0 is a region like any other (the background around the image
is the one index that never occurs); tools that take 0 for "no region", such
as scikit-image's ``regionprops``, need ``relabel(labels, start=1)``.

>>> import os, tempfile
>>> import numpy as np
>>> folder = tempfile.mkdtemp()
>>> path = os.path.join(folder, "tiny.bsi")
>>> write_bsi(path, np.array([[5, 5, 7], [5, 9, 7]]))
>>> labels = read_bsi(path)
>>> labels
array([[5, 5, 7],
       [5, 9, 7]], dtype=int32)
>>> labels.shape, int(labels[1, 2])   # (height, width); row 1, column 2
((2, 3), 7)
>>> region_count(labels)
3
>>> relabel(labels)
array([[0, 0, 1],
       [0, 2, 1]])
>>> relabel(labels, start=1)
array([[1, 1, 2],
       [1, 3, 2]])

A run's list, here written by hand in the folder of its files:

>>> write_bsi(os.path.join(folder, "lv_01.png.bsi"), np.array([[0, 0, 1], [0, 2, 1]]))
>>> write_bsi(os.path.join(folder, "lv_02.png.bsi"), np.array([[4, 4, 4], [4, 4, 4]]))
>>> with open(os.path.join(folder, "lv_00.png.sil"), "w") as sil:
...     _ = sil.write("lv_01.png.bsi\\nlv_02.png.bsi\\n")
>>> levels = read_levels(os.path.join(folder, "lv_00.png.sil"))
>>> levels.shape                      # levels 0, 1 and 2 of a 3 by 2 image
(3, 2, 3)
>>> [region_count(level) for level in levels]
[6, 3, 1]
"""

import os
import stat

import numpy as np

BSI_MAGIC = 0x00425349
BSI_VERSION = 1
# The largest pixel count a file may declare, as in the program's reader.
MAX_PIXELS = 0x7FFFFFFF // 4

_HEADER = np.dtype("<i4")


def _refuse_unless_regular(path):
    """ValueError for anything but a regular file: a FIFO would block the
    open, a device would never end."""
    if not stat.S_ISREG(os.stat(path).st_mode):
        raise ValueError("%s: not a regular file" % path)


def read_bsi(path):
    """Return the region indexes of a ``.bsi`` file as a (height, width)
    int32 array. Raises ValueError for a file that is not a valid ``.bsi``
    (not a regular file, wrong magic number or version, sizes not above 0,
    shorter than its indexes), OSError when it cannot be read. Only the 16
    header bytes are read before they are checked, then exactly the
    4 * width * height bytes of the indexes; bytes after them are ignored,
    as the program's reader ignores them."""
    _refuse_unless_regular(path)
    with open(path, "rb") as f:
        header = f.read(16)
        if len(header) < 16:
            raise ValueError("%s: not a .bsi file (shorter than its header)" % path)
        magic, version, width, height = np.frombuffer(header, dtype=_HEADER, count=4)
        if magic != BSI_MAGIC or version != BSI_VERSION:
            raise ValueError("%s: not a .bsi file (magic number or version)" % path)
        if width <= 0 or height <= 0 or int(width) * int(height) > MAX_PIXELS:
            raise ValueError("%s: .bsi file with a bad size %d x %d" % (path, width, height))
        count = int(width) * int(height)
        data = f.read(4 * count)
    if len(data) < 4 * count:
        raise ValueError("%s: .bsi file too short for %d x %d pixels: %d of %d bytes of indexes"
                         % (path, width, height, len(data), 4 * count))
    labels = np.frombuffer(data, dtype=_HEADER, count=count)
    return labels.astype(np.int32).reshape(int(height), int(width))


def bsi_bytes(labels):
    """The bytes of the ``.bsi`` file of a 2-D array of region indexes (rows
    of pixels). The values must fit a signed 32-bit integer."""
    labels = np.asarray(labels)
    if labels.ndim != 2 or labels.size == 0:
        raise ValueError("labels must be a non-empty 2-D array")
    if labels.min() < -2**31 or labels.max() >= 2**31:
        raise ValueError("labels must fit a signed 32-bit integer")
    height, width = labels.shape
    header = np.array([BSI_MAGIC, BSI_VERSION, width, height], dtype=_HEADER)
    return header.tobytes() + labels.astype(_HEADER).tobytes()


def write_bsi(path, labels):
    """Write a 2-D array of region indexes (rows of pixels) as a ``.bsi``
    file. The values must fit a signed 32-bit integer."""
    data = bsi_bytes(labels)
    with open(path, "wb") as f:
        f.write(data)


def read_sil(path, all_runs=False):
    """Return the ``.bsi`` paths named by a ``.sil`` list, level 1 first.

    Names are taken relative to the list's folder unless they begin with
    "/"; empty lines are skipped. A run appends to the list of its output
    pattern, so one list may hold several runs one after another: a run
    ends where a name occurs again that it already holds. Only the last
    run is returned, since its files are the ones on disk; with
    ``all_runs=True``, a list of every run's paths. Raises ValueError for a
    path that is not a regular file (a FIFO or a device)."""
    _refuse_unless_regular(path)
    folder = os.path.dirname(path)
    runs = []
    with open(path, "rb") as f:
        for raw in f.read().split(b"\n"):
            name = raw.rstrip(b"\r").decode("utf-8", "surrogateescape")
            if not name:
                continue
            full = name if name.startswith("/") else os.path.join(folder, name)
            if not runs or name in runs[-1][1]:
                runs.append(([], set()))
            runs[-1][0].append(full)
            runs[-1][1].add(name)
    paths = [run[0] for run in runs]
    if all_runs:
        return paths
    return paths[-1] if paths else []


def read_levels(path):
    """Return every level of the last run in a ``.sil`` list as one int32
    array of shape (levels + 1, height, width): entry ``[L]`` is level L,
    entry 0 the base level, in which every pixel is a region of its own
    (pixel (x, y) numbered y * width + x). A file that the list names more
    than once (under other spellings or links) is read once. Raises
    ValueError for a list without files or for files of different sizes."""
    paths = read_sil(path)
    if not paths:
        raise ValueError("%s names no segment-index files" % path)
    read = {}
    levels = []
    for p in paths:
        try:
            status = os.stat(p)
            identity = (status.st_dev, status.st_ino)
        except OSError:
            identity = p  # read_bsi says what is wrong with it
        if identity not in read:
            read[identity] = read_bsi(p)
        levels.append(read[identity])
    shape = levels[0].shape
    for p, level in zip(paths, levels):
        if level.shape != shape:
            raise ValueError("%s is %d x %d pixels, %s is %d x %d" %
                             (p, level.shape[1], level.shape[0], paths[0], shape[1], shape[0]))
    base = np.arange(shape[0] * shape[1], dtype=np.int32).reshape(shape)
    return np.stack([base] + levels)


def region_count(labels):
    """The number of distinct region indexes."""
    return int(np.unique(labels).size)


def relabel(labels, start=0):
    """The same regions numbered start, start + 1, ... in increasing order
    of their indexes, in an array of the same shape. ``start=1`` leaves no
    region labelled 0, which tools such as scikit-image's ``regionprops``
    take for the background."""
    labels = np.asarray(labels)
    return np.unique(labels, return_inverse=True)[1].reshape(labels.shape) + start
