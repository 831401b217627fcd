#!/usr/bin/python3
"""Compares a committed oracle CSV with the one its generator writes now, by value.

Texts must be equal. Two numbers are equal when they differ by at most RELATIVE times the
larger of their magnitudes and the largest magnitude of their column in the committed file:
a library function (numpy's exp, sin) may round its last bit differently on another
processor, and that last bit, printed with %.17g, is about 1e-16 of the numbers it comes from,
while the tests built on these files assert 1e-9 or coarser. The column's scale stands in for
values that are noise around zero (cos 90 degrees, a residual of 0).

Prints the first row that differs and exits 1; exits 0 when the files agree.
Usage: OrvexOracleCompare.py <committed.csv> <written.csv>
"""
import csv
import math
import sys

RELATIVE = 1e-12


def read_rows(name):
    with open(name, newline='', encoding='utf-8') as f:
        return list(csv.reader(f))


def number(text):
    try:
        return float(text)
    except ValueError:
        return None


def column_scales(rows):
    scales = {}
    for row in rows:
        for column, text in enumerate(row):
            value = number(text)
            if value is not None and math.isfinite(value):
                scales[column] = max(scales.get(column, 0.0), abs(value))
    return scales


def fields_agree(committed, written, scale):
    a, b = number(committed), number(written)
    if a is None or b is None:
        return committed == written
    if not (math.isfinite(a) and math.isfinite(b)):
        return committed == written or a == b
    return abs(a - b) <= RELATIVE * max(abs(a), abs(b), scale)


def first_difference(committed_rows, written_rows):
    scales = column_scales(committed_rows)
    for line, (committed, written) in enumerate(zip(committed_rows, written_rows), start=1):
        if len(committed) != len(written):
            return line, 'has %d fields, now %d' % (len(committed), len(written))
        for column, (a, b) in enumerate(zip(committed, written)):
            if not fields_agree(a, b, scales.get(column, 0.0)):
                return line, 'field %d is %s, now %s' % (column + 1, a, b)
    if len(committed_rows) != len(written_rows):
        return min(len(committed_rows), len(written_rows)) + 1, \
            'the file has %d lines, now %d' % (len(committed_rows), len(written_rows))
    return None


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__.strip().splitlines()[-1])
    committed_rows = read_rows(sys.argv[1])
    written_rows = read_rows(sys.argv[2])
    difference = first_difference(committed_rows, written_rows)
    if difference:
        line, what = difference
        print('line %d: %s (relative tolerance %g)' % (line, what, RELATIVE))
        sys.exit(1)


if __name__ == '__main__':
    main()
