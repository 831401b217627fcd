"""The command line shared by the file walkers: FILE [EXPRESSION].

The walker reads the whole file and returns what it found; a disagreement is
raised as Bad, printed as "BAD: ..." with exit code 1. With an expression, its
value is printed as JSON instead of the whole result, evaluated with w bound
to the result.
"""

import json
import sys


class Bad(Exception):
    pass


def run(walk):
    with open(sys.argv[1], "rb") as f:
        data = f.read()
    try:
        result = walk(data)
        if len(sys.argv) > 2:
            result = eval(sys.argv[2], {"w": result})
        print(json.dumps(result, sort_keys=True, separators=(",", ":"), ensure_ascii=False))
    except Bad as error:
        print("BAD: %s" % error)
        sys.exit(1)
