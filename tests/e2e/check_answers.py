#!/usr/bin/python3
"""Starts the program with a command line that asks for its help or its
version, with no display and no Qt platform named: it must print its answer
to standard output and exit 0, so it never reached Qt. A photo path that only
looks like an option ("./--help") must go on to Qt, which then fails for the
want of a display, as the window would.

Usage: check_answers.py PROGRAM
"""

import os
import resource
import subprocess
import sys
import tempfile

import checks
from checks import check



def run(program, argument, folder):
    env = {key: value for key, value in os.environ.items()
           if key not in ("DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM")}
    # Qt aborts without a display; no core file for that.
    return subprocess.run([program, argument], cwd=folder, env=env, capture_output=True,
                          preexec_fn=lambda: resource.setrlimit(resource.RLIMIT_CORE, (0, 0)),
                          timeout=120)


def main():
    program = sys.argv[1]
    with tempfile.TemporaryDirectory(prefix="miramido-answers-") as folder:
        # Photos by those names lie in the current folder; the options still win.
        for name in ("--help", "--version"):
            with open(os.path.join(folder, name), "wb"):
                pass

        for argument, first_line in (("--help", b"Usage: miramido [PHOTO]\n"),
                                     ("--version", b"Miramido 1.00\n")):
            result = run(program, argument, folder)
            check(result.returncode == 0, f"{argument}: exit {result.returncode}, "
                                          f"stderr {result.stderr!r}")
            check(result.stdout.startswith(first_line), f"{argument}: stdout {result.stdout!r}")
            check(result.stderr == b"", f"{argument}: stderr {result.stderr!r}")

        result = run(program, "./--help", folder)
        check(result.returncode != 0 and result.stdout == b"",
              f"./--help: exit {result.returncode}, stdout {result.stdout!r}")
        check(b"display" in result.stderr,
              f"./--help went to Qt, which names the missing display: {result.stderr!r}")
    print("--help and --version answered without a display; ./--help went on to the window")
    return 0


if __name__ == "__main__":
    checks.run(main)
