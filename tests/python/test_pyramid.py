"""The native module against the program: quarrow.pyramid must give the
numbers that the command line writes for the same image and arguments, and
refuse what it cannot take with TypeError or ValueError.

Needs the package of a build tree on the path (PYTHONPATH=<build>/python)
and the program in QUARROW_BINARY."""

import os
import shutil
import subprocess
import sys
import tempfile
import threading
import time
import unittest
import warnings

import numpy as np

import quarrow

SAMPLES = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "samples")
BINARY = os.environ.get("QUARROW_BINARY")


def sample(name):
    return os.path.join(SAMPLES, name)


def run_program(folder, image_path, arguments):
    """Runs the program on an image in the folder; returns the levels of its
    .sil list and the paths of its level images, level 1 first. Arguments
    "--name=value" go before the image, as the program's own options do."""
    name = os.path.basename(image_path)
    stem, ext = os.path.splitext(name)
    pattern = "%s_%%02d%s" % (stem, ext)
    leading = [a for a in arguments if a.startswith("--")]
    trailing = [a for a in arguments if not a.startswith("--")]
    subprocess.run([BINARY] + leading + [image_path, pattern] + trailing, cwd=folder, check=True,
                   stdout=subprocess.DEVNULL)
    levels = quarrow.read_levels(os.path.join(folder, pattern % 0 + ".sil"))
    images = [os.path.join(folder, pattern % level) for level in range(1, len(levels))]
    return levels, images


def first_appearance_labels(raw):
    """Dense labels by a plain walk over the pixels in row-major order."""
    seen = {}
    return np.array([[seen.setdefault(v, len(seen)) for v in row] for row in raw.tolist()], dtype=np.int32)


