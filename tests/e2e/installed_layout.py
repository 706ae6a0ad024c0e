"""What every installation of Miramido holds below its prefix, whether
`cmake --install` or the Debian package put it there: the program and its link
on the PATH, the desktop entry and metainfo file under one desktop id, the
icons of the icon theme, the manual, the manual page and the copyright.
"""

import configparser
import gzip
import os
import struct
import xml.etree.ElementTree as ElementTree

from checks import check

ICON_SIZES = (16, 32, 48, 64, 128, 256)
PROGRAM_DIR = "lib/miramido"
DOC_DIR = "share/doc/miramido"



def read(path, mode="rb"):
    with open(path, mode) as file:
        return file.read()


def source_file(source, name):
    return read(os.path.join(source, name))


def check_program(prefix):
    """The link on the PATH leads to the program in its own folder; returns
    that folder."""
    link = os.path.join(prefix, "bin", "miramido")
    check(os.path.islink(link), "bin/miramido is a link")
    check(not os.path.isabs(os.readlink(link)), "the link is relative, so the tree moves with it")
    program = os.path.realpath(link)
    folder = os.path.join(os.path.realpath(prefix), PROGRAM_DIR)
    check(program == os.path.join(folder, "miramido"), f"the link leads to {program}")
    check(os.path.isfile(program) and os.access(program, os.X_OK), "the program is executable")
    return folder


def check_desktop_entry(prefix, desktop_id):
    path = os.path.join(prefix, "share", "applications", desktop_id + ".desktop")
    entry = configparser.ConfigParser(interpolation=None)
    entry.optionxform = str
    check(entry.read(path, encoding="utf-8"), f"the desktop entry {desktop_id}.desktop is installed")
    desktop = entry["Desktop Entry"]
    check(desktop.get("Type") == "Application", "Type=Application")
    exec_line = desktop.get("Exec", "").split()
    check(exec_line[:1] == ["miramido"], f"Exec starts the program on the PATH: {exec_line}")
    check("%f" in exec_line[1:], f"Exec passes the file's path: {exec_line}")
    check("image/jpeg" in desktop.get("MimeType", "").split(";"), "MimeType has image/jpeg")
    check(desktop.get("Icon") == "miramido", "Icon=miramido")
    check(desktop.get("StartupNotify") == "true", "StartupNotify=true")
    for key in ("Keywords", "Keywords[ja]"):
        check(len([k for k in desktop.get(key, "").split(";") if k]) >= 3, f"{key} lists keywords")
    return path


def check_metainfo(prefix, desktop_id):
    path = os.path.join(prefix, "share", "metainfo", desktop_id + ".metainfo.xml")
    check(os.path.isfile(path), f"the metainfo file {desktop_id}.metainfo.xml is installed")
    component = ElementTree.parse(path).getroot()
    check(component.findtext("id") == desktop_id, f"the metainfo id is {desktop_id}")
    check(component.findtext("launchable[@type='desktop-id']") == desktop_id + ".desktop",
          "the metainfo launches the desktop entry of the same id")
    return path, [r.get("version") for r in component.iter("release")]


def check_icons(prefix):
    for size in ICON_SIZES:
        path = os.path.join(prefix, "share", "icons", "hicolor", f"{size}x{size}", "apps",
                            "miramido.png")
        check(os.path.isfile(path), f"the {size}px icon is installed")
        head = read(path)[:24]
        check(head[:8] == b"\x89PNG\r\n\x1a\n", f"the {size}px icon is a PNG")
        check(struct.unpack(">II", head[16:24]) == (size, size),
              f"the {size}px icon is {size}x{size}: {struct.unpack('>II', head[16:24])}")


def check_documents(prefix, program_folder, source):
    """The manual, where the help command finds it from the program's folder,
    the manual page and the copyright."""
    manual = os.path.join(prefix, DOC_DIR, "manual.html")
    check(read(manual) == source_file(source, "resources/manual.html"), "the manual is installed")
    found = os.path.normpath(os.path.join(program_folder, "../../share/doc/miramido/manual.html"))
    check(os.path.samefile(found, manual), "the help command finds the manual from the program")

    man_page = os.path.join(prefix, "share", "man", "man1", "miramido.1.gz")
    check(gzip.decompress(read(man_page)) == source_file(source, "resources/miramido.1"),
          "the manual page is installed, compressed")

    copyright_text = read(os.path.join(prefix, DOC_DIR, "copyright"), "r")
    licence = source_file(source, "LICENSE").decode()
    terms = licence[licence.index("Permission is hereby granted"):].split()
    # Debian's format indents the text and marks a blank line with " .".
    words = [word for word in copyright_text.split() if word != "."]
    check(words[-len(terms):] == terms, "the copyright file carries the licence")
    check("License: Expat" in copyright_text, "the copyright file names the licence")
    changelog = gzip.decompress(read(os.path.join(prefix, DOC_DIR, "changelog.gz"))).decode()
    return manual, man_page, changelog


def check_tree(prefix, source, desktop_id):
    """Everything an installation holds in common; returns the program's
    folder and the paths and texts the validators read."""
    folder = check_program(prefix)
    desktop = check_desktop_entry(prefix, desktop_id)
    metainfo, releases = check_metainfo(prefix, desktop_id)
    check_icons(prefix)
    manual, man_page, changelog = check_documents(prefix, folder, source)
    return {"program_folder": folder, "desktop": desktop, "metainfo": metainfo,
            "releases": releases, "manual": manual, "man_page": man_page, "changelog": changelog}
