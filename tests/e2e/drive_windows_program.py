#!/usr/bin/python3
"""Drives the Windows program from its release folder under wine in a virtual
X display, and the Linux program through the very same keys on a folder of
the same photos: start with a photo, move, comment, leave one out, export,
rename to lower case. The accessibility bus does not see a window under wine,
so the checks read the disk: the two pages byte for byte, the copies, the
renamed files.

Usage: drive_windows_program.py LINUX_PROGRAM RELEASE_FOLDER SAMPLE_JPEG WINE_RUN

WINE_RUN starts a Windows program under wine (cmake/wine-run.sh); WINEPREFIX
comes from the environment.
"""

import os
import shutil
import subprocess
import sys
import tempfile
import time

from drive_window import (PHOTOS, TIMEOUT, check, focus, handed_documents, keys, log, start_xvfb,
                          type_text, wait_for, windows_titled, write_desktop_stub, write_photos,
                          xdo)

# A character that Shift_JIS lacks becomes a reference on both systems, and
# one that Windows would map to a look-alike ("é" to "e") too.
TITLE = "春の旅 2004 café ☃"
COMMENT = "Cherry blossoms by the lake"
# The window's client area and the middle of its comment box, in pixels from
# the client area's bottom left (src/window/client_area.cpp).
CLIENT_WIDTH = 653
COMMENT_FROM_LEFT = 384
COMMENT_FROM_BOTTOM = 28
SETTLE = 1.0  # seconds for the keys before a box or a click to be handled


def window_geometry(window):
    result = xdo("getwindowgeometry", "--shell", window)
    check(result.returncode == 0, f"no geometry for window {window}: {result.stderr}")
    fields = dict(line.split("=", 1) for line in result.stdout.split())
    return int(fields["WIDTH"]), int(fields["HEIGHT"])


