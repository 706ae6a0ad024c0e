#!/usr/bin/python3
"""Checks that the Windows release brings the window's font: runs the caption
check (windows_captions_check.exe) from a copy of the release folder under
wine, with the host's fonts hidden from wine, so that only what the release
brings can draw the captions. First without the release's fonts/ folder,
where the check must fail (else the host's fonts were not hidden), then with
the release as it is, where every caption must fit in IPAPGothic, at the
screen densities that Windows' display settings offer most (100 %, 125 %
and 150 %: LogPixels 96, 120 and 144).

Usage: check_windows_captions.py RELEASE_FOLDER CHECK_PROGRAM WINE_RUN

WINEPREFIX comes from the environment: a prefix that no wine program ever
started in without this script's hidden fonts, since wine keeps the host's
fonts it found in the prefix's registry and loads them from there.
"""

import os
import re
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


DENSITIES = (96, 120, 144)


def set_density(wine_run, dpi):
    """Sets the screen density of the prefix as Windows' display settings
    do (100 % is 96 dpi)."""
    result = subprocess.run([wine_run, "reg", "add", r"HKCU\Control Panel\Desktop", "/v",
                             "LogPixels", "/t", "REG_DWORD", "/d", str(dpi), "/f"],
                            stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=TIMEOUT,
                            stdin=subprocess.DEVNULL)
    if result.returncode != 0:
        raise AssertionError(f"cannot set LogPixels {dpi}: {result.stderr!r}")
    # Wine reads the density when its server starts the session.
    subprocess.run(["wineserver", "-k"], stderr=subprocess.DEVNULL, timeout=TIMEOUT)
    subprocess.run(["wineserver", "-w"], timeout=TIMEOUT)


def run_check(release, check_program, wine_run, work, with_fonts):
    folder = os.path.join(work, "with-fonts" if with_fonts else "without-fonts")
    if not os.path.exists(folder):
        shutil.copytree(release, folder)
        if not with_fonts:
            shutil.rmtree(os.path.join(folder, "fonts"))
    program = os.path.join(folder, os.path.basename(check_program))
    shutil.copy(check_program, program)
    result = subprocess.run([wine_run, program], stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                            text=True, timeout=TIMEOUT, stdin=subprocess.DEVNULL)
    log(result.stdout.rstrip())
    # The check's first line comes before anything it measures: a run without
    # it never got to the check (wine now and then ends a program so), and
    # what wine said goes to the log.
    if "font source: " not in result.stdout:
        log(f"the check printed nothing (exit {result.returncode}); wine said:")
        log(result.stderr.rstrip())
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

    set_density(wine_run, 96)
    log("without the release's fonts/")
    passed, output = run_check(release, check_program, wine_run, work, with_fonts=False)
    if passed or f"window font: {FAMILY}," in output:
        raise AssertionError(f"{FAMILY} is there without the release's font: "
                             "the host's fonts reach wine")
    try:
        for dpi in DENSITIES:
            set_density(wine_run, dpi)
            log(f"the release as it is, at {dpi} dpi")
            passed, output = run_check(release, check_program, wine_run, work, with_fonts=True)
            if "font source: fonts/ beside the program" not in output:
                raise AssertionError("the font did not come from the release's fonts/")
            shown = re.search(r"screen: (\d+) dpi", output)
            if not shown or int(shown.group(1)) != dpi:
                raise AssertionError(f"the window was made at {shown and shown.group(1)} dpi, "
                                     f"not {dpi}")
            if not passed:
                raise AssertionError(f"a caption does not fit at {dpi} dpi, or the window's "
                                     "font is another")
    finally:
        set_density(wine_run, 96)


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