@unittest.skipUnless(BINARY, "QUARROW_BINARY names no program")
class SameAsTheProgramTest(unittest.TestCase):
    # (sample, program arguments, keyword arguments of quarrow.pyramid)
    CASES = [
        ("coffee_60x40.ppm", [], {}),
        ("camera_48x48.pgm", [], {}),
        ("rocket_64x43.ppm", ["-m"], {"reduction": "mies"}),
        ("clock_64x48.pgm", ["-d"], {"reduction": "d3p"}),
        ("chelsea_48x32.ppm", ["120", "-s", "r0.3bcr0.5b2c"], {"k": 120, "steps": "r0.3bcr0.5b2c"}),
        ("camera_48x48.pgm", ["-m", "-s", "r0.2bcr0.1"], {"reduction": "mies", "steps": "r0.2bcr0.1"}),
        ("coffee_60x40.ppm", ["--sigma=0.8", "--min-size=20", "--merge-fraction=0.35", "30"],
         {"k": 30, "sigma": 0.8, "min_size": 20, "merge_fraction": 0.35}),
        ("coffee_60x40.ppm", ["--min-size=0.875%", "--merge-fraction=0.35"],  # 21 of 2400 pixels
         {"min_size": "0.875%", "merge_fraction": 0.35}),
        ("chelsea_48x32.ppm", ["--sigma=1.2", "--min-size=20", "--merge-fraction=0.1", "--small-first=2%",
                               "--tie-order=scattered"],
         {"sigma": 1.2, "min_size": 20, "merge_fraction": 0.1, "small_first": "2%", "tie_order": "scattered"}),
    ]

    def setUp(self):
        self.dir = tempfile.mkdtemp(prefix="quarrow-pyramid-")

    def tearDown(self):
        shutil.rmtree(self.dir, ignore_errors=True)

    def test_levels_labels_and_images_match_the_files_of_a_run(self):
        for number, (name, arguments, keywords) in enumerate(self.CASES):
            with self.subTest(name=name, arguments=arguments):
                folder = os.path.join(self.dir, str(number))
                os.mkdir(folder)
                files, level_images = run_program(folder, sample(name), arguments)
                image = quarrow.read_image(sample(name))
                with warnings.catch_warnings():  # the step string with a part ignored
                    warnings.simplefilter("ignore")
                    p = quarrow.pyramid(image, **keywords)

                self.assertEqual(p.level_count, len(files))
                height, width = image.shape[:2]
                self.assertEqual(p.labels.shape, (len(files), height, width))
                self.assertEqual(p.labels.dtype, np.int32)
                if not keywords.get("sigma"):  # else the base level holds the smoothed image
                    np.testing.assert_array_equal(p.mean_images[0], image)
                for level in range(1, p.level_count):
                    raw = p.raw_labels(level)
                    np.testing.assert_array_equal(raw, files[level], "level %d" % level)
                    np.testing.assert_array_equal(p.labels[level], first_appearance_labels(raw))
                    self.assertEqual(p.region_counts[level], len(np.unique(raw)))
                    np.testing.assert_array_equal(p.mean_images[level], quarrow.read_image(level_images[level - 1]),
                                                  "level image %d" % level)
                self.assertEqual(p.region_counts[0], height * width)
                np.testing.assert_array_equal(p.labels[0].ravel(), np.arange(height * width))
                base_faces = np.arange(1, height * width + 1)
                base_faces[0] = 0  # face 1 is the background
                np.testing.assert_array_equal(p.raw_labels(0).ravel(), base_faces)

    def test_the_hierarchy_file_is_the_programs_and_reads_back_the_same_pyramid(self):
        for number, (name, arguments, keywords) in enumerate(self.CASES):
            with self.subTest(name=name, arguments=arguments):
                folder = os.path.join(self.dir, str(number))
                os.mkdir(folder)
                stem, ext = os.path.splitext(name)
                subprocess.run([BINARY, "--outputs=tree"] + [a for a in arguments if a.startswith("--")] +
                               [sample(name), "t_%02d" + ext] + [a for a in arguments if not a.startswith("--")],
                               cwd=folder, check=True, stdout=subprocess.DEVNULL)
                with open(os.path.join(folder, "t_00%s.qtree" % ext), "rb") as f:
                    program = f.read()
                with warnings.catch_warnings():
                    warnings.simplefilter("ignore")
                    built = quarrow.pyramid(quarrow.read_image(sample(name)), **keywords)
                self.assertEqual(built.to_bytes(), program)

                read = quarrow.Pyramid.read(os.path.join(folder, "t_00%s.qtree" % ext))
                np.testing.assert_array_equal(read.region_counts, built.region_counts)
                np.testing.assert_array_equal(read.labels, built.labels)
                self.assertIsNone(read.mean_images)
                for level in range(1, read.level_count):
                    np.testing.assert_array_equal(read.raw_labels(level), built.raw_labels(level))
                    np.testing.assert_array_equal(read.mean_image(level), built.mean_images[level])
                np.testing.assert_array_equal(read.saliency(), built.saliency())
                for mine, theirs in zip(read.merge_tree(), built.merge_tree()):
                    np.testing.assert_array_equal(mine, theirs)
                np.testing.assert_array_equal(read.altitudes, built.altitudes)

                # What the labels give, as the array-backed pyramid makes it.
                arrays = quarrow.Pyramid(built.labels)
                np.testing.assert_array_equal(arrays.saliency(size="image"), built.saliency(size="image"))
                for mine, theirs in zip(arrays.merge_tree(), built.merge_tree()):
                    np.testing.assert_array_equal(mine, theirs)
                for level in range(built.level_count):
                    np.testing.assert_array_equal(arrays.boundaries(level), built.boundaries(level))

    def test_other_threads_and_thread_counts_change_nothing(self):
        # A random step string draws numbers: builds on four threads at once,
        # each twice, and a build on one thread all give the numbers of one
        # build on its own. The image is large enough for the builds' loops
        # to be split over the worker threads, which the builds then share.
        image = quarrow.read_image(sample("coffee_180x120.ppm"))
        alone = quarrow.pyramid(image, steps="r0.4bcr0.3")
        results = []

        def build():
            for _ in range(2):
                p = quarrow.pyramid(image, steps="r0.4bcr0.3")
                results.append((p.labels, p.mean_images))

        threads = [threading.Thread(target=build) for _ in range(4)]
        for thread in threads:
            thread.start()
        for thread in threads:
            thread.join()
        self.assertEqual(len(results), 8)
        for labels, means in results:
            np.testing.assert_array_equal(labels, alone.labels)
            np.testing.assert_array_equal(means, alone.mean_images)
        quarrow.set_thread_count(1)
        try:
            np.testing.assert_array_equal(quarrow.pyramid(image, steps="r0.4bcr0.3").labels, alone.labels)
        finally:
            quarrow.set_thread_count(0)


