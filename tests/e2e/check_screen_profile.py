"""End-to-end: the window shows a photo in the colours of the screen's profile
that the X root window's _ICC_PROFILE property names, taken again when the
property changes or goes.

Usage: check_screen_profile.py PROGRAM SET_SCREEN_PROFILE PROFILE

Exits 77 (skipped) when Xvfb or ImageMagick is not installed.
"""

import os
import shutil
import subprocess
import sys
import tempfile
import time

from checks import check, run
from drive_window import log, start_xvfb

PHOTO_COLOUR = (230, 40, 30)


def shown_red():
    """The most common strongly red colour on the screen: the photo's."""
    shot = subprocess.run(["import", "-window", "root", "png:-"], check=True,
                          capture_output=True).stdout
    histogram = subprocess.run(["convert", "png:-", "-format", "%c", "histogram:info:-"],
                               input=shot, check=True, capture_output=True).stdout.decode()
    best = (0, None)
    for line in histogram.splitlines():
        count, _, rest = line.strip().partition(":")
        values = rest.strip().split(")")[0].lstrip("(").split(",")
        colour = tuple(int(float(v)) for v in values[:3])
        if colour[0] - colour[1] > 100 and int(count) > best[0]:
            best = (int(count), colour)
    return best[1]


def wait_for_red(what, condition):
    deadline = time.monotonic() + 30
    colour = None
    while time.monotonic() < deadline:
        colour = shown_red()
        if colour is not None and condition(colour):
            log(f"{what}: {colour}")
            return colour
        time.sleep(0.3)
    raise AssertionError(f"{what}: the photo shows {colour}")


def near(a, b):
    return all(abs(x - y) <= 3 for x, y in zip(a, b))


def main():
    program, set_profile, profile = sys.argv[1:4]
    if shutil.which("Xvfb") is None or shutil.which("import") is None:
        log("SKIPPED: Xvfb or ImageMagick (Debian packages xvfb, imagemagick) is not installed")
        return 77
    with tempfile.TemporaryDirectory(prefix="miramido-e2e-profile-") as work:
        photo = os.path.join(work, "red.jpg")
        subprocess.run(["convert", "-size", "640x480", f"xc:rgb{PHOTO_COLOUR}".replace(" ", ""),
                        "-quality", "95", photo], check=True)
        runtime = os.path.join(work, "runtime")
        os.makedirs(runtime, mode=0o700)
        xvfb = start_xvfb()
        env = dict(os.environ, HOME=work, XDG_DATA_HOME=os.path.join(work, "data"),
                   XDG_CONFIG_HOME=os.path.join(work, "config"), XDG_RUNTIME_DIR=runtime,
                   QT_QPA_PLATFORM="xcb")
        miramido = subprocess.Popen([program, photo], cwd=work, env=env)
        try:
            plain = wait_for_red("no screen profile", lambda c: near(c, PHOTO_COLOUR))
            subprocess.run([set_profile, profile], check=True)
            # sRGB's red is a duller red in a wide-gamut screen's numbers.
            wide = wait_for_red("a wide-gamut screen profile named",
                                lambda c: c[0] < plain[0] - 15)
            check(wide[0] > 150, f"the red is {wide} on the wide-gamut screen")
            subprocess.run([set_profile, "--remove"], check=True)
            wait_for_red("the profile gone", lambda c: near(c, plain))
        finally:
            miramido.terminate()
            miramido.wait()
            xvfb.terminate()
            xvfb.wait()
    return 0


if __name__ == "__main__":
    run(main)