def click_comment_box(window):
    """Clicks into the comment box. Wine draws a frame of its own around a
    window where no window manager runs: the frame's side is as wide as its
    bottom, and the box sits at a fixed place above the client's bottom."""
    width, height = window_geometry(window)
    border = max(0, (width - CLIENT_WIDTH) // 2)
    x, y = border + COMMENT_FROM_LEFT, height - border - COMMENT_FROM_BOTTOM
    check(xdo("mousemove", "--window", window, "--sync", str(x), str(y)).returncode == 0,
          "cannot move the pointer into the comment box")
    xdo("click", "1")


def paste(text):
    """Puts `text` on the clipboard and pastes it into the focused field."""
    # xclip stays in the background to hand the text over, until the next
    # owner of the clipboard or the display's end.
    clip = subprocess.run(["xclip", "-selection", "clipboard", "-in"], input=text.encode(),
                          stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=TIMEOUT)
    check(clip.returncode == 0, "cannot put the text on the clipboard")
    keys("ctrl+v")


def answer_box(title, reply=None):
    """Waits for the box titled `title`, types `reply` into its field if
    given, and confirms it."""
    box = wait_for(f"a box titled {title!r}", lambda: windows_titled(title))
    check(len(box) == 1, f"{len(box)} boxes titled {title!r}")
    focus(box[0])
    time.sleep(SETTLE)
    if reply is not None:
        # Pasted: wine takes no key that xdotool lends to a character outside
        # the keymap, as it does for "春".
        paste(reply)
        time.sleep(SETTLE)
    keys("Return")
    wait_for(f"{title!r} to close", lambda: not windows_titled(title))


def session(command, photos, opened):
    """Runs `command` (a program and a photo) and drives it. Returns the page,
    the copies in showcase, the photos' names after the renaming, and what the
    desktop was asked to open."""
    program = subprocess.Popen(command, cwd=photos)
    try:
        main = wait_for("the main window", lambda: program.poll() is None
                        and windows_titled("Miramido"))
        check(len(main) == 1, f"{len(main)} windows titled Miramido")
        main = main[0]
        focus(main)
        time.sleep(SETTLE)

        log("  next, a comment, next, that photo left out, the last, the first")
        keys("alt+n")
        time.sleep(SETTLE)
        click_comment_box(main)
        time.sleep(SETTLE)
        type_text(COMMENT)
        keys("alt+n", "alt+k", "alt+b", "alt+n", "alt+n")
        time.sleep(SETTLE)

        log("  the export")
        keys("alt+l")
        answer_box("メッセージ")
        answer_box("タイトルは？", reply=TITLE)
        answer_box("メッセージ")
        focus(main)
        page_path = os.path.join(photos, "showcase", "index.html")
        wait_for("the page", lambda: os.path.exists(page_path))
        with open(page_path, "rb") as page_file:
            page = page_file.read()
        copies = sorted(os.listdir(os.path.join(photos, "showcase")))
        handed = wait_for("the page handed to the desktop", lambda: handed_documents(opened))

        log("  lower-case names")
        time.sleep(SETTLE)
        keys("alt+s")
        answer_box("メッセージ")
        names = sorted(n for n in os.listdir(photos) if n != "showcase")

        log("  exit through the file menu")
        focus(main)
        time.sleep(SETTLE)
        keys("alt+f")
        time.sleep(SETTLE)
        keys("e")
        code = wait_for("the program to end", lambda: program.poll() is not None and (program.returncode,))
        check(code == (0,), f"the program ended with {code[0]}")
        return page, copies, names, handed
    finally:
        if program.poll() is None:
            program.kill()
            program.wait()


def scenario(linux_program, release, sample, wine_run, work):
    os.environ["TZ"] = "JST-9"  # both programs and the photos' times
    time.tzset()
    opened = os.path.join(work, "opened.txt")
    stub = os.path.join(work, "bin")
    write_desktop_stub(stub, opened)
    os.environ["PATH"] = stub + os.pathsep + os.environ["PATH"]
    # A copy of its own: the release folder alone, no path into the build.
    program = os.path.join(work, "miramido-win64", "miramido.exe")
    shutil.copytree(release, os.path.dirname(program))
    os.environ.pop("WINEPATH", None)

    xvfb = start_xvfb()
    # Wine's desktop belongs to its server, and shows on the display of the
    # program that started it: a server that a test without a display started
    # shows no window. This test runs alone (RUN_SERIAL): a server of the
    # prefix that is still there is ended, and the program starts a new one.
    subprocess.run(["wineserver", "-k"], stderr=subprocess.DEVNULL, timeout=TIMEOUT)
    subprocess.run(["wineserver", "-w"], timeout=TIMEOUT)
    try:
        results = {}
        for system, command in (
                ("linux", [linux_program]),
                ("windows", [wine_run, program])):
            log(system)
            photos = os.path.join(work, system, "photos")
            write_photos(photos, sample)
            if os.path.exists(opened):
                os.remove(opened)
            first = os.path.join(photos, PHOTOS[0][0])
            if system == "windows":
                first = "Z:" + first.replace("/", "\\")
            results[system] = session([*command, first], photos, opened)

        page, copies, names, handed = results["windows"]
        log("page head: " + page[:600].decode("cp932", errors="replace").replace("\r\n", " | "))
        linux_page = results["linux"][0]
        if page != linux_page:
            at = next((i for i, (a, b) in enumerate(zip(page, linux_page)) if a != b),
                      min(len(page), len(linux_page)))
            log(f"the pages differ from byte {at}:\n  Windows {page[at - 40:at + 80]!r}\n"
                f"  Linux   {linux_page[at - 40:at + 80]!r}")
        check(page == linux_page, "the Windows page differs from the Linux page")
        check("<H2>春の旅 2004 caf&#233; &#9731;</H2>".encode("cp932") in page,
              "the title is on the page")
        check(COMMENT.encode() in page, "the comment is on the page")
        check(b"DSC0003.JPG" not in page, "the left-out photo is not on the page")
        check(copies == ["DSC0001.JPG", "DSC0002.JPG", "DSC0004.JPG", "index.html"],
              f"showcase holds {copies}")
        check(names == ["dsc0001.jpg", "dsc0002.jpg", "dsc0003.jpg", "dsc0004.jpg"],
              f"the folder holds {names}")
        check(len(handed) == 1 and handed[0].endswith("/windows/photos/showcase/index.html"),
              f"the desktop was asked to open {handed}")
        check(results["linux"][1:3] == (copies, names), "the Linux program did otherwise")
        log("done")
    finally:
        xvfb.terminate()
        xvfb.wait()


def main():
    if len(sys.argv) != 5:
        print(__doc__, file=sys.stderr)
        return 2
    missing = [tool for tool in ("Xvfb", "xdotool", "xclip", "wine") if shutil.which(tool) is None]
    if missing:
        log("missing tools: " + ", ".join(missing) + "; scripts/setup.sh windows installs them")
        return 1
    linux_program, release, sample, wine_run = map(os.path.abspath, sys.argv[1:])
    with tempfile.TemporaryDirectory(prefix="miramido-e2e-win-") as work:
        try:
            scenario(linux_program, release, sample, wine_run, work)
        except AssertionError as failure:
            log(f"FAILED: {failure}")
            return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