class ProcessorsAndNumbersTest(unittest.TestCase):
    def test_the_usable_processors_bound_the_default_and_every_thread_count(self):
        usable = quarrow.usable_processors()
        self.assertGreaterEqual(usable, 1)
        self.assertLessEqual(usable, len(os.sched_getaffinity(0)))
        native = quarrow._native
        try:
            for count, threads in ((0, min(usable, native.thread_count())), (1, 1), (4096, usable)):
                with self.subTest(count=count):
                    quarrow.set_thread_count(count)
                    self.assertEqual(native.thread_count(), threads)
        finally:
            quarrow.set_thread_count(0)

    def test_option_text_is_read_as_the_programs_read_it(self):
        whole = quarrow.number_argument("whole", 1, 4096)
        decimal = quarrow.number_argument("decimal", 0.0, 100.0)
        for convert, text, value in ((whole, "3", 3), (whole, "0004", 4), (decimal, "0.8", 0.8),
                                     (decimal, ".5", 0.5), (decimal, "1e-3", 0.001), (decimal, "100", 100.0)):
            with self.subTest(text=text):
                self.assertEqual(convert(text), value)
        for convert, text in ((whole, " 3"), (whole, "+3"), (whole, "0"), (whole, "4097"), (whole, "3.0"),
                              (decimal, " 1"), (decimal, "0x10"), (decimal, "inf"), (decimal, "nan"),
                              (decimal, "100.5"), (decimal, "-0"), (decimal, "0.5\0junk"), (decimal, "\ud800")):
            with self.subTest(text=text):
                with self.assertRaises(ValueError):
                    convert(text)


