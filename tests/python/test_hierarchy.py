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


class HierarchyFileTest(unittest.TestCase):
    """A pyramid that keeps its hierarchy file: what it holds, what it makes
    on demand, how it is saved and read, and what is refused."""

    @classmethod
    def setUpClass(cls):
        cls.image = quarrow.read_image(os.path.join(SAMPLES, "coffee_60x40.ppm"))
        cls.p = quarrow.pyramid(cls.image, merge_fraction=0.1)

    def setUp(self):
        self.dir = tempfile.mkdtemp(prefix="quarrow-tree-")

    def tearDown(self):
        shutil.rmtree(self.dir, ignore_errors=True)

    def test_a_build_holds_its_hierarchy_not_its_levels_by_pixel(self):
        # Many levels: the hierarchy file is a small part of one label stack,
        # and nothing by pixel is made until it is asked for.
        import tracemalloc
        tracemalloc.start()
        try:
            p = quarrow.pyramid(self.image, merge_fraction=0.1)
            held, _ = tracemalloc.get_traced_memory()
        finally:
            tracemalloc.stop()
        stack = p.level_count * self.image.shape[0] * self.image.shape[1] * 4
        self.assertGreater(p.level_count, 100)
        self.assertLess(held, stack / 10)
        self.assertLess(len(p.to_bytes()), stack / 20)
        self.assertEqual(p.labels.shape, (p.level_count,) + self.image.shape[:2])

    def test_altitudes_never_fall_towards_the_root(self):
        tree = self.p.merge_tree()
        altitudes = self.p.altitudes
        self.assertEqual(altitudes.dtype, np.float64)
        self.assertEqual(altitudes.shape, tree.parent.shape)
        self.assertTrue(np.all(altitudes[:tree.level_start[1]] == 0))
        inner = np.flatnonzero(tree.parent >= 0)
        self.assertTrue(np.all(altitudes[tree.parent[inner]] >= altitudes[inner]))
        # A region of one part is that part unchanged; a merged one has an
        # edge inside it, and every edge weighs more than 0.
        children = np.bincount(tree.parent[inner], minlength=tree.parent.size)
        only = inner[children[tree.parent[inner]] == 1]
        np.testing.assert_array_equal(altitudes[tree.parent[only]], altitudes[only])
        self.assertTrue(np.all(altitudes[children >= 2] > 0))
        self.assertGreater(int((children >= 2).sum()), 0)

    def test_scales_never_fall_and_choose_the_last_level_within(self):
        scales = self.p.scales
        self.assertEqual(scales.shape, (self.p.level_count,))
        self.assertTrue(np.isnan(scales[0]))
        self.assertTrue(np.all(np.diff(scales[1:]) >= 0))
        # Levels of one contraction step share its scale: the last of them is taken.
        for level in range(1, self.p.level_count):
            taken = self.p.level_for_scale(scales[level])
            self.assertEqual(scales[taken], scales[level])
            self.assertTrue(taken == self.p.level_count - 1 or scales[taken + 1] > scales[level])
        self.assertEqual(self.p.level_for_scale(scales[1] - 1), 0)
        self.assertEqual(self.p.level_for_scale(float("inf")), self.p.level_count - 1)
        # Levels made from label arrays have none.
        plain = quarrow.Pyramid(self.p.labels)
        self.assertIsNone(plain.scales)
        with self.assertRaises(ValueError):
            plain.level_for_scale(1.0)
        with self.assertRaises(TypeError):
            self.p.level_for_scale("1")

    def test_save_writes_the_bytes_whole_and_read_gives_them_back(self):
        path = os.path.join(self.dir, "cup_00.ppm.qtree")
        umask = os.umask(0o027)
        try:
            self.p.save(path)
        finally:
            os.umask(umask)
        self.assertEqual(os.listdir(self.dir), ["cup_00.ppm.qtree"])
        self.assertEqual(os.stat(path).st_mode & 0o777, 0o640)
        with open(path, "rb") as f:
            self.assertEqual(f.read(), self.p.to_bytes())
        again = quarrow.Pyramid.read(path)
        self.assertEqual(again.to_bytes(), self.p.to_bytes())
        np.testing.assert_array_equal(again.labels, self.p.labels)
        from_bytes = quarrow.Pyramid.from_bytes(bytearray(self.p.to_bytes()), base_image=self.p.mean_image(0))
        np.testing.assert_array_equal(from_bytes.mean_images, self.p.mean_images)

    def test_what_is_refused(self):
        good = self.p.to_bytes()
        cut = os.path.join(self.dir, "cut.qtree")
        with open(cut, "wb") as f:
            f.write(good[:-5])
        os.mkfifo(os.path.join(self.dir, "fifo.qtree"))
        for call, message in [
            (lambda: quarrow.Pyramid.from_bytes(b"QTRE"), "not a hierarchy file: shorter than its header"),
            (lambda: quarrow.Pyramid.from_bytes(good + b"\0"), "1 bytes follow the last level"),
            (lambda: quarrow.Pyramid.read(cut), "cut.qtree: not a valid hierarchy file: level "),
            (lambda: quarrow.Pyramid.read(os.path.join(self.dir, "fifo.qtree")), "not a regular file"),
            (lambda: quarrow.Pyramid.from_bytes(good, base_image=np.zeros((3, 3), np.uint8)), "does not fit"),
            (lambda: quarrow.Pyramid.read(cut.replace("cut", "missing")), "No such file"),
            (lambda: small_pyramid().to_bytes(), "has no hierarchy file"),
            (lambda: small_pyramid().altitudes, "has no hierarchy file"),
            (lambda: small_pyramid().mean_image(1), "not known"),
            (lambda: quarrow.Pyramid.from_bytes(good).mean_image(0), "not in a hierarchy file"),
            (lambda: self.p.raw_labels(self.p.level_count), "is not in 0 .."),
        ]:
            with self.subTest(message=message):
                with self.assertRaises((ValueError, OSError)) as caught:
                    call()
                self.assertIn(message, str(caught.exception))


