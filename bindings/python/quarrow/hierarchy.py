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
        if raw_labels is None:
            self._raw = stack
            self.labels = np.stack([dense_labels(level) for level in stack])
            self.region_counts = np.array([level.max() + 1 for level in self.labels], dtype=np.int32)
        else:
            self._raw = raw_labels
            self.labels = stack
            self.region_counts = np.asarray(region_counts, dtype=np.int32)
        self.mean_images = mean_images

    @classmethod
    def read(cls, sil_path):
        """The pyramid of a run's files: its ``.sil`` list (the last run in
        it) and the ``.bsi`` files named there; level 0 one region per pixel."""
        return cls(bsi.read_levels(sil_path))

    @property
    def level_count(self):
        """The number of levels, the base level included."""
        return self.labels.shape[0]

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
        face 1 being the background)."""
        return self._raw[self._level(level)]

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
        labels = self.labels[self._level(level)]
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

    def merge_tree(self):
        """The merge tree (a ``MergeTree``) over all regions of all levels.
        ValueError when a region of a level is split between two regions of
        the next (the levels do not nest)."""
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
