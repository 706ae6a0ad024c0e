#!/usr/bin/python3
"""Installs the Windows installer silently under wine, checks what it put in
place (files, Start-menu entries, the uninstall entry, "Open with" for JPEG
files), uninstalls it silently and checks that all of it is gone: once with
the template as installed, which goes with the folder, once with a template
the user edited, which stays through an upgrade and the uninstall. The user's
own data (%LOCALAPPDATA%\\Miramido) are never touched.

While the installed program runs (in a virtual X display), and while its
running mark is there but cannot be opened (RUNNING_MARK_HOLDER holds one that
denies access, which wine opens all the same, or an object of another kind
under its name, which OpenMutexW refuses under wine too), the installer and
the uninstaller, silent, end with an error and change nothing.

Files of an earlier release, as the installer's record names them, go with
the upgrade and the uninstall; a line of the record that leads out of the
install folder is passed over.

Usage: check_windows_installer.py INSTALLER RELEASE_FOLDER VERSION WINE_RUN RUNNING_MARK_HOLDER

WINEPREFIX comes from the environment.
"""

import filecmp
import os
import shutil
import struct
import subprocess
import sys
import time

import checks
from checks import check
from drive_window import start_xvfb, wait_for, windows_titled

TIMEOUT = 300
UNINSTALL_KEY = r"HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall\Miramido"
CLASSES = r"HKCU\Software\Classes"
APPLICATION_KEY = CLASSES + r"\Applications\miramido.exe"
PROGID = "Miramido.jpg"
# "Open with" for .jpg, which the program's command line opens; not for
# .jpeg, which it does not (an earlier installer registered it).
EXTENSIONS = (".jpg",)
NOT_OPENED = (".jpeg",)
# What the installer put in the install folder, one path a line.
RECORD = "installed-files.txt"


def log(text):
    print(text, flush=True)


class Wine:
    def __init__(self, wine_run):
        self.wine_run = wine_run

    def run(self, *arguments):
        return subprocess.run([self.wine_run, *arguments], stdout=subprocess.PIPE,
                              stderr=subprocess.PIPE, stdin=subprocess.DEVNULL, timeout=TIMEOUT)

    def variable(self, name):
        result = self.run("cmd", "/c", f"echo %{name}%")
        return result.stdout.decode().strip()

    def unix_path(self, windows_path):
        return self.run("winepath", "-u", windows_path).stdout.decode().strip()

    def key(self, key):
        """The values of a registry key as {name: (type, data)}, the default
        value under "", or None when the key is not there."""
        result = self.run("reg", "query", key)
        if result.returncode != 0:
            return None
        values = {}
        # "    NAME    REG_TYPE    DATA", the default value named "(Default)".
        for line in result.stdout.decode(errors="replace").splitlines():
            fields = line.strip().split("    ") if line.startswith("    ") else []
            if len(fields) >= 2 and fields[1].startswith("REG_"):
                name = "" if fields[0] == "(Default)" else fields[0]
                values[name] = (fields[1], fields[2] if len(fields) >= 3 else "")
        return values

    def delete_key(self, key):
        self.run("reg", "delete", key, "/f")

    def delete_value(self, key, name):
        self.run("reg", "delete", key, "/v", name, "/f")


def shortcut_working_directory(link):
    """The working directory that the shell link `link` (.lnk) names, or None:
    its header, the item list and the link information when there, then its
    counted strings, the working directory third."""
    with open(link, "rb") as f:
        data = f.read()
    (flags,) = struct.unpack_from("<I", data, 0x14)
    has_id_list, has_link_info, unicode = flags & 0x1, flags & 0x2, flags & 0x80
    offset = 0x4C
    if has_id_list:
        offset += 2 + struct.unpack_from("<H", data, offset)[0]
    if has_link_info:
        offset += struct.unpack_from("<I", data, offset)[0]
    # Name, relative path, working directory, each there when its flag is.
    for flag in (0x4, 0x8, 0x10):
        if not flags & flag:
            continue
        (count,) = struct.unpack_from("<H", data, offset)
        size = count * (2 if unicode else 1)
        text = data[offset + 2:offset + 2 + size]
        offset += 2 + size
        if flag == 0x10:
            # Wine counts a closing NUL in, which Windows leaves out.
            return text.decode("utf-16-le" if unicode else "latin-1").rstrip("\0")
    return None


def folder_state(folder):
    """Every file below `folder` with its bytes and last-modified time."""
    state = {}
    for parent, _, names in os.walk(folder):
        for name in names:
            path = os.path.join(parent, name)
            with open(path, "rb") as f:
                state[os.path.relpath(path, folder)] = (f.read(), os.stat(path).st_mtime_ns)
    return state


