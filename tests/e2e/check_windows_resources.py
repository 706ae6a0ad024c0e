#!/usr/bin/python3
"""Reads the resources back from the built Windows program and checks them:
the icon at 16 to 256 pixels, each size the very PNG that the build drew for
the desktop's icon theme; the version resource (product, version, file name,
copyright from LICENSE); the manifest (Windows 10 and 11, long paths, run as
the user, per-monitor DPI awareness v2 as Qt asks).

Usage: check_windows_resources.py PROGRAM.exe VERSION LICENSE ICON_THEME_FOLDER
"""

import os
import struct
import sys
import xml.etree.ElementTree as ElementTree

import checks
from checks import check

RT_ICON, RT_VERSION, RT_GROUP_ICON, RT_MANIFEST = 3, 16, 14, 24
ICON_SIZES = [16, 32, 48, 64, 128, 256]
PNG_SIGNATURE = b"\x89PNG\r\n\x1a\n"


def resources(image):
    """{(type, name, language): bytes} of a PE32+ file's resource section."""
    check(image[:2] == b"MZ", "not a Windows program")
    pe = struct.unpack_from("<I", image, 0x3C)[0]
    check(image[pe:pe + 4] == b"PE\0\0", "no PE header")
    sections, optional_size = struct.unpack_from("<H12xH", image, pe + 6)
    optional = pe + 24
    check(struct.unpack_from("<H", image, optional)[0] == 0x20B, "not a 64-bit program")
    rsrc_rva, rsrc_size = struct.unpack_from("<II", image, optional + 112 + 2 * 8)
    check(rsrc_size > 0, "no resources")
    table = []
    for i in range(sections):
        _, virtual_size, rva, raw_size, raw = struct.unpack_from("<8sIIII", image,
                                                                optional + optional_size + 40 * i)
        table.append((rva, max(virtual_size, raw_size), raw))

    def offset(rva):
        for start, size, raw in table:
            if start <= rva < start + size:
                return raw + rva - start
        raise AssertionError(f"address {rva:#x} is in no section")

    base = offset(rsrc_rva)

    def entries(directory):
        named, ids = struct.unpack_from("<HH", image, base + directory + 12)
        for i in range(named + ids):
            name, target = struct.unpack_from("<II", image, base + directory + 16 + 8 * i)
            yield name, target

    found = {}
    for kind, kind_target in entries(0):
        for name, name_target in entries(kind_target & 0x7FFFFFFF):
            for language, data in entries(name_target & 0x7FFFFFFF):
                rva, size = struct.unpack_from("<II", image, base + data)
                found[(kind, name, language)] = image[offset(rva):offset(rva) + size]
    return found


def of_type(found, kind):
    return {name: data for (k, name, _), data in found.items() if k == kind}


def check_icon(found, theme):
    groups = of_type(found, RT_GROUP_ICON)
    check(len(groups) == 1, f"{len(groups)} icon groups")
    group = next(iter(groups.values()))
    _, kind, count = struct.unpack_from("<HHH", group, 0)
    check(kind == 1, "the group is not an icon")
    icons = of_type(found, RT_ICON)
    sizes = []
    for i in range(count):
        width, height, _, _, _, bits, size, icon_id = struct.unpack_from("<BBBBHHIH", group,
                                                                          6 + 14 * i)
        side = width or 256
        check(width == height, f"entry {i} is not square")
        picture = icons.get(icon_id)
        check(picture is not None and len(picture) == size, f"no icon {icon_id} of {size} bytes")
        check(picture[:8] == PNG_SIGNATURE, f"the {side}-pixel icon is not a PNG")
        check(struct.unpack_from(">II", picture, 16) == (side, side),
              f"the {side}-pixel entry holds a picture of another size")
        with open(os.path.join(theme, f"{side}x{side}", "apps", "miramido.png"), "rb") as f:
            check(f.read() == picture, f"the {side}-pixel icon is not the desktop's")
        check(bits == 32, f"the {side}-pixel icon has {bits} bits per pixel")
        sizes.append(side)
    check(sorted(sizes) == ICON_SIZES, f"icon sizes {sorted(sizes)}")


def version_strings(block):
    """The StringFileInfo values of a version resource, by key: a tree of
    nodes, each its length, its value's length, its type (1: text), its key
    (UTF-16, ended by 0), its value and its children, each 32-bit aligned."""
    strings = {}

    def align(at):
        return (at + 3) & ~3

    def node(at, depth):
        length, value_length, kind = struct.unpack_from("<HHH", block, at)
        end = block.index(b"\0\0", at + 6)
        while (end - at) % 2:
            end = block.index(b"\0\0", end + 1)
        key = block[at + 6:end].decode("utf-16-le")
        value_at = align(end + 2)
        if depth == 3 and kind == 1:
            value = block[value_at:value_at + 2 * value_length].decode("utf-16-le")
            strings[key] = value.rstrip("\0")
        child = align(value_at + (2 * value_length if kind == 1 else value_length))
        while child < at + length:
            child = align(node(child, depth + 1))
        return at + length

    node(0, 0)
    return strings


def check_version(found, version, licence):
    versions = of_type(found, RT_VERSION)
    check(len(versions) == 1, f"{len(versions)} version resources")
    block = next(iter(versions.values()))
    fixed = block.find(struct.pack("<I", 0xFEEF04BD))
    check(fixed != -1, "no fixed file information")
    file_ms, file_ls, product_ms, product_ls = struct.unpack_from("<IIII", block, fixed + 8)
    major, minor, patch = (int(n) for n in version.split("."))
    expected = ((major << 16) | minor, patch << 16)
    check((file_ms, file_ls) == expected and (product_ms, product_ls) == expected,
          f"the fixed version is not {version}.0")
    strings = version_strings(block)
    with open(licence, encoding="utf-8") as f:
        copyright_line = next(line.strip() for line in f if line.startswith("Copyright"))
    for key, value in {"ProductName": "Miramido", "ProductVersion": version,
                       "FileVersion": version, "OriginalFilename": "miramido.exe",
                       "LegalCopyright": copyright_line}.items():
        check(strings.get(key) == value, f"{key} is {strings.get(key)!r}, not {value!r}")
    check("Miramido" in strings.get("FileDescription", ""),
          f"FileDescription {strings.get('FileDescription')!r}")


def check_manifest(found):
    manifests = of_type(found, RT_MANIFEST)
    check(list(manifests) == [1], f"manifests {list(manifests)}")
    root = ElementTree.fromstring(manifests[1])

    def texts(tag):
        return [e.text.strip() for e in root.iter() if e.tag.endswith("}" + tag)]

    def attributes(tag, name):
        return [e.get(name) for e in root.iter() if e.tag.endswith("}" + tag)]

    check(attributes("requestedExecutionLevel", "level") == ["asInvoker"], "not asInvoker")
    check(attributes("supportedOS", "Id") == ["{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}"],
          "not for Windows 10 and 11")
    check(texts("longPathAware") == ["true"], "not long-path aware")
    check(texts("dpiAwareness") == ["PerMonitorV2"], "not per-monitor v2 DPI aware")


def main():
    if len(sys.argv) != 5:
        print(__doc__, file=sys.stderr)
        return 2
    program, version, licence, theme = sys.argv[1:]
    with open(program, "rb") as f:
        image = f.read()
    found = resources(image)
    check_icon(found, theme)
    check_version(found, version, licence)
    check_manifest(found)
    print("icon, version and manifest as expected")
    return 0


if __name__ == "__main__":
    checks.run(main)
