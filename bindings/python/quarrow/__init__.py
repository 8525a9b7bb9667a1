"""Quarrow in Python: region segmentation by an irregular image pyramid.

    import quarrow
    p = quarrow.pyramid(image, k=300)          # image: uint8 (H, W) or (H, W, 3)
    p.labels[p.level_for_regions(50)]          # the level with about 50 regions
    p.saliency()                               # the hierarchy's contour map

``pyramid`` builds in memory what the command line builds from the same
image and arguments, number for number, and writes no file. The readers of a
run's files (``read_bsi``, ``read_sil``, ``read_levels``, ``write_bsi``) need
numpy only and work without the native part of the package.
"""

import operator
import warnings

import numpy as np

from .bsi import read_bsi, read_levels, read_sil, region_count, relabel, write_bsi
from .hierarchy import MergeTree, Pyramid, dense_labels

try:
    from . import _native
except ImportError as error:  # the readers still work
    _native = None
    _native_error = "" if "_native" in str(error) else ": %s" % error

__all__ = ["pyramid", "Pyramid", "MergeTree", "evaluate", "read_image", "read_segmentation", "set_thread_count",
           "usable_processors",
           "read_bsi", "read_sil", "read_levels", "write_bsi", "region_count", "relabel", "dense_labels",
           "REDUCTIONS", "TIE_ORDERS"]

#: The kernel-size reductions by name (the command line's default, "-m", "-d").
REDUCTIONS = ("mis", "mies", "d3p")

#: The orders of equal colour distances (``--tie-order``), the default first.
TIE_ORDERS = ("index", "scattered")


def _require_native():
    if _native is None:
        raise ImportError("the native part of quarrow (quarrow._native) is missing%s; build the project and "
                          "put <build>/python on PYTHONPATH" % _native_error)
    return _native


def _integer(value, name, low, high):
    if isinstance(value, bool) or not hasattr(value, "__index__"):
        raise TypeError("%s must be an integer, not %r" % (name, value))
    number = operator.index(value)
    if not low <= number <= high:
        raise ValueError("%s must be from %d to %d, not %d" % (name, low, high, number))
    return number


def _number(value, name):
    if isinstance(value, bool) or not isinstance(value, (int, float, np.integer, np.floating)):
        raise TypeError("%s must be a number, not %r" % (name, value))
    try:
        return float(value)
    except OverflowError:  # an int beyond every float: beyond every range too
        raise ValueError("%s must be a number a float can hold; this integer has %d digits"
                         % (name, len(str(abs(value))))) from None


def number_argument(kind, least, most):
    """A converter for an option's text (argparse's ``type``) that reads a
    number as the programs read their options: ``kind`` "whole" for decimal
    digits only, "decimal" for digits with a point and a power of ten at
    most ("0.8", ".5", "1e-3"); no sign, blank, hexadecimal form, inf or
    nan; from ``least`` to ``most``. Raises ValueError for other text."""
    native = _require_native()
    read = {"whole": native.read_whole_number, "decimal": native.read_decimal_number}[kind]

    def convert(text):
        try:
            text.encode("utf-8")
            value = read(text, least, most) if "\0" not in text else None
        except UnicodeEncodeError:
            value = None
        if value is None:
            raise ValueError("%s is not a %s number from %s to %s" % (text, kind, least, most))
        return value
    convert.__name__ = "%s number" % kind
    return convert


