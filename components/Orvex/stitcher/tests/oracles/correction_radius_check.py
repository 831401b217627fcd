# The first radius where the lens polynomial a r^4 + b r^3 + c r^2 + (1 - a - b - c) r stops
# growing, from numpy's roots of its derivative: lines "a b c" on standard input, one radius
# per line out (1000 when the derivative keeps its sign up to 1000).
import sys

import numpy as np

for line in sys.stdin:
    a, b, c = (float(v) for v in line.split())
    roots = np.roots([4 * a, 3 * b, 2 * c, 1 - a - b - c])
    real = sorted(r.real for r in roots if abs(r.imag) < 1e-9 and 0 < r.real <= 1000)
    print("%.12g" % (real[0] if real else 1000.0))