class BestCutTest(unittest.TestCase):
    # Six pixels in a row against the truth xxxyyy, worked by hand (as in
    # docs/evaluation.md): of three regions, {0123}{4}{5} (11/18) beats
    # level 2's {01}{23}{45} (19/36).
    SIX = [np.arange(6).reshape(1, 6), [[0, 1, 2, 3, 4, 5]], [[0, 0, 1, 1, 2, 2]], [[0, 0, 0, 0, 1, 1]],
           [[0, 0, 0, 0, 0, 0]]]
    TRUTH = np.array([[7, 7, 7, 3, 3, 3]], dtype=np.int64)

    def test_the_best_cut_of_a_hand_worked_pyramid(self):
        p = quarrow.Pyramid(self.SIX)
        for k, labels in [(1, [0] * 6), (2, [0, 0, 0, 0, 1, 1]), (3, [0, 0, 0, 0, 1, 2]), (4, [0, 0, 1, 2, 3, 3]),
                          (6, [0, 1, 2, 3, 4, 5])]:
            with self.subTest(k=k):
                cut = p.best_cut(k, self.TRUTH)
                self.assertEqual(cut.dtype, np.int32)
                self.assertEqual(cut.tolist(), [labels])
        # Several truths as a sequence; the same truth twice is the same cut.
        self.assertEqual(p.best_cut(3, [self.TRUTH, self.TRUTH]).tolist(), [[0, 0, 0, 0, 1, 2]])

    def test_a_built_pyramid_cut_is_made_of_its_regions_and_scores_as_the_evaluator_says(self):
        image = quarrow.read_image(os.path.join(SAMPLES, "coffee_60x40.ppm"))
        p = quarrow.pyramid(image)
        truths = [p.labels[8], p.labels[14]]
        regions_of_levels = set()
        for level in range(1, p.level_count):
            for label in range(p.region_counts[level]):
                regions_of_levels.add(np.flatnonzero(p.labels[level].ravel() == label).tobytes())
        for k in (p.region_counts[-1], 5, 40, p.region_counts[1]):
            with self.subTest(k=k):
                cut = p.best_cut(k, truths)
                np.testing.assert_array_equal(cut, quarrow.dense_labels(cut))
                self.assertEqual(cut.max() + 1, k)
                for label in range(k):
                    self.assertIn(np.flatnonzero(cut.ravel() == label).tobytes(), regions_of_levels)
                # The score by hand from the pixels, against the module's.
                _, score = quarrow._native.tree_best_cut(p.to_bytes(), int(k), truths)
                total = 0.0
                for label in range(k):
                    region = cut == label
                    best = []
                    for truth in truths:
                        overlaps = [(region & (truth == t)).sum() / (region | (truth == t)).sum()
                                    for t in np.unique(truth[region])]
                        best.append(max(overlaps))
                    total += region.sum() * np.mean(best)
                self.assertAlmostEqual(score, total / cut.size, places=9)
        # The same cut from the label arrays alone.
        np.testing.assert_array_equal(quarrow.Pyramid(p.labels).best_cut(40, truths), p.best_cut(40, truths))

    def test_what_is_refused(self):
        p = quarrow.Pyramid(self.SIX)
        for error, call, message in [
            (ValueError, lambda: p.best_cut(0, self.TRUTH), "k must be from 1"),
            (ValueError, lambda: p.best_cut(7, self.TRUTH), "no cut has 7 regions: the cuts of this tree have 1 to 6"),
            (TypeError, lambda: p.best_cut(True, self.TRUTH), "k must be an integer"),
            (TypeError, lambda: p.best_cut(2.0, self.TRUTH), "k must be an integer"),
            (ValueError, lambda: p.best_cut(2, np.zeros((2, 3), np.int32)), "does not fit"),
            (TypeError, lambda: p.best_cut(2, self.TRUTH.astype(float)), "must hold integers"),
            (ValueError, lambda: p.best_cut(2, self.TRUTH + 2 ** 40), "signed 32-bit"),
            (ValueError, lambda: p.best_cut(2, []), "at least one ground truth"),
            (ValueError, lambda: quarrow.Pyramid([[[0, 1]], [[0, 0]], [[0, 1]]]).best_cut(1, [[1, 1]]),
             "level 2: "),
            (ValueError, lambda: quarrow.Pyramid([[[0, 1]]]).best_cut(1, [[1, 1]]), "base level alone"),
        ]:
            with self.subTest(message=message):
                with self.assertRaises(error) as caught:
                    call()
                self.assertIn(message, str(caught.exception))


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
