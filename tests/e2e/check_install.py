#!/usr/bin/python3
"""Installs the build into a scratch DESTDIR and checks what a desktop needs:
the program with its template beside it, a link on the PATH, the .desktop
entry that hands a JPEG's path over, and the icon.

Usage: check_install.py CMAKE BUILD_DIR SOURCE_DIR
"""

import configparser
import os
import struct
import subprocess
import sys
import tempfile


def check(condition, what):
    if not condition:
        raise AssertionError(what)


def main():
    cmake, build, source = sys.argv[1:4]
    with tempfile.TemporaryDirectory(prefix="miramido-install-") as dest:
        result = subprocess.run([cmake, "--install", build, "--prefix", "/usr"],
                                env=dict(os.environ, DESTDIR=dest), capture_output=True, text=True)
        check(result.returncode == 0, f"cmake --install failed:\n{result.stdout}{result.stderr}")
        usr = os.path.join(dest, "usr")

        link = os.path.join(usr, "bin", "miramido")
        check(os.path.islink(link), "bin/miramido is a link")
        check(not os.path.isabs(os.readlink(link)), "the link is relative, so DESTDIR moves with it")
        program = os.path.realpath(link)
        check(program.startswith(os.path.realpath(usr) + os.sep), f"the link leads to {program}")
        check(os.path.isfile(program) and os.access(program, os.X_OK), "the program is executable")
        folder = os.path.dirname(program)
        check(os.path.basename(folder) == "miramido", f"the program lives in {folder}")
        with open(os.path.join(folder, "def_list.txt"), "rb") as installed, \
                open(os.path.join(source, "resources", "def_list.txt"), "rb") as original:
            check(installed.read() == original.read(), "def_list.txt sits beside the program")

        entry_path = os.path.join(usr, "share", "applications", "miramido.desktop")
        entry = configparser.ConfigParser(interpolation=None)
        entry.optionxform = str
        check(entry.read(entry_path, encoding="utf-8"), "the .desktop entry is installed")
        desktop = entry["Desktop Entry"]
        check(desktop.get("Type") == "Application", "Type=Application")
        exec_line = desktop.get("Exec", "").split()
        check(exec_line[:1] == ["miramido"], f"Exec starts the program on the PATH: {exec_line}")
        check("%f" in exec_line[1:], f"Exec passes the file's path: {exec_line}")
        check("image/jpeg" in desktop.get("MimeType", "").split(";"), "MimeType has image/jpeg")
        check(desktop.get("Icon") == "miramido", "Icon=miramido")

        icon_path = os.path.join(usr, "share", "icons", "hicolor", "32x32", "apps", "miramido.png")
        with open(icon_path, "rb") as icon:
            head = icon.read(24)
        check(head[:8] == b"\x89PNG\r\n\x1a\n", "the icon is a PNG")
        check(struct.unpack(">II", head[16:24]) == (32, 32), "the icon is 32x32")
    print("installed layout checked")
    return 0


if __name__ == "__main__":
    try:
        sys.exit(main())
    except AssertionError as failure:
        print(f"FAILED: {failure}")
        sys.exit(1)
