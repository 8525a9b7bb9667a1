"""A segmentation pyramid as numpy arrays, and what its hierarchy gives:
the level with about N regions, the saliency (ultrametric contour) map, the
merge tree and the boundaries of a level.

A ``Pyramid`` comes from ``quarrow.pyramid(image)``, from the files of a run
(``Pyramid.read(path_of_the_sil_list)``) or from label arrays:

>>> import numpy as np
>>> p = Pyramid([[[0, 1], [2, 3]],      # level 0: every pixel a region
...              [[7, 7], [5, 3]],      # level 1: the top pixels merged
...              [[1, 1], [1, 1]]])     # level 2: one region
>>> p.labels[1].tolist()                # numbered in order of first appearance
[[0, 0], [1, 2]]
>>> p.region_counts.tolist()
[4, 3, 1]
>>> p.level_for_regions(2)              # 3 and 1 regions are as near: the finer
1
>>> p.saliency().tolist()               # the doubled grid
[[0.0, 0.0, 0.0], [0.5, 0.5, 0.5], [0.0, 0.5, 0.0]]
"""

import collections
import operator

import numpy as np

from . import bsi
from ._files import write_whole


#: The merge tree of a pyramid: one node per region of every level, level 0
#: first. Node ``level_start[L] + label`` is the region ``label`` of level L.
MergeTree = collections.namedtuple("MergeTree", ["parent", "level", "size", "level_start"])
MergeTree.parent.__doc__ = "int32: the node of the next level that holds the node's region; -1 at the top level"
MergeTree.level.__doc__ = "int32: the level of each node"
MergeTree.size.__doc__ = "int32: the pixels of each node's region"
MergeTree.level_start.__doc__ = "int64: the first node of every level, and the node count at the end"


def dense_labels(labels):
    """The regions of a 2-D array of region indexes numbered 0 .. n - 1 in
    the order in which row-major order first meets them (pixel (0, 0) gets
    0), as int32."""
    labels = np.asarray(labels)
    values, first, inverse = np.unique(labels.ravel(), return_index=True, return_inverse=True)
    order = np.empty(values.size, dtype=np.int32)
    order[np.argsort(first, kind="stable")] = np.arange(values.size, dtype=np.int32)
    return order[inverse].reshape(labels.shape)


def _native():
    from . import _require_native  # the package's own check, with its message
    return _require_native()


def _is_tree_name(path):
    return str(path).lower().endswith(".qtree")


