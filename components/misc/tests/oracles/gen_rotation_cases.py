#!/usr/bin/python3
"""Writes rotation_cases.csv: 4x4 rotation products and yaw/pitch/roll compositions
computed by scipy's Rotation, the reference for the C++ rotation helpers.

Rows of kind "euler" hold (rx, ry, rz) in degrees and the 3x3 part of X(rx) Y(ry) Z(rz)
(row vectors multiplied from the left, so the transpose of scipy's matrix).
Rows of kind "rotate" hold (yaw, pitch, roll, yaw2, pitch2, roll2), the 3x3 part of the
composition, the expected new yaw, pitch and roll, and whether the result lies at
pitch +-90 degrees, where only the matrix is defined.
"""
import argparse
import csv
import warnings

import numpy as np
from scipy.spatial.transform import Rotation as R

FIXED_START = 20240611
GIMBAL_MARGIN_DEGREES = 0.01


def row_vector_matrix(rotation):
    return rotation.as_matrix().T


def euler_rows(generator, count):
    rows = []
    for _ in range(count):
        rx, rz = generator.uniform(-179.0, 179.0, 2)
        ry = generator.uniform(-89.0, 89.0)
        m = row_vector_matrix(R.from_euler('xyz', [rx, ry, rz], degrees=True))
        rows.append(['euler', rx, ry, rz, 0, 0, 0] + list(m.ravel()) + [0, 0, 0, 0])
    return rows


def composition(yaw, pitch, roll, yaw2, pitch2, roll2):
    return (R.from_euler('x', roll2, degrees=True) * R.from_euler('y', pitch2, degrees=True)
            * R.from_euler('z', yaw - yaw2, degrees=True) * R.from_euler('y', -pitch, degrees=True)
            * R.from_euler('x', -roll, degrees=True))


def wrap_degrees(angle):
    return (angle + 180.0) % 360.0 - 180.0


def rotate_row(angles):
    rotation = composition(*angles)
    m = row_vector_matrix(rotation)
    # M = X(rx) Y(ry) Z(rz) in row-vector form is scipy's extrinsic 'xyz' sequence.
    rx, ry, rz = rotation.as_euler('xyz', degrees=True)
    gimbal = 1 if abs(abs(ry) - 90.0) < GIMBAL_MARGIN_DEGREES else 0
    expected = [wrap_degrees(rz), -ry, -wrap_degrees(rx)]
    return ['rotate'] + list(angles) + list(m.ravel()) + expected + [gimbal]


def rotate_rows(generator, count):
    rows = []
    for _ in range(count):
        yaw, roll, yaw2, roll2 = generator.uniform(-180.0, 180.0, 4)
        pitch, pitch2 = generator.uniform(-90.0, 90.0, 2)
        rows.append(rotate_row([yaw, pitch, roll, yaw2, pitch2, roll2]))
    return rows


def gimbal_rows(generator, count):
    """Compositions that land exactly on pitch +-90 degrees."""
    rows = []
    for i in range(count):
        yaw, roll, yaw2 = generator.uniform(-180.0, 180.0, 3)
        turn = 90.0 if i % 2 == 0 else -90.0
        if i % 4 < 2:
            pitch = generator.uniform(-90.0, 90.0)
            yaw2 = yaw
        else:
            pitch = turn
        rows.append(rotate_row([yaw, pitch, roll, yaw2, pitch + turn, 0.0]))
    return rows


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument('output')
    args = parser.parse_args()
    # scipy warns at pitch +-90 degrees; those rows are marked and their angles not compared.
    warnings.simplefilter('ignore', UserWarning)
    generator = np.random.default_rng(FIXED_START)
    rows = euler_rows(generator, 60) + rotate_rows(generator, 120) + gimbal_rows(generator, 40)
    with open(args.output, 'w', newline='') as f:
        writer = csv.writer(f, lineterminator='\n')
        writer.writerow(['kind', 'a1', 'a2', 'a3', 'a4', 'a5', 'a6']
                        + ['m%d%d' % (i, j) for i in range(3) for j in range(3)]
                        + ['yaw', 'pitch', 'roll', 'gimbal'])
        for row in rows:
            writer.writerow([row[0]] + ['%.17g' % v for v in row[1:]])


if __name__ == '__main__':
    main()
