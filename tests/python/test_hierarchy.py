"""The hierarchy helpers of quarrow.Pyramid on small pyramids worked by
hand, and their properties on a built pyramid."""

import doctest
import os
import shutil
import subprocess
import tempfile
import unittest

import numpy as np

import quarrow
import quarrow.hierarchy

SAMPLES = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "samples")

# A 3 by 3 image with two levels above the base; the numbers are arbitrary
# region indexes, as in a run's files.
#
#   level 1    level 2
#   5 5 9      1 1 1
#   5 5 9      1 1 1
#   7 7 9      2 2 1
LEVEL_1 = [[5, 5, 9], [5, 5, 9], [7, 7, 9]]
LEVEL_2 = [[1, 1, 1], [1, 1, 1], [2, 2, 1]]


def small_pyramid():
    return quarrow.Pyramid([np.arange(9).reshape(3, 3), LEVEL_1, LEVEL_2])


class HandWorkedPyramidTest(unittest.TestCase):
    def test_labels_are_dense_in_order_of_first_appearance(self):
        p = small_pyramid()
        self.assertEqual(p.labels.dtype, np.int32)
        self.assertEqual(p.labels[1].tolist(), [[0, 0, 1], [0, 0, 1], [2, 2, 1]])
        self.assertEqual(p.labels[2].tolist(), [[0, 0, 0], [0, 0, 0], [1, 1, 0]])
        self.assertEqual(p.region_counts.tolist(), [9, 3, 2])
        self.assertEqual(p.raw_labels(1).tolist(), LEVEL_1)

    def test_level_for_regions_takes_the_closest_and_the_finer_of_two(self):
        p = small_pyramid()  # 9, 3 and 2 regions
        for n, level in [(9, 0), (100, 0), (6, 0), (5, 1), (3, 1), (2.5, 1), (2, 2), (0, 2)]:
            with self.subTest(n=n):
                self.assertEqual(p.level_for_regions(n), level)

    def test_saliency_on_the_doubled_grid(self):
        # Between pixels: the share of the two levels that separate them.
        # (0,1)|(0,2) split at level 1 only: 1/2; (2,1)|(2,2) and the pairs
        # across rows 1 and 2 in columns 0 and 1 never merge: 1. Crossings
        # take the largest of their four elements.
        expected = [
            [0, 0, 0, .5, 0],
            [0, 0, 0, .5, 0],
            [0, 0, 0, .5, 0],
            [1, 1, 1, 1, 0],
            [0, 0, 0, 1, 0],
        ]
        saliency = small_pyramid().saliency()
        self.assertEqual(saliency.dtype, np.float32)
        self.assertEqual(saliency.tolist(), expected)

    def test_saliency_on_the_pixels_takes_the_right_and_lower_boundary(self):
        self.assertEqual(small_pyramid().saliency(size="image").tolist(),
                         [[0, .5, 0], [1, 1, 0], [0, 1, 0]])

    def test_boundaries_of_each_level(self):
        p = small_pyramid()
        self.assertEqual(p.boundaries(0).tolist(), [[1, 1, 1], [1, 1, 1], [1, 1, 0]])
        self.assertEqual(p.boundaries(1).tolist(), [[0, 1, 0], [1, 1, 0], [0, 1, 0]])
        self.assertEqual(p.boundaries(2).tolist(), [[0, 0, 0], [1, 1, 0], [0, 1, 0]])

    def test_merge_tree(self):
        tree = small_pyramid().merge_tree()
        # Nodes 0..8 the pixels, 9..11 the regions of level 1, 12 and 13 those of level 2.
        self.assertEqual(tree.level_start.tolist(), [0, 9, 12, 14])
        self.assertEqual(tree.parent.tolist(), [9, 9, 10, 9, 9, 10, 11, 11, 10, 12, 12, 13, -1, -1])
        self.assertEqual(tree.level.tolist(), [0] * 9 + [1] * 3 + [2] * 2)
        self.assertEqual(tree.size.tolist(), [1] * 9 + [4, 3, 2, 7, 2])
        self.assertEqual(tree.parent.dtype, np.int32)

    def test_a_lone_base_level(self):
        p = quarrow.Pyramid([[[0, 1], [2, 3]]])
        self.assertEqual(p.saliency().tolist(), [[0, 0, 0], [0, 0, 0], [0, 0, 0]])
        self.assertEqual(p.merge_tree().parent.tolist(), [-1, -1, -1, -1])

    def test_what_is_refused(self):
        p = small_pyramid()
        with self.assertRaises(ValueError):  # level 2 splits a region of level 1
            quarrow.Pyramid([[[0, 1], [2, 3]], [[0, 0], [1, 1]], [[0, 1], [1, 1]]]).merge_tree()
        for error, call in [
            (ValueError, lambda: p.boundaries(3)),
            (ValueError, lambda: p.raw_labels(-1)),
            (TypeError, lambda: p.boundaries(1.0)),
            (TypeError, lambda: p.boundaries(True)),
            (ValueError, lambda: p.saliency(size="half")),
            (TypeError, lambda: p.level_for_regions("3")),
            (ValueError, lambda: p.level_for_regions(float("nan"))),
            (ValueError, lambda: quarrow.Pyramid(np.zeros((2, 2)))),
            (TypeError, lambda: quarrow.Pyramid(np.zeros((1, 2, 2)))),
        ]:
            with self.subTest(error=error.__name__):
                self.assertRaises(error, call)


class BuiltPyramidTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.p = quarrow.pyramid(quarrow.read_image(os.path.join(SAMPLES, "rocket_64x43.ppm")))

    def test_the_merge_tree_nests_and_its_sizes_add_up(self):
        tree = self.p.merge_tree()
        pixels = self.p.labels[0].size
        for level in range(self.p.level_count):
            nodes = slice(tree.level_start[level], tree.level_start[level + 1])
            self.assertEqual(int(tree.size[nodes].sum()), pixels, "level %d" % level)
        # Every node is as large as its children together.
        inner = tree.parent >= 0
        sums = np.bincount(tree.parent[inner], weights=tree.size[inner], minlength=tree.size.size)
        has_children = tree.level > 0
        np.testing.assert_array_equal(sums[has_children], tree.size[has_children])
        self.assertTrue(np.all(tree.level[tree.parent[inner]] == tree.level[inner] + 1))

    def test_saliency_thresholds_give_the_boundaries_of_each_level(self):
        levels = self.p.level_count - 1
        grid = self.p.saliency()
        np.testing.assert_array_equal(np.round(grid * levels), np.round(grid * levels).astype(int))
        self.assertTrue(np.all(grid[0::2, 0::2] == 0))
        pixels = self.p.saliency(size="image")
        for level in range(1, self.p.level_count):
            np.testing.assert_array_equal(self.p.boundaries(level), pixels >= np.float32(level / levels),
                                          "level %d" % level)


@unittest.skipUnless(os.environ.get("QUARROW_BINARY") and os.environ.get("QUARROW_VIEW_BINARY"),
                     "QUARROW_BINARY and QUARROW_VIEW_BINARY name no programs")
class ViewerTest(unittest.TestCase):
    def test_the_viewers_ucm_is_the_saliency_of_the_runs_files(self):
        folder = tempfile.mkdtemp(prefix="quarrow-ucm-")
        try:
            sample = os.path.join(SAMPLES, "clock_64x48.pgm")
            subprocess.run([os.environ["QUARROW_BINARY"], sample, "c_%02d.pgm", "-m"], cwd=folder, check=True,
                           stdout=subprocess.DEVNULL)
            subprocess.run([os.environ["QUARROW_VIEW_BINARY"], "ucm", "c_00.pgm.sil", "ucm.png"], cwd=folder,
                           check=True)
            from_files = quarrow.Pyramid.read(os.path.join(folder, "c_00.pgm.sil"))
            built = quarrow.pyramid(quarrow.read_image(sample), reduction="mies")
            np.testing.assert_array_equal(from_files.saliency(), built.saliency())
            picture = quarrow.read_image(os.path.join(folder, "ucm.png"))
            grey = np.floor(255.0 * (1.0 - built.saliency().astype(np.float64)) + 0.5).astype(np.uint8)
            self.assertEqual(picture.shape, grey.shape + (3,))
            for channel in range(3):
                np.testing.assert_array_equal(picture[..., channel], grey)
        finally:
            shutil.rmtree(folder)


def load_tests(loader, tests, ignore):
    tests.addTests(doctest.DocTestSuite(quarrow.hierarchy))
    return tests


if __name__ == "__main__":
    unittest.main(verbosity=2)
