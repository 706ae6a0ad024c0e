#!/usr/bin/python3
"""Checks the Debian package that cpack made: its name and control fields,
the conffile list, what it installs where (the layout every installation
shares, plus the template under /etc with its link beside the program and a
stripped program), and what Debian's own checkers say: lintian, the desktop
entry and metainfo validators and man's warnings.

Usage: check_package.py PACKAGE_FOLDER SOURCE_DIR DESKTOP_ID
"""

import glob
import os
import re
import subprocess
import sys
import tempfile

import checks
from checks import check
from installed_layout import check_tree, source_file

REQUIRED_DEPENDS = ("fonts-ipafont-gothic", "qt6-translations-l10n", "libqt6widgets6",
                    "libqt6gui6", "libqt6core6", "libc6", "libstdc++6")
TEMPLATE = "/etc/miramido/def_list.txt"


def run(*command):
    result = subprocess.run(command, capture_output=True, text=True, timeout=600)
    return result.returncode, result.stdout + result.stderr


def control_fields(deb):
    code, text = run("dpkg-deb", "--field", deb)
    check(code == 0, f"dpkg-deb --field: {text}")
    fields, name = {}, None
    for line in text.splitlines():
        if line.startswith(" ") and name:
            fields[name] += "\n" + line
        else:
            name, _, value = line.partition(":")
            fields[name] = value.strip()
    return fields


def check_control(deb, fields):
    version = fields.get("Version", "")
    check(os.path.basename(deb) == f"miramido_{version}_amd64.deb", f"the file is named {deb}")
    check(fields.get("Package") == "miramido", "Package: miramido")
    check(fields.get("Architecture") == "amd64", "Architecture: amd64")
    depends = {d.strip().split()[0] for d in fields.get("Depends", "").split(",") if d.strip()}
    missing = [d for d in REQUIRED_DEPENDS if d not in depends]
    check(not missing, f"Depends lacks {missing}: {fields.get('Depends')}")
    description = fields.get("Description", "").split("\n")
    check(description[0] and len(description) >= 3,
          f"a short and a long description: {description}")
    check(fields.get("Section") and fields.get("Maintainer"), "Section and Maintainer are set")

    code, conffiles = run("sh", "-c", f"dpkg-deb --ctrl-tarfile '{deb}' | tar -xO ./conffiles")
    check(code == 0 and conffiles.split() == [TEMPLATE], f"the conffiles list: {conffiles!r}")


def check_contents(root, source, desktop_id, version):
    tree = check_tree(os.path.join(root, "usr"), source, desktop_id)

    template = os.path.join(root, TEMPLATE.lstrip("/"))
    check(os.path.isfile(template) and not os.path.islink(template),
          f"the template is a file at {TEMPLATE}")
    with open(template, "rb") as installed:
        check(installed.read() == source_file(source, "resources/def_list.txt"),
              "the template is the project's")
    beside = os.path.join(tree["program_folder"], "def_list.txt")
    check(os.path.islink(beside) and os.readlink(beside) == TEMPLATE,
          f"the program's def_list.txt links to {TEMPLATE}")

    code, kind = run("file", "-b", os.path.join(tree["program_folder"], "miramido"))
    check(code == 0 and "ELF" in kind and ", stripped" in kind, f"the program is stripped: {kind}")

    changelog_version = re.match(r"miramido \(([^)]+)\)", tree["changelog"])
    check(changelog_version and changelog_version.group(1) == version,
          f"the changelog's latest entry is version {version}")
    check(version in tree["releases"], f"the metainfo lists release {version}: {tree['releases']}")
    return tree


def check_validators(deb, tree):
    checks = [
        # Shows the informational tags too; errors and warnings fail.
        ("lintian", ["lintian", "--display-info", "--fail-on", "error,warning", deb]),
        ("desktop-file-validate", ["desktop-file-validate", tree["desktop"]]),
        ("appstreamcli validate", ["appstreamcli", "validate", "--no-net", tree["metainfo"]]),
    ]
    for name, command in checks:
        code, text = run(*command)
        print(f"{name}: exit {code}{': ' + text.strip() if text.strip() else ''}")
        check(code == 0, f"{name} fails:\n{text}")

    # As lintian reads a manual page: every warning of groff counts.
    result = subprocess.run(["man", "--warnings", "-E", "UTF-8", "-l", "-Tutf8", "-Z",
                             tree["man_page"]], capture_output=True, text=True, timeout=60,
                            env=dict(os.environ, LC_ALL="C.UTF-8", MANWIDTH="80"))
    print(f"man --warnings: exit {result.returncode}, {len(result.stderr)} characters of warnings")
    check(result.returncode == 0 and result.stderr == "",
          f"the manual page has warnings:\n{result.stderr}")


def main():
    folder, source, desktop_id = sys.argv[1:4]
    packages = glob.glob(os.path.join(folder, "miramido_*.deb"))
    check(len(packages) == 1, f"one package in {folder}: {packages}")
    deb = packages[0]
    fields = control_fields(deb)
    check_control(deb, fields)
    with tempfile.TemporaryDirectory(prefix="miramido-deb-") as root:
        code, text = run("dpkg-deb", "--extract", deb, root)
        check(code == 0, f"dpkg-deb --extract: {text}")
        tree = check_contents(root, source, desktop_id, fields["Version"])
        check_validators(deb, tree)
    print(f"{os.path.basename(deb)} checked")
    return 0


if __name__ == "__main__":
    checks.run(main)
