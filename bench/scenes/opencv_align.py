#!/usr/bin/python3
"""OpenCV's panorama registration of one scene's shots, step by step as its stitcher's
panorama mode runs it (ORB features at 0.6 megapixels, best-of-two-nearest matching, the
biggest confident component, homography-based estimate, ray bundle adjustment, horizontal
wave correction), so that the cameras it finds can be printed.

Prints "aligned SECONDS" and one line "camera HFOV R00 R01 ... R22" per shot in the order
given (horizontal field of view in degrees; R takes the camera's x right, y down, z forward
axes to the world's, as column vectors), or "refused SECONDS REASON". SECONDS covers the
decoding and the registration, not the interpreter's start.

Usage: opencv_align.py SHOT...
"""

import math
import sys
import time

import cv2
import numpy


def register(files):
    images = [cv2.imread(path) for path in files]
    if any(image is None for image in images):
        return None, "a shot cannot be read"
    height, width = images[0].shape[:2]
    work_scale = min(1.0, math.sqrt(0.6e6 / (width * height)))
    small = [cv2.resize(image, None, fx=work_scale, fy=work_scale, interpolation=cv2.INTER_LINEAR_EXACT)
             for image in images]
    finder = cv2.ORB.create()
    features = [cv2.detail.computeImageFeatures2(finder, image) for image in small]
    matcher = cv2.detail_BestOf2NearestMatcher(False, 0.3)
    matches = matcher.apply2(features)
    matcher.collectGarbage()
    kept = cv2.detail.leaveBiggestComponent(features, matches, 1.0)
    if len(kept) < len(files):
        return None, f"only {len(kept)} of {len(files)} shots connected"
    ok, cameras = cv2.detail_HomographyBasedEstimator().apply(features, matches, None)
    if not ok:
        return None, "homography estimate failed"
    for camera in cameras:
        camera.R = camera.R.astype(numpy.float32)
    adjuster = cv2.detail_BundleAdjusterRay()
    adjuster.setConfThresh(1.0)
    ok, cameras = adjuster.apply(features, matches, cameras)
    if not ok:
        return None, "bundle adjustment failed"
    rotations = cv2.detail.waveCorrect([numpy.copy(camera.R) for camera in cameras], cv2.detail.WAVE_CORRECT_HORIZ)
    work_width = width * work_scale
    return [(math.degrees(2 * math.atan(work_width / (2 * camera.focal))), rotation)
            for camera, rotation in zip(cameras, rotations)], ""


def main():
    start = time.perf_counter()
    try:
        cameras, reason = register(sys.argv[1:])
    except cv2.error as error:
        cameras, reason = None, str(error).strip().splitlines()[-1]
    seconds = time.perf_counter() - start
    if cameras is None:
        print(f"refused {seconds:.3f} {reason}")
        return
    print(f"aligned {seconds:.3f}")
    for hfov, rotation in cameras:
        print("camera %.9g " % hfov + " ".join("%.9g" % value for value in numpy.asarray(rotation).flatten()))


if __name__ == "__main__":
    main()