class ArgumentsTest(unittest.TestCase):
    def setUp(self):
        self.image = quarrow.read_image(sample("camera_48x48.pgm"))

    def test_any_strides_give_the_result_of_the_contiguous_copy(self):
        colour = quarrow.read_image(sample("coffee_60x40.ppm"))
        for view in (colour[::-1, ::2], colour.transpose(1, 0, 2), np.asfortranarray(self.image)):
            with self.subTest(shape=view.shape, strides=view.strides):
                np.testing.assert_array_equal(quarrow.pyramid(view).labels,
                                              quarrow.pyramid(np.ascontiguousarray(view)).labels)

    def test_bad_arguments_raise_without_a_crash(self):
        image = self.image
        cases = [
            (TypeError, [[1, 2], [3, 4]], {}),
            (TypeError, image.astype(np.float32), {}),
            (TypeError, image.astype(bool), {}),
            (TypeError, image.astype(np.int32), {}),
            (ValueError, np.zeros((4, 4, 4), np.uint8), {}),
            (ValueError, np.zeros(16, np.uint8), {}),
            (ValueError, np.zeros((1, 5), np.uint8), {}),
            (ValueError, np.zeros((5, 1, 3), np.uint8), {}),
            (ValueError, image, {"reduction": "MIS"}),
            (ValueError, image, {"reduction": "fast"}),
            (ValueError, image, {"k": 0}),
            (ValueError, image, {"k": -5}),
            (ValueError, image, {"k": 2**31}),
            (TypeError, image, {"k": 1.5}),
            (TypeError, image, {"k": True}),
            (TypeError, image, {"k": "300"}),
            (TypeError, image, {"steps": None}),
            (ValueError, image, {"steps": "b\0c"}),
            (ValueError, image, {"sigma": -1.0}),
            (ValueError, image, {"sigma": float("nan")}),
            (ValueError, image, {"min_size": -1}),
            (TypeError, image, {"min_size": 2.0}),
            (ValueError, image, {"min_size": "100.5%"}),
            (ValueError, image, {"min_size": "0.1 %"}),
            (ValueError, image, {"min_size": "-1"}),
            (ValueError, image, {"small_first": -1}),
            (ValueError, image, {"small_first": "0.5"}),
            (TypeError, image, {"small_first": 0.5}),
            (ValueError, image, {"tie_order": "random"}),
            (ValueError, image, {"tie_order": None}),
            (ValueError, image, {"merge_fraction": 0.0}),
            (ValueError, image, {"merge_fraction": -0.5}),
            (ValueError, image, {"merge_fraction": 1.5}),
            (ValueError, image, {"merge_fraction": float("nan")}),
            (TypeError, image, {"merge_fraction": "0.5"}),
            # Text UTF-8 cannot hold, numbers no float holds: the errors of
            # the keyword, never the binding's nor an OverflowError.
            (ValueError, image, {"steps": "b\ud800c"}),
            (ValueError, image, {"sigma": 2**1100}),
            (ValueError, image, {"merge_fraction": -2**1100}),
            (ValueError, image, {"sigma": 100.5}),
        ]
        for error, value, keywords in cases:
            with self.subTest(error=error.__name__, keywords=keywords, value=getattr(value, "shape", value)):
                with self.assertRaises(error) as caught:
                    quarrow.pyramid(value, **keywords)
                self.assertTrue(str(caught.exception))

    def test_what_the_command_line_warns_about_is_a_warning(self):
        cases = [
            ("bc", []),
            ("bcx", ["'x' is not a step command"]),
            ("b\u00e9c", ["'\u00e9' is not a step command"]),  # the letter, not its first byte
            ("r2bc", ["above 1 counts as 1 and rejects every candidate edge",
                      "no level was built: every candidate edge was rejected"]),
        ]
        for steps, expected in cases:
            with self.subTest(steps=steps):
                with warnings.catch_warnings(record=True) as caught:
                    warnings.simplefilter("always")
                    p = quarrow.pyramid(self.image, steps=steps)
                self.assertEqual(len(caught), len(expected), [str(w.message) for w in caught])
                for warning, text in zip(caught, expected):
                    self.assertIs(warning.category, UserWarning)
                    self.assertIn(text, str(warning.message))
                self.assertEqual(p.level_count == 1, steps == "r2bc")

    def test_smoothing_and_minimum_size_take_effect(self):
        plain = quarrow.pyramid(self.image)
        smoothed = quarrow.pyramid(self.image, sigma=1.0)
        self.assertFalse(np.array_equal(smoothed.mean_images[0], self.image))
        self.assertNotEqual(plain.region_counts.tolist(), smoothed.region_counts.tolist())
        sized = quarrow.pyramid(self.image, min_size=20)
        self.assertNotEqual(plain.region_counts.tolist(), sized.region_counts.tolist())

    def test_a_build_releases_the_interpreter_lock(self):
        # A thread that notes the longest pause between its steps: a build
        # that held the lock would stop it for the whole build.
        image = quarrow.read_image(sample("coffee_481x321.ppm"))
        longest = [0.0]
        running = threading.Event()
        stop = threading.Event()

        def watch():
            last = time.perf_counter()
            running.set()
            while not stop.is_set():
                now = time.perf_counter()
                longest[0] = max(longest[0], now - last)
                last = now

        watcher = threading.Thread(target=watch)
        watcher.start()
        running.wait()
        start = time.perf_counter()
        quarrow.pyramid(image)
        duration = time.perf_counter() - start
        stop.set()
        watcher.join()
        self.assertLess(longest[0], duration / 2)

    def test_a_build_writes_no_file(self):
        folder = tempfile.mkdtemp(prefix="quarrow-nofile-")
        try:
            script = ("import quarrow; quarrow.pyramid(quarrow.read_image(%r), steps='r0.2bc')"
                      % sample("clock_64x48.pgm"))
            subprocess.run([sys.executable, "-B", "-c", script], cwd=folder, check=True)
            self.assertEqual(os.listdir(folder), [])
        finally:
            shutil.rmtree(folder)

    def test_unreadable_files_raise_value_error(self):
        folder = tempfile.mkdtemp(prefix="quarrow-read-")
        try:
            broken = os.path.join(folder, "broken.ppm")
            with open(broken, "wb") as f:
                f.write(b"P6\n4 4\n255\n\x00\x01")
            for path in (broken, os.path.join(folder, "missing.png")):
                with self.subTest(path=path):
                    with self.assertRaises(ValueError):
                        quarrow.read_image(path)
            with self.assertRaises(ValueError):
                quarrow.read_segmentation(broken)
        finally:
            shutil.rmtree(folder)


if __name__ == "__main__":
    unittest.main(verbosity=2)
