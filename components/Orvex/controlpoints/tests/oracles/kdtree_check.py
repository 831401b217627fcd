#!/usr/bin/python3
"""Checks nearest-neighbour answers of the descriptor tree against scipy's cKDTree.

Usage: kdtree_check.py DUMP

The dump holds, per point set: three int32 (dimension D, count N, neighbours k), N x D
int16 vectors, then per point (each the query, excluding itself): int32 answer count and
that many int32 keys and float32 distances. The tree ran with a queue of at least N
entries, so its answer must be the exact k nearest: distances equal within float32
rounding, and keys equal wherever the distance is not shared with another point.
"""
import struct
import sys

import numpy as np
from scipy.spatial import cKDTree


def main():
    data = open(sys.argv[1], "rb").read()
    position, failures, sets = 0, 0, 0
    while position < len(data):
        dimension, count, k = struct.unpack_from("<3i", data, position)
        position += 12
        vectors = np.frombuffer(data, "<i2", count * dimension, position).reshape(count, dimension)
        position += 2 * count * dimension
        points = vectors.astype(np.float64)
        tree = cKDTree(points)
        wanted = min(count, k + 1)
        distances, keys = tree.query(points, k=wanted)
        distances = np.array(distances).reshape(count, wanted)
        keys = np.array(keys).reshape(count, wanted)
        sets += 1
        for query in range(count):
            (answers,) = struct.unpack_from("<i", data, position)
            position += 4
            our_keys = np.frombuffer(data, "<i4", answers, position)
            position += 4 * answers
            our_distances = np.frombuffer(data, "<f4", answers, position).astype(np.float64)
            position += 4 * answers
            exact = np.sqrt(((points - points[query]) ** 2).sum(axis=1))
            exact[query] = np.inf
            order = np.argsort(exact, kind="stable")[: min(k, count - 1)]
            theirs = [key for key in keys[query] if key != query][: len(order)]
            their_distances = exact[theirs]
            if answers != len(order):
                print(f"set {sets} query {query}: {answers} answers, expected {len(order)}")
                failures += 1
                continue
            tolerance = 1e-5 * their_distances + 1e-3
            if np.any(np.abs(our_distances - their_distances) > tolerance):
                print(f"set {sets} query {query}: distances {our_distances} vs cKDTree {their_distances}")
                failures += 1
                continue
            for n, key in enumerate(our_keys):
                shared = np.sum(np.abs(exact - exact[theirs[n]]) <= tolerance[n]) > 1
                if key != theirs[n] and not shared:
                    print(f"set {sets} query {query}: key {key} vs cKDTree {theirs[n]}")
                    failures += 1
    if sets == 0:
        print("empty dump")
        failures += 1
    sys.exit(1 if failures else 0)


main()
