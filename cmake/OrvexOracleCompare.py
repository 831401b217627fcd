#!/usr/bin/python3
"""Compares a committed oracle CSV with the one its generator writes now, by value.

Lines and fields are split where the C++ readers split them, at '\n' and ',': line ends,
quotes and spaces are text. Texts must be equal. Two numbers are equal when they differ by at
most RELATIVE times the larger of their magnitudes and the largest magnitude of their column
in the committed file: a library function (numpy's exp, sin) may round its last bit
differently on another processor, and that last bit, printed with %.17g, is about 1e-16 of the
numbers it comes from, while the tests built on these files assert 1e-12 of their values'
scale (rotation matrices) or coarser. The column's scale stands in for values that are noise
around zero (cos 90 degrees, a residual of 0). Only the digits depend on the processor: a
number whose value is unchanged must be spelled as before (a name such as 1e5 is not 100000),
except for the sign of a zero.

A generator whose numbers are the end of an iteration (a least-squares minimum stopped by its
step tolerance) passes that last bit on to where the iteration stops: its minimum moves by
about 1e-10 of itself from one processor to another. Such a check gives its own relative
tolerance, still far below the tolerance of the tests that read the file.

Prints the first row that differs and exits 1; exits 0 when the files agree.
Usage: OrvexOracleCompare.py <committed.csv> <written.csv> [relative tolerance]
"""
import math
import re
import sys

RELATIVE = 1e-12
# As %g and str() write numbers; Python's float() would also take spaces, '_' and 'infinity'.
NUMBER = re.compile(r'[-+]?(?:(?:\d+\.?\d*|\.\d+)(?:[eE][-+]?\d+)?|nan|inf)')


def read_rows(name):
    """The file's rows split into fields, and whether its last line ends with a line break."""
    with open(name, newline='', encoding='utf-8') as f:
        lines = f.read().split('\n')
    ends_with_break = lines[-1] == ''
    if ends_with_break:
        lines.pop()
    return [line.split(',') for line in lines], ends_with_break


def number(text):
    return float(text) if NUMBER.fullmatch(text) else None


def shown(text):
    return text if text.isprintable() and text == text.strip() else repr(text)


def column_scales(rows):
    scales = {}
    for row in rows:
        for column, text in enumerate(row):
            value = number(text)
            if value is not None and math.isfinite(value):
                scales[column] = max(scales.get(column, 0.0), abs(value))
    return scales


def fields_agree(committed, written, scale, relative):
    a, b = number(committed), number(written)
    if a is None or b is None or committed == written:
        return committed == written
    if a == b:
        return a == 0 and committed.lstrip('-') == written.lstrip('-')
    if not (math.isfinite(a) and math.isfinite(b)):
        return False
    return abs(a - b) <= relative * max(abs(a), abs(b), scale)


def first_difference(committed_rows, written_rows, relative):
    scales = column_scales(committed_rows)
    for line, (committed, written) in enumerate(zip(committed_rows, written_rows), start=1):
        if len(committed) != len(written):
            return line, 'has %d fields, now %d' % (len(committed), len(written))
        for column, (a, b) in enumerate(zip(committed, written)):
            if not fields_agree(a, b, scales.get(column, 0.0), relative):
                return line, 'field %d is %s, now %s' % (column + 1, shown(a), shown(b))
    if len(committed_rows) != len(written_rows):
        return min(len(committed_rows), len(written_rows)) + 1, \
            'the file has %d lines, now %d' % (len(committed_rows), len(written_rows))
    return None


def main():
    if len(sys.argv) not in (3, 4):
        sys.exit(__doc__.strip().splitlines()[-1])
    relative = float(sys.argv[3]) if len(sys.argv) == 4 else RELATIVE
    committed_rows, committed_break = read_rows(sys.argv[1])
    written_rows, written_break = read_rows(sys.argv[2])
    difference = first_difference(committed_rows, written_rows, relative)
    if not difference and committed_break != written_break:
        difference = len(committed_rows), 'the file ends %s a line break, now %s' % (
            ('with', 'without') if committed_break else ('without', 'with'))
    if difference:
        line, what = difference
        print('line %d: %s (relative tolerance %g)' % (line, what, relative))
        sys.exit(1)


if __name__ == '__main__':
    main()
