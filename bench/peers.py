"""Times one peer's single-level graph segmentation of an image.

Usage: peers.py opencv|skimage IMAGE K RUNS
Loads the image first, then times the segmentation call alone RUNS times and
prints "<median seconds> <segments>" on one line. Exits with status 3, and a
reason on standard error, when the peer cannot be imported.

Settings that match Quarrow's single contraction rule: no smoothing (sigma 0;
OpenCV raises it to its minimum 0.001, which leaves the image unchanged), no
minimum region size, and K on the 0..255 scale (scikit-image's scale,
OpenCV's k). Quarrow weighs a grey image's edges with sqrt(3) times the grey
difference, so a grey image gets K / sqrt(3) here.
"""

import math
import statistics
import sys
import time

from pnm import read_pnm


def opencv_call(image, k):
    import cv2

    # Quarrow runs on one thread; OpenCV's smoothing would otherwise fan out.
    cv2.setNumThreads(1)
    segmenter = cv2.ximgproc.segmentation.createGraphSegmentation(sigma=0.0, k=float(k), min_size=0)
    return lambda: segmenter.processImage(image)


def skimage_call(image, k):
    from skimage.segmentation import felzenszwalb

    channel_axis = -1 if image.ndim == 3 else None
    return lambda: felzenszwalb(image, scale=k, sigma=0, min_size=0, channel_axis=channel_axis)


PEERS = {"opencv": opencv_call, "skimage": skimage_call}


def main():
    peer, path, k, runs = sys.argv[1], sys.argv[2], float(sys.argv[3]), int(sys.argv[4])
    image = read_pnm(path)
    if image.ndim == 2:
        k = k / math.sqrt(3.0)
    try:
        call = PEERS[peer](image, k)
    except (ImportError, AttributeError) as error:
        print("%s not available: %s" % (peer, error), file=sys.stderr)
        sys.exit(3)
    times = []
    labels = None
    for _ in range(runs):
        start = time.perf_counter()
        labels = call()
        times.append(time.perf_counter() - start)
    print("%.6f %d" % (statistics.median(times), int(labels.max()) + 1))


if __name__ == "__main__":
    main()
