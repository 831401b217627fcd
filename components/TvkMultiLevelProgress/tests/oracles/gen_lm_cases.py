#!/usr/bin/python3
"""Writes lm_cases.csv: least-squares problems solved by scipy's Levenberg-Marquardt
(MINPACK), the reference for the C++ minimiser.

Long format, one value per row: problem, field, index, value. Fields: "start" (the start
parameters), "minimum" (the parameters found), "rms" (root mean square of the residuals
there), and the problem's own data ("t" and "y" of the exponential fit, "offset" of the
ring). The C++ test builds the same residuals from these rows.
"""
import argparse
import csv

import numpy as np
from scipy.optimize import least_squares

FIXED_START = 61803
DATA_DIGITS = 12


def data_text(value):
    return '%.*g' % (DATA_DIGITS, value)


def as_written(values):
    """The problem's data as the file holds them. numpy's exp may round its last bit otherwise
    on another processor; data cut to DATA_DIGITS digits are the same numbers everywhere, so
    the minimum found here and the C++ test that reads the file see the same problem."""
    return np.array([float(data_text(value)) for value in values])


def rosenbrock(x):
    return np.array([10.0 * (x[1] - x[0] ** 2), 1.0 - x[0]])


def exponential_problem(generator):
    t = np.arange(20) * 0.5
    y = as_written(3.0 * np.exp(-0.4 * t) + 0.5 + generator.normal(0.0, 0.02, t.size))

    def residuals(p):
        return p[0] * np.exp(-p[1] * t) + p[2] - y

    return residuals, np.array([1.0, 1.0, 0.0]), {'t': t, 'y': y}


def ring_problem(generator, count=40):
    """Differences of neighbours around a ring plus one anchor: each residual depends on
    at most two parameters, so the Jacobian columns are mostly zero. The offsets do not
    add up to zero, so the minimum keeps a residual."""
    offset = as_written(generator.uniform(-1.0, 1.0, count))

    def residuals(x):
        ring = np.roll(x, -1) - x - offset
        return np.append(ring, x[0])

    return residuals, np.zeros(count), {'offset': offset}


def solve(residuals, start):
    result = least_squares(residuals, start, method='lm', xtol=1e-15, ftol=1e-15, gtol=1e-15)
    return result.x, np.sqrt(np.mean(result.fun ** 2))


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument('output')
    args = parser.parse_args()
    generator = np.random.default_rng(FIXED_START)
    exponential, exponential_start, exponential_data = exponential_problem(generator)
    ring, ring_start, ring_data = ring_problem(generator)
    problems = [
        ('rosenbrock', rosenbrock, np.array([-1.2, 1.0]), {}),
        ('exponential', exponential, exponential_start, exponential_data),
        ('ring', ring, ring_start, ring_data),
    ]
    with open(args.output, 'w', newline='') as f:
        writer = csv.writer(f, lineterminator='\n')
        writer.writerow(['problem', 'field', 'index', 'value'])
        for name, residuals, start, data in problems:
            minimum, rms = solve(residuals, start)
            results = dict(start=start, minimum=minimum, rms=[rms])
            for fields, text in ((data, data_text), (results, lambda value: '%.17g' % value)):
                for field, values in fields.items():
                    for i, value in enumerate(values):
                        writer.writerow([name, field, i, text(value)])


if __name__ == '__main__':
    main()