def wait_for_uninstaller_copy(uninstaller):
    """The uninstaller starts a copy of itself from %TEMP% (~nsu*.tmp) and
    returns at once: waits until no such process runs and the uninstaller,
    which the copy removes last but for the folder, is gone."""
    deadline = time.monotonic() + TIMEOUT
    while True:
        running = []
        for pid in filter(str.isdigit, os.listdir("/proc")):
            try:
                with open(f"/proc/{pid}/cmdline", "rb") as f:
                    command = f.read()
            except OSError:
                continue
            # The path comes in Windows' form, or Unix's while wine starts it.
            if b"~nsu" in command and b".tmp" in command:
                running.append(pid)
        if not running and not os.path.exists(uninstaller):
            return
        check(time.monotonic() < deadline, "the uninstall did not end, or left uninstall.exe")
        time.sleep(0.2)


def scenario(installer, release, version, wine, holder_program):
    local = wine.variable("LOCALAPPDATA")
    profile = wine.variable("USERPROFILE")
    check(local.startswith("C:"), f"no %LOCALAPPDATA%: {local!r}")
    install_windows = local + r"\Programs\Miramido"
    install = wine.unix_path(install_windows)
    programs = wine.unix_path(wine.variable("APPDATA") + r"\Microsoft\Windows\Start Menu\Programs")
    start_menu = os.path.join(programs, "Miramido")
    journal = os.path.join(wine.unix_path(local), "Miramido", "journals", "0" * 64 + ".json")

    # What a run that stopped half-way may have left.
    shutil.rmtree(install, ignore_errors=True)
    shutil.rmtree(start_menu, ignore_errors=True)
    for key in (UNINSTALL_KEY, APPLICATION_KEY, CLASSES + "\\" + PROGID):
        wine.delete_key(key)
    for extension in EXTENSIONS + NOT_OPENED:
        wine.delete_key(rf"{CLASSES}\{extension}\OpenWithList\miramido.exe")
        wine.delete_value(rf"{CLASSES}\{extension}\OpenWithProgids", PROGID)
    # The user's data, and another program's "Open with" entry beside ours.
    os.makedirs(os.path.dirname(journal), exist_ok=True)
    with open(journal, "w", encoding="utf-8") as f:
        f.write('{"format": "Miramido journal"}\n')
    wine.run("reg", "add", rf"{CLASSES}\.jpg\OpenWithProgids", "/v", "Other.jpg", "/t", "REG_SZ",
             "/d", "", "/f")
    jpg_default = (wine.key(CLASSES + r"\.jpg") or {}).get("")

    def install_it():
        # What an earlier version's installer registered for .jpeg.
        for extension in NOT_OPENED:
            wine.run("reg", "add", rf"{CLASSES}\{extension}\OpenWithList\miramido.exe", "/f")
            wine.run("reg", "add", rf"{CLASSES}\{extension}\OpenWithProgids", "/v", PROGID,
                     "/t", "REG_SZ", "/d", "", "/f")
            wine.run("reg", "add", APPLICATION_KEY + r"\SupportedTypes", "/v", extension,
                     "/t", "REG_SZ", "/d", "", "/f")
        result = wine.run(installer, "/S")
        check(result.returncode == 0, f"the installer ended with {result.returncode}")

    def uninstall_it():
        entry = wine.key(UNINSTALL_KEY)
        quiet = entry["QuietUninstallString"][1]
        check(quiet == f'"{install_windows}\\uninstall.exe" /S', f"QuietUninstallString {quiet}")
        result = wine.run(install_windows + r"\uninstall.exe", "/S")
        check(result.returncode == 0, f"the uninstaller ended with {result.returncode}")
        wait_for_uninstaller_copy(os.path.join(install, "uninstall.exe"))

    def check_installed():
        for folder, _, names in os.walk(release):
            for name in names:
                relative = os.path.relpath(os.path.join(folder, name), release)
                installed = os.path.join(install, relative)
                check(os.path.isfile(installed), f"{relative} is not installed")
                if relative != "def_list.txt":
                    check(filecmp.cmp(os.path.join(release, relative), installed, shallow=False),
                          f"{relative} differs from the release's")
        check(os.path.isfile(os.path.join(install, "uninstall.exe")), "no uninstall.exe")
        links = sorted(os.listdir(start_menu))
        check(links == sorted(["Miramido.lnk", "Miramido の使い方.lnk"]), f"the Start menu holds {links}")
        # Started from the Start menu, the program's first open dialog shows
        # the user's folder, not the install folder.
        working = shortcut_working_directory(os.path.join(start_menu, "Miramido.lnk"))
        check(working == profile, f"Miramido.lnk starts in {working!r}, not in {profile!r}")

        entry = wine.key(UNINSTALL_KEY)
        check(entry is not None, "no entry in the list of programs")
        expected = {
            "DisplayName": ("REG_SZ", "Miramido"),
            "DisplayVersion": ("REG_SZ", version),
            "DisplayIcon": ("REG_SZ", install_windows + r"\miramido.exe,0"),
            "InstallLocation": ("REG_SZ", install_windows),
            "UninstallString": ("REG_SZ", f'"{install_windows}\\uninstall.exe"'),
            "NoModify": ("REG_DWORD", "0x1"),
            "NoRepair": ("REG_DWORD", "0x1"),
        }
        for name, value in expected.items():
            check(entry.get(name) == value, f"{name} is {entry.get(name)}, not {value}")
        size = sum(os.path.getsize(os.path.join(folder, name))
                   for folder, _, names in os.walk(install) for name in names)
        estimated = int(entry["EstimatedSize"][1], 16) * 1024
        check(entry["EstimatedSize"][0] == "REG_DWORD" and abs(estimated - size) <= size // 10,
              f"EstimatedSize {estimated} bytes, the folder holds {size}")

        command = f'"{install_windows}\\miramido.exe" "%1"'
        application = wine.key(APPLICATION_KEY + r"\shell\open\command")
        check(application == {"": ("REG_SZ", command)}, f"Applications\\miramido.exe opens with {application}")
        types = wine.key(APPLICATION_KEY + r"\SupportedTypes")
        check(set(types or {}) == set(EXTENSIONS), f"SupportedTypes {types}")
        progid = wine.key(rf"{CLASSES}\{PROGID}\shell\open\command")
        check(progid == {"": ("REG_SZ", command)}, f"{PROGID} opens with {progid}")
        for extension in EXTENSIONS:
            check(wine.key(rf"{CLASSES}\{extension}\OpenWithList\miramido.exe") is not None,
                  f"no {extension}\\OpenWithList\\miramido.exe")
            progids = wine.key(rf"{CLASSES}\{extension}\OpenWithProgids") or {}
            check(PROGID in progids, f"{extension}\\OpenWithProgids holds {progids}")
        for extension in NOT_OPENED:
            check(wine.key(rf"{CLASSES}\{extension}\OpenWithList\miramido.exe") is None,
                  f"Open with offers Miramido for {extension}")
            progids = wine.key(rf"{CLASSES}\{extension}\OpenWithProgids") or {}
            check(PROGID not in progids, f"{extension}\\OpenWithProgids holds {PROGID}")
        check((wine.key(CLASSES + r"\.jpg") or {}).get("") == jpg_default,
              "the installer took over .jpg's default program")

        result = wine.run(install_windows + r"\miramido.exe", "--version")
        check(result.stdout.decode().strip() == "Miramido 1.00",
              f"the installed program answers --version with {result.stdout!r}")

    def check_uninstalled(edited_template):
        left = sorted(os.listdir(install)) if os.path.exists(install) else None
        if edited_template is None:
            check(left is None, f"the uninstall left {left}")
        else:
            check(left == ["def_list.txt"], f"the uninstall left {left}")
            with open(os.path.join(install, "def_list.txt"), "rb") as f:
                check(f.read() == edited_template, "the edited template changed")
        check(not os.path.exists(start_menu), "the Start-menu folder is still there")
        for key in (UNINSTALL_KEY, APPLICATION_KEY, CLASSES + "\\" + PROGID):
            check(wine.key(key) is None, f"{key} is still there")
        for extension in EXTENSIONS + NOT_OPENED:
            check(wine.key(rf"{CLASSES}\{extension}\OpenWithList\miramido.exe") is None,
                  f"{extension}\\OpenWithList\\miramido.exe is still there")
            progids = wine.key(rf"{CLASSES}\{extension}\OpenWithProgids") or {}
            check(PROGID not in progids, f"{extension}\\OpenWithProgids still holds {PROGID}")
        check("Other.jpg" in (wine.key(rf"{CLASSES}\.jpg\OpenWithProgids") or {}),
              "another program's Open with entry went too")
        check(os.path.isfile(journal), "the user's journal went")

    log("install, uninstall with the template as installed")
    install_it()
    check_installed()
    check(filecmp.cmp(os.path.join(release, "def_list.txt"), os.path.join(install, "def_list.txt"),
                      shallow=False), "def_list.txt differs from the release's")
    uninstall_it()
    check_uninstalled(None)

    log("install and uninstall while the program runs: both refuse, nothing changes")
    install_it()
    before = folder_state(install)
    links_before = folder_state(start_menu)
    program = subprocess.Popen([wine.wine_run, install_windows + r"\miramido.exe"],
                               stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                               stderr=subprocess.DEVNULL)
    try:
        wait_for("the program's window",
                 lambda: program.poll() is None and windows_titled("Miramido"), timeout=TIMEOUT)
        result = wine.run(installer, "/S")
        check(result.returncode != 0, "the installer ran while the program ran")
        # _?= runs the uninstaller itself, not a copy that it starts and
        # leaves: its exit code is the uninstall's.
        result = wine.run(install_windows + r"\uninstall.exe", "/S", "_?=" + install_windows)
        check(result.returncode != 0, "the uninstaller ran while the program ran")
        check(folder_state(install) == before, "the install folder changed")
        check(folder_state(start_menu) == links_before, "the Start-menu folder changed")
        check(wine.key(UNINSTALL_KEY) is not None and wine.key(APPLICATION_KEY) is not None,
              "the registry entries went")
    finally:
        program.terminate()
        program.wait(timeout=TIMEOUT)
    wait_for("the program's window to go", lambda: not windows_titled("Miramido"),
             timeout=TIMEOUT)
    check_installed()
    uninstall_it()
    check_uninstalled(None)

    log("an earlier release's files go with the upgrade and with the uninstall")
    install_it()
    outside = os.path.join(os.path.dirname(install), "outside.txt")

    def plant_earlier_release():
        """Files that an earlier release installed and this one does not
        bring, in the record as that release's installer wrote it, and a line
        that leads out of the folder."""
        os.makedirs(os.path.join(install, "old"), exist_ok=True)
        for name in (os.path.join("old", "gone.dll"), "gone.txt", outside):
            with open(os.path.join(install, name), "w") as f:
                f.write("earlier\n")
        with open(os.path.join(install, RECORD), "ab") as f:
            f.write("old\\gone.dll\r\ngone.txt\r\nold\\\r\n..\\outside.txt\r\n".encode("utf-16-le"))

    plant_earlier_release()
    install_it()
    check_installed()
    for name in ("old", "gone.txt"):
        check(not os.path.exists(os.path.join(install, name)), f"the upgrade left {name}")
    check(os.path.isfile(outside), "a line leading out of the folder removed a file there")
    plant_earlier_release()
    uninstall_it()
    check_uninstalled(None)
    check(os.path.isfile(outside), "a line leading out of the folder removed a file there")
    os.remove(outside)

    log("install and uninstall while a running mark that cannot be opened is there")
    install_it()
    before = folder_state(install)
    for kind in ("denied", "other"):
        holder = subprocess.Popen([wine.wine_run, holder_program, kind], stdin=subprocess.PIPE,
                                  stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
        try:
            line = holder.stdout.readline()
            check(line.strip() == b"held", f"the {kind} mark is not held: {line!r}")
            result = wine.run(installer, "/S")
            check(result.returncode != 0, f"the installer ran beside the {kind} mark")
            result = wine.run(install_windows + r"\uninstall.exe", "/S", "_?=" + install_windows)
            check(result.returncode != 0, f"the uninstaller ran beside the {kind} mark")
            check(folder_state(install) == before, "the install folder changed")
        finally:
            holder.stdin.close()
            holder.wait(timeout=TIMEOUT)
    uninstall_it()
    check_uninstalled(None)

    log("install, edit the template, install again, uninstall")
    install_it()
    template = os.path.join(install, "def_list.txt")
    with open(template, "ab") as f:
        f.write("<P>自分の一行</P>\r\n".encode("cp932"))
    with open(template, "rb") as f:
        edited = f.read()
    install_it()
    check_installed()
    with open(template, "rb") as f:
        check(f.read() == edited, "the upgrade replaced the edited template")
    uninstall_it()
    check_uninstalled(edited)
    shutil.rmtree(install)
    os.remove(journal)
    wine.delete_value(rf"{CLASSES}\.jpg\OpenWithProgids", "Other.jpg")


def main():
    if len(sys.argv) != 6:
        print(__doc__, file=sys.stderr)
        return 2
    installer, release = map(os.path.abspath, sys.argv[1:3])
    version, wine_run = sys.argv[3], os.path.abspath(sys.argv[4])
    holder_program = os.path.abspath(sys.argv[5])
    os.environ.pop("WINEPATH", None)
    xvfb = start_xvfb()
    # Wine's desktop shows on the display of the program that started its
    # server: a server still there from a run without this display is ended.
    subprocess.run(["wineserver", "-k"], stderr=subprocess.DEVNULL, timeout=TIMEOUT)
    subprocess.run(["wineserver", "-w"], timeout=TIMEOUT)
    try:
        scenario(installer, release, version, Wine(wine_run), holder_program)
    finally:
        xvfb.terminate()
        xvfb.wait()
    log("done")
    return 0


if __name__ == "__main__":
    checks.run(main)
