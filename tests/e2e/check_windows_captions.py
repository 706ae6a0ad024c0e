#!/usr/bin/python3
"""Checks that the Windows release brings the window's font: runs the caption
check (windows_captions_check.exe) from a copy of the release folder under
wine, with the host's fonts hidden from wine, so that only what the release
brings can draw the captions. First without the release's fonts/ folder,
where the check must fail (else the host's fonts were not hidden), then with
the release as it is, where every caption must fit in IPAPGothic.

Usage: check_windows_captions.py RELEASE_FOLDER CHECK_PROGRAM WINE_RUN

WINEPREFIX comes from the environment: a prefix that no wine program ever
started in without this script's hidden fonts, since wine keeps the host's
fonts it found in the prefix's registry and loads them from there.
"""

import os
import shutil
import subprocess
import sys
import tempfile

import checks

TIMEOUT = 300
FAMILY = "IPAPGothic"
# A fontconfig that knows no font folder: wine finds the host's fonts through
# it, and then finds none.
NO_FONTS = '<?xml version="1.0"?>\n<fontconfig></fontconfig>\n'


def log(text):
    print(text, flush=True)


def wine_fonts_without(family):
    """Fails when wine's own font folders hold the family."""
    for folder in ("/usr/share/wine/fonts", "/usr/lib/x86_64-linux-gnu/wine/fonts",
                   os.path.join(os.environ["WINEPREFIX"], "drive_c", "windows", "Fonts")):
        if os.path.isdir(folder):
            for name in os.listdir(folder):
                if name.lower().startswith("ipa"):
                    raise AssertionError(f"wine has an IPA font of its own: {folder}/{name}")


def run_check(release, check_program, wine_run, work, with_fonts):
    folder = os.path.join(work, "with-fonts" if with_fonts else "without-fonts")
    shutil.copytree(release, folder)
    if not with_fonts:
        shutil.rmtree(os.path.join(folder, "fonts"))
    program = os.path.join(folder, os.path.basename(check_program))
    shutil.copy(check_program, program)
    result = subprocess.run([wine_run, program], stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                            text=True, timeout=TIMEOUT, stdin=subprocess.DEVNULL)
    log(result.stdout.rstrip())
    if result.returncode not in (0, 1):
        log(result.stderr.rstrip())
        raise AssertionError(f"the check ended with {result.returncode}")
    return result.returncode == 0, result.stdout


def scenario(release, check_program, wine_run, work):
    config = os.path.join(work, "fonts.conf")
    with open(config, "w", encoding="utf-8") as f:
        f.write(NO_FONTS)
    os.environ["FONTCONFIG_FILE"] = config
    os.environ.pop("WINEPATH", None)
    wine_fonts_without(FAMILY)

    log("without the release's fonts/")
    passed, output = run_check(release, check_program, wine_run, work, with_fonts=False)
    if passed or f"window font: {FAMILY}," in output:
        raise AssertionError(f"{FAMILY} is there without the release's font: "
                             "the host's fonts reach wine")
    log("the release as it is")
    passed, output = run_check(release, check_program, wine_run, work, with_fonts=True)
    if "font source: fonts/ beside the program" not in output:
        raise AssertionError("the font did not come from the release's fonts/")
    if not passed:
        raise AssertionError("a caption does not fit, or the window's font is another")


def main():
    if len(sys.argv) != 4:
        print(__doc__, file=sys.stderr)
        return 2
    release, check_program, wine_run = map(os.path.abspath, sys.argv[1:])
    with tempfile.TemporaryDirectory(prefix="miramido-captions-") as work:
        scenario(release, check_program, wine_run, work)
    log("done")
    return 0


if __name__ == "__main__":
    checks.run(main)
