#!/usr/bin/python3
"""Installs the build into a scratch DESTDIR and checks what a desktop needs:
the program with its template beside it, a link on the PATH, the desktop
entry that hands a JPEG's path over, the metainfo file, the icons, the manual
where the help command finds it, the manual page and the copyright. The
Debian package's own parts (the template under /etc) stay out.

Usage: check_install.py CMAKE BUILD_DIR SOURCE_DIR DESKTOP_ID
"""

import os
import subprocess
import sys
import tempfile

import checks
from checks import check
from installed_layout import check_tree, source_file


def main():
    cmake, build, source, desktop_id = sys.argv[1:5]
    with tempfile.TemporaryDirectory(prefix="miramido-install-") as dest:
        result = subprocess.run([cmake, "--install", build, "--prefix", "/usr"],
                                env=dict(os.environ, DESTDIR=dest), capture_output=True, text=True)
        check(result.returncode == 0, f"cmake --install failed:\n{result.stdout}{result.stderr}")
        tree = check_tree(os.path.join(dest, "usr"), source, desktop_id)

        template = os.path.join(tree["program_folder"], "def_list.txt")
        check(os.path.isfile(template) and not os.path.islink(template),
              "def_list.txt is a file beside the program")
        with open(template, "rb") as installed:
            check(installed.read() == source_file(source, "resources/def_list.txt"),
                  "def_list.txt is the project's template")
        check(sorted(os.listdir(dest)) == ["usr"], f"nothing outside the prefix: {os.listdir(dest)}")
    print("installed layout checked")
    return 0


if __name__ == "__main__":
    checks.run(main)