class Pyramid:
    """Every level of a segmentation pyramid over one image.

    Attributes:

    - ``labels``: int32 array (levels + 1, height, width); ``labels[L]`` is
      level L, level 0 one region per pixel; every level numbers its regions
      0 .. n - 1 in the order of their first pixel in row-major order.
    - ``region_counts``: int32 array, the number of regions of each level.
    - ``mean_images``: uint8 array (levels + 1, height, width[, 3]), every
      pixel in the mean colour of its region (the level images of a run; level
      0 the image the pyramid was built from), or None when not known.

    A pyramid built in memory (``quarrow.pyramid``) or read from a hierarchy
    file keeps only the hierarchy file's bytes, a few bytes a region: the
    dense ``labels`` and ``mean_images`` are made when first used, and what
    else it gives (``raw_labels``, ``mean_image``, ``saliency``,
    ``merge_tree``, ``altitudes``, ``boundaries``, ``best_cut``) is made
    from the hierarchy a level at a time, without them. ``to_bytes`` and ``save``
    give the hierarchy file itself, the bytes of the command line's
    ``--outputs=tree`` for the same image and arguments.
    """

    def __init__(self, labels, raw_labels=None, mean_images=None, region_counts=None):
        """A pyramid from its label stack (levels + 1, height, width) of any
        integer region indexes: level 0 first, each level a union of regions
        of the level below. ``raw_labels`` are the indexes to give back by
        ``raw_labels(level)`` (by default the ones given); ``labels`` and
        ``region_counts`` are taken as they are when ``raw_labels`` is given."""
        stack = np.asarray(labels)
        if stack.ndim != 3 or stack.shape[0] < 1 or stack.shape[1] < 1 or stack.shape[2] < 1:
            raise ValueError("labels must have the shape (levels + 1, height, width), not %s" % (stack.shape,))
        if stack.dtype.kind not in "iu":
            raise TypeError("labels must hold integers, not %s" % stack.dtype)
        self._tree = None
        self._scales = None
        self._base = None
        if raw_labels is None:
            self._raw = stack
            self._labels = np.stack([dense_labels(level) for level in stack])
            self.region_counts = np.array([level.max() + 1 for level in self._labels], dtype=np.int32)
        else:
            self._raw = raw_labels
            self._labels = stack
            self.region_counts = np.asarray(region_counts, dtype=np.int32)
        self._mean_images = mean_images

    @classmethod
    def from_bytes(cls, data, base_image=None):
        """The pyramid of a hierarchy file's bytes (bytes, bytearray or any
        buffer), checked whole as the programs check the file. ``base_image``
        is the image of level 0 when it is known (uint8 (height, width) or
        (height, width, 3), as the hierarchy); without it ``mean_images`` is
        None and ``mean_image(0)`` unknown. ValueError for bytes that are not
        a valid hierarchy file."""
        data = bytes(data)
        width, height, channels, face_counts, scales = _native().tree_info(data)
        p = cls.__new__(cls)
        p._tree = data
        if base_image is not None:
            base_image = np.ascontiguousarray(base_image, dtype=np.uint8)
            if base_image.shape != ((height, width) if channels == 1 else (height, width, 3)):
                raise ValueError("base_image of the shape %s does not fit the hierarchy's %d x %d pixels with %d "
                                 "channels" % (base_image.shape, width, height, channels))
        p._base = base_image
        p._raw = p._labels = p._mean_images = p._nodes = p._cursor = None
        p.region_counts = np.array([width * height] + [count - 1 for count in face_counts], dtype=np.int32)
        p._scales = None if scales is None else np.array([np.nan] + list(scales), dtype=np.float64)
        p._shape = (height, width)
        return p

    @classmethod
    def read(cls, path):
        """The pyramid of a run's files: its hierarchy file (``.qtree``,
        from ``--outputs=tree``; no level file is read), or its ``.sil`` list
        (the last run in it) and the ``.bsi`` files named there; level 0 one
        region per pixel. ValueError for a file that is not a valid one (or
        not a regular file)."""
        if _is_tree_name(path):
            bsi._refuse_unless_regular(path)
            with open(path, "rb") as f:
                data = f.read()
            try:
                return cls.from_bytes(data)
            except ValueError as error:
                raise ValueError("%s: %s" % (path, error)) from None
        return cls(bsi.read_levels(path))

    def to_bytes(self):
        """The hierarchy file's bytes (``save`` writes them). ValueError for a
        pyramid made from label arrays or a run's list, which has no
        hierarchy file: its colours and altitudes are not known."""
        return self._require_tree()

    def save(self, path):
        """Writes the hierarchy file (``.qtree``) that ``Pyramid.read`` and the
        programs read: written under a temporary name in the same folder and
        renamed when whole, with the modes the umask leaves."""
        write_whole(path, self._require_tree())

    def _require_tree(self):
        if self._tree is None:
            raise ValueError("this pyramid has no hierarchy file: it was made from label arrays or a run's list, "
                             "whose colours and altitudes are not known")
        return self._tree

    @property
    def labels(self):
        if self._labels is None:
            _, self._labels, _ = _native().tree_stacks(self._tree, None, False, True, False)
        return self._labels

    @property
    def mean_images(self):
        if self._mean_images is None and self._tree is not None and self._base is not None:
            _, _, self._mean_images = _native().tree_stacks(self._tree, self._base, False, False, True)
        return self._mean_images

    @property
    def altitudes(self):
        """float64, one per node of ``merge_tree()`` (in its order): the
        largest weight among the edges that joined the parts of the region,
        at its level or below (0 for a pixel); never below its children's.
        ValueError for a pyramid without a hierarchy file."""
        self._require_tree()
        return self._tree_nodes()[4]

    def _tree_nodes(self):
        if self._nodes is None:
            self._nodes = _native().tree_nodes(self._tree)
        return self._nodes

    def _level_cursor(self):
        if self._cursor is None:
            self._cursor = _native().TreeCursor(self._tree)
        return self._cursor

    @property
    def scales(self):
        """float64, one per level: the build's scale at the level (NaN at
        level 0), which never falls; one scale means the same merges on
        every image (docs/quality.md). None for a pyramid without them (made
        from label arrays, a run's list, or a hierarchy file of version 1)."""
        return self._scales

    def level_for_scale(self, scale):
        """The last level whose scale is at most ``scale`` (level 0 when
        every level's is above it), as ``quarrow-eval summary --by scale``
        takes a level of every image. ValueError for a pyramid without
        scales."""
        if self.scales is None:
            raise ValueError("this pyramid has no scales: it was not read from a build's hierarchy file")
        if isinstance(scale, bool) or np.asarray(scale).dtype.kind not in "iuf" or np.asarray(scale).ndim != 0:
            raise TypeError("scale must be a number, not %r" % (scale,))
        if np.isnan(scale):
            raise ValueError("scale must be a number, not nan")
        within = np.nonzero(self.scales[1:] <= float(scale))[0]
        return int(within[-1]) + 1 if len(within) else 0

    @property
    def level_count(self):
        """The number of levels, the base level included."""
        return len(self.region_counts)

    def _level(self, level):
        if isinstance(level, bool):
            raise TypeError("a level is an integer, not %r" % (level,))
        number = operator.index(level)  # TypeError for anything but an integer
        if not 0 <= number < self.level_count:
            raise ValueError("level %d is not in 0 .. %d" % (number, self.level_count - 1))
        return number

    def raw_labels(self, level):
        """Level ``level`` with the region indexes of its source: for a built
        pyramid the face numbers that the run's ``.bsi`` files hold (level 0:
        face 0 for pixel 0, face p + 1 for pixel p above 0 in row-major order,
        face 1 being the background). From a hierarchy file, one level is made
        at a time: levels asked for in increasing order cost one step each."""
        number = self._level(level)
        if self._tree is None:
            return self._raw[number]
        if number == 0:
            faces = np.arange(1, self.region_counts[0] + 1, dtype=np.int32)
            faces[0] = 0
            return faces.reshape(self._shape)
        return self._level_cursor().faces(number)

    def mean_image(self, level):
        """The level image of level ``level``: every pixel in the mean colour
        of its region (level 0: the image the pyramid was built from). From a
        hierarchy file, made without ``mean_images``. ValueError when it is
        not known (level 0 of a pyramid read from a hierarchy file, any level
        of one made from label arrays without ``mean_images``)."""
        number = self._level(level)
        if self._tree is None or self._mean_images is not None:
            if self._mean_images is None:
                raise ValueError("the level images of this pyramid are not known")
            return self._mean_images[number]
        if number == 0:
            if self._base is None:
                raise ValueError("the image of level 0 is not in a hierarchy file")
            return self._base
        return self._level_cursor().image(number)

    def level_for_regions(self, n):
        """The level whose region count is closest to ``n``; between two as
        close, the finer level (the lower number)."""
        if isinstance(n, bool) or np.asarray(n).dtype.kind not in "iuf" or np.asarray(n).ndim != 0:
            raise TypeError("n must be a number, not %r" % (n,))
        if np.isnan(n):
            raise ValueError("n must be a number, not nan")
        distance = np.abs(self.region_counts.astype(np.float64) - float(n))
        return int(np.argmin(distance))  # the first of equal minima

    def boundaries(self, level):
        """bool (height, width): the pixels of level ``level`` whose right or
        lower neighbour lies in another region, so that a border between two
        regions is one pixel wide, on its upper or left side."""
        labels = self.raw_labels(level) if self._tree is not None else self.labels[self._level(level)]
        edge = np.zeros(labels.shape, dtype=bool)
        edge[:, :-1] |= labels[:, 1:] != labels[:, :-1]
        edge[:-1, :] |= labels[1:, :] != labels[:-1, :]
        return edge

    def saliency(self, size="grid"):
        """The ultrametric contour map of the hierarchy, float32.

        On the doubled grid (``size="grid"``, (2 height - 1, 2 width - 1)):
        the element between two 4-adjacent pixels holds the fraction of the
        levels above the base at which the two lie in different regions (0
        where they merge at level 1, 1 where they never merge); pixel
        positions hold 0, crossings the largest of their four neighbouring
        elements. With ``size="image"``, (height, width): each pixel holds
        the largest value of its right and lower boundary elements."""
        if size not in ("grid", "image"):
            raise ValueError('size must be "grid" or "image", not %r' % (size,))
        if self._tree is not None:
            return _native().tree_saliency(self._tree, size == "grid")
        above = self.labels[1:]
        levels = above.shape[0]
        height, width = self.labels.shape[1:]
        if levels == 0:
            across = np.zeros((height, width - 1), dtype=np.float32)
            down = np.zeros((height - 1, width), dtype=np.float32)
        else:
            across = ((above[:, :, 1:] != above[:, :, :-1]).sum(axis=0) / levels).astype(np.float32)
            down = ((above[:, 1:, :] != above[:, :-1, :]).sum(axis=0) / levels).astype(np.float32)
        if size == "image":
            reduced = np.zeros((height, width), dtype=np.float32)
            reduced[:, :-1] = across
            reduced[:-1, :] = np.maximum(reduced[:-1, :], down)
            return reduced
        grid = np.zeros((2 * height - 1, 2 * width - 1), dtype=np.float32)
        grid[0::2, 1::2] = across
        grid[1::2, 0::2] = down
        crossings = np.maximum(np.maximum(across[:-1, :], across[1:, :]), np.maximum(down[:, :-1], down[:, 1:]))
        grid[1::2, 1::2] = crossings
        return grid

    def best_cut(self, k, truths):
        """The best segmentation with exactly ``k`` regions that the
        pyramid's tree holds, against human segmentations: int32 (height,
        width), its regions numbered 0 .. k - 1 in the order of their first
        pixel in row-major order.

        A cut takes regions of any levels above the base (level 1's regions
        are the finest), every pixel in one of them. It scores each region's
        pixels times its best overlap (intersection over union) with a
        region of each ground truth, averaged over the ground truths, summed
        over its regions; of the cuts with ``k`` regions the one returned
        scores highest (``quarrow-eval fragmentation`` gives these scores
        for every k). ``truths`` is one 2-D integer array (or nested list) of
        region indexes of the pyramid's size, or a sequence of them. ValueError when no cut
        has ``k`` regions (fewer than the top level's or more than level
        1's) or a ground truth does not fit; MemoryError, before the work,
        when what the search keeps (about 8 bytes per region per region
        count up to k) would not fit."""
        from . import _integer
        k = _integer(k, "k", 1, 2 ** 31 - 1)
        try:
            if np.ndim(truths) == 2:
                truths = [truths]
        except ValueError:  # a sequence of arrays of different shapes
            pass
        shape = tuple(self.labels.shape[1:]) if self._tree is None else self._shape
        arrays = []
        for truth in truths:
            truth = np.asarray(truth)
            if truth.dtype.kind not in "iu":
                raise TypeError("a ground truth must hold integers, not %s" % truth.dtype)
            if truth.shape != shape:
                raise ValueError("a ground truth of the shape %s does not fit the pyramid's %s" % (truth.shape, shape))
            if truth.size and (truth.min() < -2 ** 31 or truth.max() > 2 ** 31 - 1):
                raise ValueError("a ground truth's region indexes must be signed 32-bit numbers")
            arrays.append(np.ascontiguousarray(truth, dtype=np.int32))
        if not arrays:
            raise ValueError("best_cut needs at least one ground truth")
        if self._tree is not None:
            return _native().tree_best_cut(self._tree, k, arrays)[0]
        if self.level_count < 2:
            raise ValueError("a pyramid of the base level alone has no cut")
        levels = np.ascontiguousarray(self.labels[1:], dtype=np.int32)
        return _native().labels_best_cut(levels, k, arrays)[0]

    def merge_tree(self):
        """The merge tree (a ``MergeTree``) over all regions of all levels.
        ValueError when a region of a level is split between two regions of
        the next (the levels do not nest)."""
        if self._tree is not None:
            return MergeTree(*self._tree_nodes()[:4])
        starts = np.zeros(self.level_count + 1, dtype=np.int64)
        starts[1:] = np.cumsum(self.region_counts, dtype=np.int64)
        nodes = int(starts[-1])
        parent = np.full(nodes, -1, dtype=np.int32)
        level_of = np.repeat(np.arange(self.level_count, dtype=np.int32), self.region_counts)
        size = np.empty(nodes, dtype=np.int32)
        for level in range(self.level_count):
            below = self.labels[level].ravel()
            size[starts[level]:starts[level + 1]] = np.bincount(below, minlength=self.region_counts[level])
            if level + 1 == self.level_count:
                continue
            above = self.labels[level + 1].ravel()
            up = np.empty(self.region_counts[level], dtype=np.int32)
            up[below] = above
            if not np.array_equal(up[below], above):
                raise ValueError("level %d is not a union of regions of level %d" % (level + 1, level))
            parent[starts[level]:starts[level + 1]] = up + starts[level + 1]
        return MergeTree(parent, level_of, size, starts)