def pyramid(image, k=300, reduction="mis", steps="bc", sigma=0.0, min_size=0, merge_fraction=1.0, small_first=0,
            tie_order="index"):
    """Build the segmentation pyramid of an image.

    ``image``: a uint8 numpy array (height, width) for grey or (height,
    width, 3) for colour, at least 2 by 2, any strides. ``k``: the contrast
    allowance, 1 to 2147483647. ``reduction``: "mis", "mies" or "d3p".
    ``steps``: the step commands, as after "-s" on the command line.
    ``sigma``: Gaussian smoothing of the image first (0 for none, up to 100).
    ``min_size``: regions of fewer pixels are never kept apart by the
    contrast condition (0 for no such size); a string such as "0.1%" gives
    it as a share of the image's pixels, rounded up, as on the command
    line. ``merge_fraction``: in every contraction step only this lightest
    fraction of the candidate edges stays a candidate, besides the choices
    of regions below ``min_size`` (above 0 and at most 1; 1 keeps them all).
    ``small_first``: the merge fraction ranks an edge by its weight less
    this over the pixels of its smaller region (0 ranks by weight; a string
    such as "0.5%" a share of the image, as for ``min_size``).
    ``tie_order``: "index" or "scattered", how edges of equal colour
    distance are ordered.

    Returns a ``Pyramid``, which holds the hierarchy (its hierarchy file's
    bytes, ``to_bytes()``) and makes ``labels`` and ``mean_images`` only when
    they are first used. The interpreter lock is released while it builds,
    so that builds on several threads run at the same time. Raises
    TypeError or ValueError for arguments it cannot take. Warns (a
    UserWarning, as the command line warns) about step commands that are
    ignored or cannot be meant, and when no level was built above the base."""
    native = _require_native()
    if not isinstance(image, np.ndarray):
        raise TypeError("image must be a numpy array, not %s" % type(image).__name__)
    if image.dtype != np.uint8:
        raise TypeError("image must have the dtype uint8, not %s" % image.dtype)
    if image.ndim not in (2, 3) or (image.ndim == 3 and image.shape[2] != 3):
        raise ValueError("image must have the shape (height, width) or (height, width, 3), not %s"
                         % (image.shape,))
    if image.shape[0] < 2 or image.shape[1] < 2:
        raise ValueError("image must be at least 2 by 2 pixels, not %d by %d" % (image.shape[1], image.shape[0]))
    k = _integer(k, "k", 1, 2**31 - 1)
    if not isinstance(reduction, str) or reduction not in REDUCTIONS:
        raise ValueError("reduction must be one of %s, not %r" % (", ".join(REDUCTIONS), reduction))
    if not isinstance(steps, str):
        raise TypeError("steps must be a string, not %r" % (steps,))
    if "\0" in steps:
        raise ValueError("steps must not hold a NUL character")
    try:
        steps.encode("utf-8")
    except UnicodeEncodeError:
        raise ValueError("steps must be text that UTF-8 can encode, not %r" % (steps,)) from None
    sigma = _number(sigma, "sigma")
    if not 0.0 <= sigma <= 100.0:
        raise ValueError("sigma must be from 0 to 100, not %r" % (sigma,))
    if isinstance(min_size, str):
        min_size = native.pixel_count(min_size, image.shape[0] * image.shape[1], "min_size")
    min_size = _integer(min_size, "min_size", 0, 2**31 - 1)
    merge_fraction = _number(merge_fraction, "merge_fraction")
    if not 0.0 < merge_fraction <= 1.0:
        raise ValueError("merge_fraction must be above 0 and at most 1, not %r" % (merge_fraction,))
    if isinstance(small_first, str):
        small_first = native.pixel_count(small_first, image.shape[0] * image.shape[1], "small_first")
    small_first = _integer(small_first, "small_first", 0, 2**31 - 1)
    if not isinstance(tie_order, str) or tie_order not in TIE_ORDERS:
        raise ValueError("tie_order must be one of %s, not %r" % (", ".join(TIE_ORDERS), tie_order))

    for warning in native.step_command_warnings(steps):
        warnings.warn(warning, stacklevel=2)
    strategy = {"mis": native.MIS, "mies": native.MIES, "d3p": native.D3P}[reduction]
    ties = {"index": native.TIE_ORDER_INDEX, "scattered": native.TIE_ORDER_SCATTERED}[tie_order]
    tree, base = native.build(np.ascontiguousarray(image), k, strategy, steps, sigma, min_size, merge_fraction,
                              small_first, ties)
    p = Pyramid.from_bytes(tree, base_image=base)
    if p.level_count == 1:
        warnings.warn("no level was built: every candidate edge was rejected", stacklevel=2)
    return p


def read_image(path):
    """An image file (PGM, PPM, PNG, JPEG) decoded as the command line
    decodes it: uint8 (height, width) or (height, width, 3). ValueError with
    the reason when it cannot be read."""
    return _require_native().read_image(str(path))


