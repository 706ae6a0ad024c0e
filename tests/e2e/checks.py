"""What the test scripts share: a check that fails with its message, and how
a script ends: with its own exit code, or with 1 and the failure printed."""

import sys


def check(condition, what):
    if not condition:
        raise AssertionError(what)


def run(main, failures=(AssertionError,)):
    try:
        code = main()
    except failures as failure:
        print(f"FAILED: {failure}")
        code = 1
    sys.exit(code)
