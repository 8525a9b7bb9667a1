"""Tests of the package's readers (quarrow.bsi, numpy only): their doctests,
files built byte by byte from the format, lists holding several runs, and a
real run of the program (when QUARROW_BINARY names it) whose level images
must agree with its segment-index files. They run with the package's
source folder on the path too, where the native part is missing."""

import doctest
import importlib.util
import os
import resource
import shutil
import struct
import subprocess
import tempfile
import unittest

import numpy as np

from quarrow import bsi

SAMPLES = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "samples")


def bsi_bytes(width, height, indexes, magic=0x00425349, version=1):
    return struct.pack("<4i", magic, version, width, height) + struct.pack("<%di" % len(indexes), *indexes)


def read_ppm(path):
    """A raw P6 file with maximum value 255 as a (height, width, 3) array."""
    with open(path, "rb") as f:
        data = f.read()
    fields = data.split(maxsplit=4)
    assert fields[0] == b"P6" and fields[3] == b"255", fields[:4]
    width, height = int(fields[1]), int(fields[2])
    # The samples are the file's tail (splitting would eat leading blanks).
    return np.frombuffer(data[-width * height * 3:], dtype=np.uint8).reshape(height, width, 3)


class TempDirTest(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.mkdtemp(prefix="quarrow-python-")

    def tearDown(self):
        shutil.rmtree(self.dir, ignore_errors=True)

    def path(self, name):
        return os.path.join(self.dir, name)

    def write(self, name, data):
        with open(self.path(name), "wb") as f:
            f.write(data)
        return self.path(name)


class ReadBsiTest(TempDirTest):
    def test_the_two_by_one_example_of_the_format(self):
        # The 24 bytes of docs/file-formats.md: a 2 by 1 grid holding 5 and 7.
        path = self.write("example.bsi", bytes.fromhex("49534200 01000000 02000000 01000000 05000000 07000000"))
        labels = bsi.read_bsi(path)
        self.assertEqual(labels.dtype, np.int32)
        self.assertEqual(labels.tolist(), [[5, 7]])

    def test_rows_of_pixels_become_rows_of_the_array(self):
        # 3 by 2: row 0 holds 0 1 2, row 1 holds 10 11 -1.
        path = self.write("rows.bsi", bsi_bytes(3, 2, [0, 1, 2, 10, 11, -1]) + b"ignored")
        labels = bsi.read_bsi(path)
        self.assertEqual(labels.shape, (2, 3))
        self.assertEqual(labels[1, 0], 10)  # column 0, row 1
        self.assertEqual(labels[1, 2], -1)

    def test_invalid_files_are_refused(self):
        cases = {
            "short-header.bsi": bsi_bytes(1, 1, [])[:12],
            "magic.bsi": bsi_bytes(1, 1, [0], magic=0x00425350),
            "version.bsi": bsi_bytes(1, 1, [0], version=2),
            "zero-width.bsi": bsi_bytes(0, 1, []),
            "negative.bsi": bsi_bytes(2, -1, []),
            "huge.bsi": bsi_bytes(65536, 65536, []),
            "short-data.bsi": bsi_bytes(2, 2, [1, 2, 3]),
        }
        for name, data in cases.items():
            with self.subTest(name):
                with self.assertRaises(ValueError):
                    bsi.read_bsi(self.write(name, data))
        with self.assertRaises(OSError):
            bsi.read_bsi(self.path("missing.bsi"))

    def test_only_the_header_is_read_before_it_is_checked(self):
        # A 3 GB sparse file with a bad header: read whole, it took 3.1 GB.
        path = self.path("sparse.bsi")
        with open(path, "wb") as f:
            f.write(bsi_bytes(1, 1, [0], magic=0x00425350))
            f.truncate(3 << 30)
        with self.assertRaises(ValueError):
            bsi.read_bsi(path)
        peak_kb = resource.getrusage(resource.RUSAGE_SELF).ru_maxrss
        self.assertLess(peak_kb, 1 << 20)  # far below the file's 3 GB
        # A valid header: exactly 4 * w * h bytes are read, the rest ignored.
        path = self.write("trailing.bsi", bsi_bytes(2, 1, [5, 7]) + b"\xff" * 4)
        self.assertEqual(bsi.read_bsi(path).tolist(), [[5, 7]])
        # The error says how much of the indexes is there.
        path = self.write("short.bsi", bsi_bytes(2, 2, [1, 2, 3]))
        with self.assertRaisesRegex(ValueError, "12 of 16 bytes"):
            bsi.read_bsi(path)

    def test_devices_and_fifos_are_refused_without_reading(self):
        # A list as much as a level: either would block on a FIFO's open.
        for read, extension in ((bsi.read_bsi, ".bsi"), (bsi.read_sil, ".sil"), (bsi.read_levels, ".sil")):
            fifo = self.path("fifo-%s%s" % (read.__name__, extension))
            os.mkfifo(fifo)
            names = [fifo]
            if os.path.exists("/dev/zero"):
                os.symlink("/dev/zero", self.path("zero-%s%s" % (read.__name__, extension)))
                names.append(self.path("zero-%s%s" % (read.__name__, extension)))
            for name in names:
                with self.subTest(name):
                    with self.assertRaisesRegex(ValueError, "not a regular file"):
                        read(name)

    def test_write_gives_the_bytes_of_the_format(self):
        path = self.path("out.bsi")
        bsi.write_bsi(path, [[5, 7]])
        with open(path, "rb") as f:
            self.assertEqual(f.read(), bsi_bytes(2, 1, [5, 7]))
        for bad in ([], [1, 2], [[2**31]], np.zeros((2, 2, 2))):
            with self.assertRaises(ValueError):
                bsi.write_bsi(path, bad)

    def test_region_count_and_relabel(self):
        labels = np.array([[9, 9, -4], [30, 9, -4]])
        self.assertEqual(bsi.region_count(labels), 3)
        self.assertEqual(bsi.relabel(labels).tolist(), [[1, 1, 0], [2, 1, 0]])
        self.assertEqual(bsi.relabel(labels, start=1).tolist(), [[2, 2, 1], [3, 2, 1]])

    @unittest.skipUnless(importlib.util.find_spec("skimage"), "scikit-image is not installed")
    def test_labels_from_one_are_all_counted_as_regions(self):
        from skimage.measure import regionprops
        # Region 0 is a real region of a level; regionprops leaves label 0 out.
        labels = np.array([[0, 0, 3], [0, 5, 3]])
        self.assertEqual(len(regionprops(labels)), 2)
        props = regionprops(bsi.relabel(labels, start=1))
        self.assertEqual(sorted(p.area for p in props), [1, 2, 3])


class ReadSilTest(TempDirTest):
    def test_the_last_of_several_runs_is_read(self):
        # A first run of three levels, then a run of two with the same pattern.
        sil = self.write("lv_00.ppm.sil", b"lv_01.ppm.bsi\nlv_02.ppm.bsi\r\nlv_03.ppm.bsi\n\n"
                                          b"lv_01.ppm.bsi\nlv_02.ppm.bsi\n")
        self.assertEqual(bsi.read_sil(sil), [self.path("lv_01.ppm.bsi"), self.path("lv_02.ppm.bsi")])
        runs = bsi.read_sil(sil, all_runs=True)
        self.assertEqual([len(run) for run in runs], [3, 2])
        # Names beginning with "/" are kept; an empty list has no runs.
        self.assertEqual(bsi.read_sil(self.write("abs.sil", b"/data/a.bsi\n")), ["/data/a.bsi"])
        self.assertEqual(bsi.read_sil(self.write("empty.sil", b"\n")), [])

    def test_read_levels_stacks_the_base_and_every_level(self):
        self.write("a_1.bsi", bsi_bytes(2, 2, [3, 3, 4, 4]))
        self.write("a_2.bsi", bsi_bytes(2, 2, [8, 8, 8, 8]))
        levels = bsi.read_levels(self.write("a.sil", b"a_1.bsi\na_2.bsi\n"))
        self.assertEqual(levels.shape, (3, 2, 2))
        self.assertEqual(levels[0].tolist(), [[0, 1], [2, 3]])
        self.assertEqual(levels[1].tolist(), [[3, 3], [4, 4]])
        self.assertEqual(levels[2].tolist(), [[8, 8], [8, 8]])

        self.write("b_1.bsi", bsi_bytes(2, 1, [0, 1]))
        with self.assertRaises(ValueError):  # sizes differ
            bsi.read_levels(self.write("mixed.sil", b"a_1.bsi\nb_1.bsi\n"))
        with self.assertRaises(ValueError):
            bsi.read_levels(self.write("none.sil", b""))

    def test_a_file_the_list_names_under_several_names_is_read_once(self):
        # Other spellings and a link of one file: one run of four levels,
        # whose file is read once however often the list names it.
        self.write("a_1.bsi", bsi_bytes(2, 2, [3, 3, 4, 4]))
        self.write("a_2.bsi", bsi_bytes(2, 2, [8, 8, 8, 8]))
        os.symlink("a_1.bsi", self.path("link.bsi"))
        sil = self.write("many.sil", b"a_1.bsi\n./a_1.bsi\n.//a_1.bsi\nlink.bsi\na_2.bsi\n")
        read = []
        original = bsi.read_bsi
        bsi.read_bsi = lambda path: read.append(path) or original(path)
        try:
            levels = bsi.read_levels(sil)
        finally:
            bsi.read_bsi = original
        self.assertEqual(levels.shape, (6, 2, 2))
        for level in (1, 2, 3, 4):
            self.assertEqual(levels[level].tolist(), [[3, 3], [4, 4]])
        self.assertEqual(levels[5].tolist(), [[8, 8], [8, 8]])
        self.assertEqual(read, [self.path("a_1.bsi"), self.path("a_2.bsi")])


@unittest.skipUnless(os.environ.get("QUARROW_BINARY"), "QUARROW_BINARY names no program")
class RealRunTest(TempDirTest):
    def test_every_level_image_has_one_colour_per_region(self):
        sample = os.path.join(SAMPLES, "coffee_60x40.ppm")
        subprocess.run([os.environ["QUARROW_BINARY"], sample, "lv_%02d.ppm"], cwd=self.dir, check=True,
                       stdout=subprocess.DEVNULL)
        levels = bsi.read_levels(self.path("lv_00.ppm.sil"))
        self.assertEqual(levels.shape[1:], (40, 60))
        counts = [bsi.region_count(level) for level in levels]
        self.assertEqual(counts[0], 2400)
        self.assertEqual(counts[-1], 1)
        self.assertTrue(all(a >= b for a, b in zip(counts, counts[1:])), counts)
        for number in range(1, len(levels)):
            image = read_ppm(self.path("lv_%02d.ppm" % number))
            self.assertEqual(image.shape, (40, 60, 3))
            # Each region is painted in one colour (its mean): as many
            # distinct (region, colour) pairs as regions. A transposed or
            # shifted reading of the indexes would split regions.
            pairs = np.unique(np.concatenate([levels[number].reshape(-1, 1), image.reshape(-1, 3)], axis=1), axis=0)
            self.assertEqual(len(pairs), counts[number], "level %d" % number)


def load_tests(loader, tests, ignore):
    tests.addTests(doctest.DocTestSuite(bsi))
    return tests


if __name__ == "__main__":
    unittest.main(verbosity=2)