def read_segmentation(path):
    """A ``.bsi`` or ``.seg`` file as (height, width) int32 region indexes,
    read as quarrow-eval reads ground truths. ValueError when it cannot."""
    return _require_native().read_segmentation(str(path))


def set_thread_count(count):
    """The number of threads a build may use, for the rest of the process
    (results never depend on it), from 1 to 4096, and never more than
    ``usable_processors()`` work at once; 0 returns to the default: the
    environment variable QUARROW_THREADS, else ``usable_processors()``."""
    _require_native().set_thread_count(_integer(count, "count", 0, 4096))


def usable_processors():
    """The processors this process may run on: those of its affinity mask
    (``taskset``, a batch system's CPU set), fewer where its control group
    grants less processor time (a container's CPU quota), at least 1. The
    default thread count; processes that share a machine share these."""
    return _require_native().usable_processors()


def evaluate(hierarchy, truths, protocol="standard", max_dist=None, tolerance=None, csv=True, name=""):
    """Score every level of a hierarchy against human segmentations of its
    image, in this process, as ``quarrow-eval`` scores a hierarchy file, and
    return what it prints, number for number.

    ``hierarchy``: a ``Pyramid``, or a hierarchy file's bytes (``.qtree``).
    ``truths``: one or more ground truths, each a 2-D integer array of the
    image's size (height, width); every distinct value is one region.
    ``protocol``: "standard" (the default: VI in bits, boundaries matched
    one to one within ``max_dist`` of the image diagonal, default 0.0075)
    or "simple" (boundary pixels matched within ``tolerance`` pixels,
    default 2); giving the other protocol's distance is refused, as the
    program refuses it. ``csv``: True for the per-level table as CSV (the
    default), False for the report for people, "both" for the pair (CSV,
    report) from one scoring. ``name`` stands for the hierarchy file:
    the table's file column reads "NAME:LEVEL", and the report says how
    many levels it holds. docs/evaluation.md has the measures. The
    interpreter lock is released while it scores. Raises TypeError or
    ValueError for arguments it cannot take."""
    native = _require_native()
    if isinstance(hierarchy, Pyramid):
        data = hierarchy.to_bytes()
    elif isinstance(hierarchy, (bytes, bytearray, memoryview)):
        data = bytes(hierarchy)
    else:
        raise TypeError("hierarchy must be a Pyramid or a hierarchy file's bytes, not %s" % type(hierarchy).__name__)
    if protocol not in ("standard", "simple"):
        raise ValueError("protocol must be 'standard' or 'simple', not %r" % (protocol,))
    standard = protocol == "standard"
    if standard and tolerance is not None:
        raise ValueError("tolerance belongs to the simple protocol; the standard protocol takes max_dist")
    if not standard and max_dist is not None:
        raise ValueError("max_dist belongs to the standard protocol")
    given = max_dist if standard else tolerance
    distance = (0.0075 if standard else 2.0) if given is None else _number(given, "max_dist" if standard else "tolerance")
    if not distance >= 0.0 or distance == float("inf"):
        raise ValueError("%s must be a number >= 0, not %r" % ("max_dist" if standard else "tolerance", given))
    if isinstance(truths, np.ndarray):
        truths = [truths]
    arrays = []
    for truth in truths:
        truth = np.asarray(truth)
        if truth.dtype == bool or not np.issubdtype(truth.dtype, np.integer):
            raise TypeError("a ground truth must be an array of integers, not %s" % truth.dtype)
        if truth.ndim != 2:
            raise ValueError("a ground truth must be a 2-D array (height, width), not %d-D" % truth.ndim)
        if truth.size and (truth.min() < -2**31 or truth.max() > 2**31 - 1):
            raise ValueError("a ground truth's values must fit 32 bits")
        arrays.append(np.ascontiguousarray(truth, dtype=np.int32))
    if not arrays:
        raise ValueError("at least one ground truth is needed")
    if not isinstance(name, str) or "\0" in name:
        raise ValueError("name must be text without a NUL character")
    if not (isinstance(csv, bool) or csv == "both"):
        raise ValueError("csv must be True, False or 'both', not %r" % (csv,))
    table, report = native.evaluate(data, arrays, standard, distance, name)
    if csv == "both":
        return table, report
    return table if csv else report
