#!/usr/bin/python3
"""Installs the Debian package into this machine with apt-get, as a user
would, starts `miramido --version` from the PATH, and purges the package
again whatever happens, so the machine is left as it was. Changes the
machine: the full test run only.

Usage: install_package.py PACKAGE_FOLDER

Exits 77 (skipped) without root (or sudo without a password), or when a
miramido package is installed already, which this leaves alone.
"""

import glob
import os
import shutil
import signal
import subprocess
import sys

import checks
from checks import check

SKIPPED = 77
TEMPLATE = "/etc/miramido/def_list.txt"
APT = ["apt-get", "-y", "-q", "--no-install-recommends", "-o", "DPkg::Lock::Timeout=300"]



def log(text):
    print(text, flush=True)


class Interrupted(Exception):
    pass


def interrupted(number, _frame):
    raise Interrupted(f"signal {number}")


def installed(package="miramido"):
    result = subprocess.run(["dpkg-query", "-W", "-f=${db:Status-Status}", package],
                            capture_output=True, text=True)
    return result.stdout.strip() not in ("", "not-installed")


def main():
    folder = sys.argv[1]
    packages = glob.glob(os.path.join(os.path.abspath(folder), "miramido_*.deb"))
    check(len(packages) == 1, f"one package in {folder}: {packages}")
    deb = packages[0]

    root = [] if os.geteuid() == 0 else ["sudo", "-n"]
    if root and subprocess.run(root + ["true"], capture_output=True).returncode != 0:
        log("SKIPPED: installing a package needs root, or sudo without a password")
        return SKIPPED
    if installed():
        log("SKIPPED: a miramido package is installed on this machine already; left alone "
            "(dpkg --purge miramido, then run again)")
        return SKIPPED
    env = dict(os.environ, DEBIAN_FRONTEND="noninteractive")

    # Only the package itself goes in: setup.sh has installed what it depends on,
    # and anything more would stay behind after the purge.
    plan = subprocess.run(root + APT + ["--simulate", "install", deb], capture_output=True,
                          text=True, env=env)
    check(plan.returncode == 0, f"apt-get cannot install the package:\n{plan.stdout}{plan.stderr}")
    arriving = [line.split()[1] for line in plan.stdout.splitlines() if line.startswith("Inst ")]
    check(arriving == ["miramido"],
          f"installing would bring in {arriving}; scripts/setup.sh test installs what is needed")

    for number in (signal.SIGTERM, signal.SIGINT, signal.SIGHUP):
        signal.signal(number, interrupted)
    try:
        log(f"apt-get install {deb}")
        result = subprocess.run(root + APT + ["install", deb], capture_output=True, text=True,
                                env=env)
        check(result.returncode == 0, f"apt-get install failed:\n{result.stdout}{result.stderr}")

        conffiles = subprocess.run(["dpkg-query", "-W", "-f=${Conffiles}", "miramido"],
                                   capture_output=True, text=True).stdout.split()
        check(TEMPLATE in conffiles, f"dpkg keeps {TEMPLATE} as a conffile: {conffiles}")
        with open("/usr/lib/miramido/def_list.txt", "rb") as beside, open(TEMPLATE, "rb") as etc:
            check(beside.read() == etc.read(), "the program reads the template under /etc")

        path = shutil.which("miramido", path="/usr/local/bin:/usr/bin:/bin")
        check(path == "/usr/bin/miramido", f"miramido on the PATH is {path}")
        # No display: the answer comes before any window.
        answer = subprocess.run(["miramido", "--version"], capture_output=True, text=True,
                                env={"PATH": "/usr/bin:/bin"}, timeout=60)
        log(f"miramido --version: exit {answer.returncode}, {answer.stdout!r}")
        check(answer.returncode == 0 and answer.stdout == "Miramido 1.00\n",
              f"miramido --version: exit {answer.returncode}, {answer.stdout!r} {answer.stderr!r}")
    finally:
        signal.signal(signal.SIGTERM, signal.SIG_IGN)
        purge = subprocess.run(root + APT + ["purge", "miramido"], capture_output=True, text=True,
                               env=env)
        log(f"apt-get purge miramido: exit {purge.returncode}")
    check(purge.returncode == 0, f"apt-get purge failed:\n{purge.stdout}{purge.stderr}")
    check(not installed(), "the package is gone")
    leftovers = [p for p in ("/etc/miramido", "/usr/lib/miramido", "/usr/bin/miramido")
                 if os.path.lexists(p)]
    check(not leftovers, f"the purge left {leftovers}")
    log("installed, started from the PATH and purged")
    return 0


if __name__ == "__main__":
    checks.run(main, (AssertionError, Interrupted))
