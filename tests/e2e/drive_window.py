#!/usr/bin/python3
"""Drives the real program in a virtual X display, as a person would: through
the access keys, answering each message box, reading what the window shows
through the accessibility bus, then checks the page and the files on disk;
then starts it again on the folder, as after an exit, a kill and a signal to
end, and answers the question about the journal; drags a photo of another
folder onto the window from another program's window; at last reads two
cards in turn at one path (a bind mount, as root).

Usage: drive_window.py PROGRAM SAMPLE_JPEG DRAG_SOURCE

Exits 77 (skipped) when Xvfb is not installed.
"""

import json
import os
import random
import shutil
import signal
import subprocess
import sys
import tempfile
import time

SKIPPED = 77
TIMEOUT = 60  # seconds for any one effect; CI machines can be slow and loaded

TOOLS = {
    "xdotool": "xdotool",
    "dbus-run-session": "dbus",
    "import": "imagemagick",
}
BUS_LAUNCHER = "/usr/libexec/at-spi-bus-launcher"

TITLE = "春の旅 2004"
COMMENT = "Cherry blossoms by the lake"
TYPED = "Typed before the kill"
TYPED_ON = TYPED + ", and on before the end"
QUESTION = "前回のコメントと選択が残っています。復元しますか？"
PHOTOS = [  # name, modification time: the scan shows them in this order
    ("DSC0001.JPG", "2004-05-16 12:00:00"),
    ("DSC0002.JPG", "2004-05-16 12:01:00"),
    ("DSC0003.JPG", "2004-05-16 12:02:00"),
    ("DSC0004.JPG", "2004-05-17 09:00:00"),
]


def log(text):
    print(text, flush=True)


class ProgramEnded(AssertionError):
    """Nothing more is going to happen: stop waiting."""


def wait_for(what, probe, timeout=TIMEOUT):
    """Polls `probe` until it gives something true, and returns that."""
    deadline = time.monotonic() + timeout
    while True:
        try:
            result = probe()
        except ProgramEnded:
            raise
        except Exception as error:  # the accessibility bus may answer late
            result = None
            last_error = error
        else:
            last_error = None
        if result:
            return result
        if time.monotonic() > deadline:
            raise AssertionError(f"timed out waiting for {what}"
                                 + (f" ({last_error})" if last_error else ""))
        time.sleep(0.1)


def check(condition, what):
    if not condition:
        raise AssertionError(what)


def start_xvfb():
    """Starts Xvfb on a display of its own, makes it the DISPLAY, and returns
    the server's process."""
    # A display number of its own, named outright: then the server takes
    # its lock before it makes its sockets, and servers started at the
    # same moment by other tests cannot take each other's sockets, as they
    # can when each picks the first free number (-displayfd alone). No
    # reset when the last client leaves: a client that connects during
    # the reset is turned away, and under load the program did.
    for _ in range(20):
        number = random.randrange(100, 30000)
        if os.path.exists(f"/tmp/.X{number}-lock"):
            continue
        xvfb = subprocess.Popen(
            ["Xvfb", f":{number}", "-displayfd", "1", "-screen", "0", "1024x768x24",
             "-nolisten", "tcp", "-noreset"], stdout=subprocess.PIPE)
        ready = xvfb.stdout.readline().decode().strip()  # empty if it gave up
        if ready == str(number) and xvfb.poll() is None:
            break
        xvfb.wait()
    else:
        raise AssertionError("could not start Xvfb on a free display")
    os.environ["DISPLAY"] = f":{number}"
    log(f"display :{number}")
    return xvfb


class Session:
    """Xvfb, the accessibility bus and the program, all started here."""

    def __init__(self, work):
        self.work = work
        self.started = []
        self.program = None

    def start_display(self):
        self.started.append(start_xvfb())
        launcher = subprocess.Popen([BUS_LAUNCHER, "--launch-immediately"])
        self.started.append(launcher)

    def start_program(self, program, photo, stub_bin):
        env = dict(os.environ,
                   QT_QPA_PLATFORM="xcb",
                   QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1",
                   QT_ACCESSIBILITY="1",
                   LANG="C.UTF-8",
                   XDG_DATA_HOME=os.path.join(self.work, "data"),
                   HOME=self.home(),
                   PATH=stub_bin + os.pathsep + os.environ.get("PATH", ""))
        # Started in the photo's folder, as a file manager starts a program
        # for a file.
        self.program = subprocess.Popen([program, photo], env=env, cwd=os.path.dirname(photo))
        self.started.append(self.program)

    def home(self):
        home = os.path.join(self.work, "home")
        os.makedirs(home, exist_ok=True)
        return home

    def current_directory(self):
        return os.readlink(f"/proc/{self.program.pid}/cwd")

    def running(self):
        code = self.program.poll()
        if code is not None:
            raise ProgramEnded(f"the program ended early with {code}")
        return True

    def stop(self):
        for process in reversed(self.started):
            if process.poll() is None:
                process.terminate()
                try:
                    process.wait(timeout=10)
                except subprocess.TimeoutExpired:
                    process.kill()
                    process.wait()


def xdo(*args):
    return subprocess.run(["xdotool", *args], capture_output=True, text=True, timeout=TIMEOUT)


def windows_titled(title):
    result = xdo("search", "--onlyvisible", "--name", f"^{title}$")
    return [line for line in result.stdout.split() if line]


def focus(window):
    result = xdo("windowfocus", "--sync", window)
    check(result.returncode == 0, f"cannot focus window {window}: {result.stderr}")


def keys(*names):
    for name in names:
        result = xdo("key", name)
        check(result.returncode == 0, f"xdotool key {name}: {result.stderr}")


def quick_keys(*names):
    """Presses the keys 5 ms apart, faster than the program shows a photo."""
    result = xdo("key", "--delay", "5", *names)
    check(result.returncode == 0, f"xdotool key {names}: {result.stderr}")


def type_text(text):
    result = xdo("type", text)
    check(result.returncode == 0, f"xdotool type: {result.stderr}")


def enter_text(text, shown):
    """Types `text` into the focused field a key at a time, watching what
    arrives, as a person watches the screen: under load a key can get lost
    (xdotool lends a spare key to each character outside the keymap), and
    one that went wrong is taken back."""
    keystrokes = 0
    while True:
        current = shown()
        if current == text:
            return
        keystrokes += 1
        check(keystrokes <= 5 * len(text) + 10, f"could not type {text!r}: the field shows {current!r}")
        if not text.startswith(current):
            log(f"  the field shows {current!r}; taking a key back")
            keys("BackSpace")
        else:
            type_text(text[len(current)])
        try:
            wait_for("the key to arrive", lambda: shown() != current, timeout=5)
        except AssertionError:
            log(f"  no effect typing into {current!r}; again")


def distinct_colours(window):
    """The number of colours in a screenshot of the window."""
    shot = subprocess.run(["import", "-window", window, "-depth", "8", "ppm:-"], capture_output=True,
                          timeout=TIMEOUT)
    check(shot.returncode == 0, f"import failed: {shot.stderr.decode(errors='replace')}")
    data = shot.stdout
    # P6 header: magic, width, height, maximum value, each after white space.
    fields, pos = [], 0
    while len(fields) < 4:
        while data[pos:pos + 1].isspace():
            pos += 1
        end = pos
        while not data[end:end + 1].isspace():
            end += 1
        fields.append(data[pos:end])
        pos = end
    pos += 1
    check(fields[0] == b"P6" and fields[3] == b"255", f"unexpected screenshot header {fields}")
    width, height = int(fields[1]), int(fields[2])
    pixels = data[pos:pos + width * height * 3]
    return len({pixels[i:i + 3] for i in range(0, len(pixels), 3)}), (width, height)


class Window:
    """What the program shows, read through the accessibility bus."""

    def __init__(self):
        import pyatspi  # Debian's python3-pyatspi
        self.pyatspi = pyatspi
        self.app = wait_for("the program on the accessibility bus", self._find_app)

    def _find_app(self):
        desktop = self.pyatspi.Registry.getDesktop(0)
        for i in range(desktop.childCount):
            app = desktop.getChildAtIndex(i)
            if app is not None and app.name == "Miramido":
                return app
        return None

    def _walk(self, node):
        yield node
        for i in range(node.childCount):
            child = node.getChildAtIndex(i)
            if child is not None:
                yield from self._walk(child)

    def _fresh(self):
        self.app.clearCache()
        return self.app

    def main_frame(self):
        app = self._fresh()
        for i in range(app.childCount):
            child = app.getChildAtIndex(i)
            if child.getRoleName() == "frame" and child.name == "Miramido":
                return child
        raise AssertionError("no main window on the accessibility bus")

    def control(self, role, name):
        for node in self._walk(self.main_frame()):
            if node.getRoleName() == role and node.name == name:
                return node
        raise AssertionError(f"no {role} named {name!r}")

    def label_after(self, caption):
        """The label that follows a fixed caption label (its value)."""
        labels = [n for n in self._walk(self.main_frame()) if n.getRoleName() == "label"]
        for i, node in enumerate(labels[:-1]):
            if node.name == caption:
                return labels[i + 1].name
        raise AssertionError(f"no label after {caption!r}")

    def file_name(self):
        return self.label_after("FILE名：")

    def comment_box(self):
        for node in self._walk(self.main_frame()):
            if node.getRoleName() == "text":
                return node
        raise AssertionError("no comment box")

    def picture(self):
        """The image box, as a screen reader meets it."""
        for node in self._walk(self.main_frame()):
            if node.getRoleName() == "image":
                return node
        raise AssertionError("no image")

    def comment_text(self):
        text = self.comment_box().queryText()
        return text.getText(0, text.characterCount)

    def has_state(self, node, state):
        return node.getState().contains(state)

    def enabled(self, role, name):
        return self.has_state(self.control(role, name), self.pyatspi.STATE_ENABLED)

    def checked(self, name):
        return self.has_state(self.control("radio button", name), self.pyatspi.STATE_CHECKED)

    def comment_editable(self):
        return self.has_state(self.comment_box(), self.pyatspi.STATE_EDITABLE)

    def menu_item_showing(self, name):
        for node in self._walk(self.main_frame()):
            if node.getRoleName() == "menu item" and node.name == name:
                return self.has_state(node, self.pyatspi.STATE_SHOWING)
        return False

    def _dialog(self, title):
        app = self._fresh()
        for i in range(app.childCount):
            child = app.getChildAtIndex(i)
            if child is not None and child.name == title:
                return child
        return None

    def dialog_text(self, title):
        """The message of the open box with that title, or None."""
        dialog = self._dialog(title)
        if dialog is None:
            return None
        texts = [n.name for n in self._walk(dialog) if n.getRoleName() == "label" and n.name]
        return "\n".join(texts) or None

    def dialog_answerable(self, title):
        """Whether the buttons of the open box with that title take a press:
        a question takes none for its first moment."""
        dialog = self._dialog(title)
        buttons = [n for n in self._walk(dialog) if n.getRoleName() == "push button"] \
            if dialog is not None else []
        return bool(buttons) and all(self.has_state(b, self.pyatspi.STATE_ENABLED)
                                     for b in buttons)

    def _field(self, title):
        for node in self._walk(self._dialog(title)):
            if node.getRoleName() == "text":
                return node
        raise AssertionError(f"no entry field in {title!r}")

    def dialog_field(self, title):
        """The text in the entry field of the open box with that title."""
        text = self._field(title).queryText()
        return text.getText(0, text.characterCount)

    def dialog_field_focused(self, title):
        return self.has_state(self._field(title), self.pyatspi.STATE_FOCUSED)

    def comment_focused(self):
        return self.has_state(self.comment_box(), self.pyatspi.STATE_FOCUSED)

    def center_of(self, node):
        x, y, w, h = node.queryComponent().getExtents(self.pyatspi.DESKTOP_COORDS)
        return x + w // 2, y + h // 2


class Person:
    """Uses the window with the keyboard, as a person would."""

    def __init__(self, window, main_id):
        self.window = window
        self.main = main_id

    def refocus(self):
        focus(self.main)

    def menu(self, menu_letter, first_item, item_letter):
        self.refocus()
        keys(f"alt+{menu_letter}")
        wait_for(f"the menu with {first_item}", lambda: self.window.menu_item_showing(first_item))
        keys(item_letter)

    def answer_box(self, title, reply=None):
        """Waits for the box, reads its text, types `reply` if it asks for one,
        confirms it, waits until it is gone and takes the main window back."""
        box = wait_for(f"a box titled {title!r}", lambda: windows_titled(title))
        check(len(box) == 1, f"{len(box)} boxes titled {title!r}")
        text = wait_for(f"the text of {title!r}", lambda: self.window.dialog_text(title))
        focus(box[0])
        if reply is not None:
            wait_for("the cursor in the entry field",
                     lambda: self.window.dialog_field_focused(title))
            enter_text(reply, lambda: self.window.dialog_field(title))
        wait_for(f"the buttons of {title!r}", lambda: self.window.dialog_answerable(title))
        keys("Return")
        wait_for(f"{title!r} to close", lambda: not windows_titled(title))
        self.refocus()
        return text

    def type_comment(self, text):
        """Clicks into the comment box and types `text`."""
        x, y = self.window.center_of(self.window.comment_box())
        xdo("mousemove", "--sync", str(x), str(y))
        xdo("click", "1")
        wait_for("the cursor in the comment box", self.window.comment_focused)
        enter_text(text, self.window.comment_text)

    def shows(self, name):
        wait_for(f"{name} to be shown", lambda: self.window.file_name() == name)


def write_photos(folder, sample):
    os.makedirs(folder)
    for name, stamp in PHOTOS:
        path = os.path.join(folder, name)
        shutil.copyfile(sample, path)
        seconds = time.mktime(time.strptime(stamp, "%Y-%m-%d %H:%M:%S"))
        os.utime(path, (seconds, seconds))


def write_desktop_stub(folder, record):
    """Stands in for the desktop's opener: notes what it was asked to open."""
    os.makedirs(folder)
    stub = os.path.join(folder, "xdg-open")
    with open(stub, "w") as out:
        out.write(f'#!/bin/sh\nprintf "%s\\n" "$1" >> "{record}"\n')
    os.chmod(stub, 0o755)


def handed_documents(record):
    """The paths that the desktop's opener was asked to open, in order."""
    if not os.path.exists(record):
        return []
    with open(record) as lines:
        return [line.strip().removeprefix("file://") for line in lines if line.strip()]


def exit_through_the_menu(session, person):
    person.menu("f", "終了(E)", "e")
    code = wait_for("the program to end",
                    lambda: session.program.poll() is not None and (session.program.returncode,))
    check(code == (0,), f"the program ended with {code[0]}")


def journal_comments(folder):
    """The comments of each set of photos in each journal in `folder`."""
    sets = []
    for name in os.listdir(folder):
        try:
            with open(os.path.join(folder, name), encoding="utf-8") as journal:
                sets += [[photo.get("comment") for photo in typed["photos"]]
                         for typed in json.load(journal)["sets"]]
        except (OSError, ValueError, KeyError, TypeError):
            continue
    return sets


def journal_holds(folder, comment):
    """Whether a journal in `folder` holds `comment`."""
    return any(comment in comments for comments in journal_comments(folder))


def transient_for(window):
    """The X window that `window` stands in front of, or None."""
    result = subprocess.run(["xprop", "-id", window, "WM_TRANSIENT_FOR"], capture_output=True,
                            text=True, timeout=TIMEOUT)
    words = result.stdout.split()
    return int(words[-1], 16) if result.returncode == 0 and words[-1].startswith("0x") else None


def start_again(session, program, photo, work, answer, restored=0):
    """Starts the program on `photo`; answers the question about the journal
    with the key `answer`, or checks that none comes. The question must come
    in front of the window, once it shows the first photo, and name the
    folder and the `restored` photos that would get something back. Gives
    the new window and a person at it."""
    session.start_program(program, photo, os.path.join(work, "bin"))
    if answer is not None:
        box = wait_for("the question", lambda: session.running() and windows_titled("メッセージ"))
        main_id = windows_titled("Miramido")
        check(len(main_id) == 1, "the question came before the window")
        shown = Window().file_name()
        check(shown == os.path.basename(photo), f"the window showed {shown!r} at the question")
        check(transient_for(box[0]) == int(main_id[0]),
              "the question does not stand in front of the window")
        text = wait_for("the question's text", lambda: Window().dialog_text("メッセージ"))
        expected = f"{QUESTION}\n{os.path.dirname(photo)}の{restored}枚の写真のコメントと選択"
        check(text == expected, f"the question says {text!r}")
        # A person answers once the box takes an answer.
        wait_for("the question's buttons", lambda: Window().dialog_answerable("メッセージ"))
        focus(box[0])
        keys(answer)
        wait_for("the question to close", lambda: not windows_titled("メッセージ"))
    main_id = wait_for("the main window", lambda: session.running() and windows_titled("Miramido"))
    window = Window()
    person = Person(window, main_id[0])
    person.refocus()
    return window, person


def drag_onto(target, source):
    """Drags with the mouse from the middle of window `source` to the middle
    of window `target`, in steps, as a hand does."""
    def middle(window):
        result = xdo("getwindowgeometry", "--shell", window)
        check(result.returncode == 0, f"no geometry of {window}: {result.stderr}")
        geometry = dict(line.split("=", 1) for line in result.stdout.split())
        return (int(geometry["X"]) + int(geometry["WIDTH"]) // 2,
                int(geometry["Y"]) + int(geometry["HEIGHT"]) // 2)
    (sx, sy), (tx, ty) = middle(source), middle(target)
    xdo("mousemove", "--sync", str(sx), str(sy))
    xdo("mousedown", "1")
    time.sleep(0.3)
    for step in range(1, 11):
        xdo("mousemove", "--sync", str(sx + (tx - sx) * step // 10),
            str(sy + (ty - sy) * step // 10))
        time.sleep(0.1)
    time.sleep(0.5)
    xdo("mouseup", "1")


def drop_from_elsewhere(session, person, drag_source, photo):
    """Drags `photo` from another program's window onto the program's, and
    checks that the window takes it and shows that folder's photo."""
    source = subprocess.Popen([drag_source, photo], stdout=subprocess.PIPE, text=True,
                              env=dict(os.environ, QT_QPA_PLATFORM="xcb"))
    session.started.append(source)
    source_id = wait_for("the drag source's window", lambda: windows_titled("drag source"))
    drag_onto(person.main, source_id[0])
    answer = source.stdout.readline().strip()
    check(answer == "taken", f"the window answered the drag with {answer!r}")
    person.shows(os.path.basename(photo))
    source.terminate()
    source.wait()


def export_page(person, folder):
    """Exports `folder`'s album afresh and gives the page's bytes."""
    shutil.rmtree(os.path.join(folder, "showcase"), ignore_errors=True)
    keys("alt+l")
    person.answer_box("メッセージ")
    person.answer_box("タイトルは？", reply=TITLE)
    person.answer_box("メッセージ")
    with open(os.path.join(folder, "showcase", "index.html"), "rb") as page:
        return page.read()


def two_cards_at_one_path(session, program, sample, work):
    """Two cards of one camera read in turn in one reader: the same names at
    one path, other photos. Each card is offered its own typing only."""
    if os.geteuid() != 0:
        log("SKIPPED two cards at one path: a bind mount needs root")
        return
    reader = os.path.join(work, "reader")
    os.makedirs(reader)
    cards = {}
    with open(sample, "rb") as original:
        jpeg = original.read()
    for card, day, padding in (("A", "2026-12-01", b""), ("B", "2026-12-08", b"\0" * 100)):
        folder = os.path.join(work, f"card{card}")
        os.makedirs(folder)
        for number in (1, 2):
            path = os.path.join(folder, f"IMG_000{number}.JPG")
            with open(path, "wb") as photo:
                photo.write(jpeg + padding * number)
            seconds = time.mktime(time.strptime(f"{day} 10:0{number}:00", "%Y-%m-%d %H:%M:%S"))
            os.utime(path, (seconds, seconds))
        cards[card] = folder
    journals = os.path.join(work, "data", "Miramido", "journals")
    first = os.path.join(reader, "IMG_0001.JPG")

    def insert(card):
        subprocess.run(["umount", reader], capture_output=True)
        subprocess.run(["mount", "--bind", cards[card], reader], check=True)

    try:
        for card, asked in (("A", False), ("B", False), ("A", True), ("B", True)):
            typed = f"Typed for card {card}"
            other = f"Typed for card {'B' if card == 'A' else 'A'}"
            log(f"card {card} in the reader: " + ("its typing is offered" if asked else
                                                  "nothing is offered"))
            insert(card)
            window, person = start_again(session, program, first, work,
                                         answer="Return" if asked else None,
                                         restored=1 if asked else 0)
            person.shows("IMG_0001.JPG")
            if asked:
                wait_for(f"card {card}'s comment", lambda: window.comment_text() == typed)
            else:
                time.sleep(1)
                check(not windows_titled("メッセージ"), f"card {card} was offered typing")
                check(window.comment_text() == "", f"card {card} shows {window.comment_text()!r}")
                person.type_comment(typed)
                wait_for("the typing in the journal", lambda: journal_holds(journals, typed))
            page = export_page(person, reader)
            check(typed.encode("cp932") in page, f"card {card}'s comment is not on its page")
            check(other.encode("cp932") not in page, f"the other card's comment is on {card}'s page")
            exit_through_the_menu(session, person)
            comments = journal_comments(journals)
            check(any(typed in c for c in comments), f"card {card}'s typing left the journal")
        comments = journal_comments(journals)
        check(sorted(c for c in comments if c and c[0].startswith("Typed for card")) ==
              [["Typed for card A"], ["Typed for card B"]], f"the journal holds {comments}")
    finally:
        subprocess.run(["umount", reader], capture_output=True)


def scenario(program, sample, work, drag_source):
    photos = os.path.join(work, "photos")
    write_photos(photos, sample)
    opened = os.path.join(work, "opened.txt")
    write_desktop_stub(os.path.join(work, "bin"), opened)

    session = Session(work)
    try:
        session.start_display()
        session.start_program(program, os.path.join(photos, PHOTOS[0][0]), os.path.join(work, "bin"))
        main_id = wait_for("the main window",
                           lambda: session.running() and windows_titled("Miramido"))
        check(len(main_id) == 1, f"{len(main_id)} windows titled Miramido")
        window = Window()
        person = Person(window, main_id[0])
        person.refocus()

        log("started with a path: the oldest photo is shown, the four buttons enabled")
        person.shows("DSC0001.JPG")
        wait_for("the image named after the photo", lambda: window.picture().name == "DSC0001.JPG")
        check(window.picture().description == "写真", "the image is described as a photo")
        check(window.comment_box().name == "コメント", "the comment box has its name")
        for button in ("前へ(B)", "次へ(N)", "HTML(L)", "小文字(S)", "開く(O)"):
            wait_for(f"{button} enabled", lambda b=button: window.enabled("push button", b))
        check(window.checked("HOME PAGE に加える(J)"), "the first photo is included")
        # A memory card is not kept busy by a program that was started in its folder.
        check(os.path.samefile(session.current_directory(), session.home()),
              f"the program's current directory is {session.current_directory()}, not the home")
        colours, size = distinct_colours(person.main)
        log(f"screenshot {size[0]}x{size[1]} with {colours} colours")
        check(size[0] >= 653 and size[1] >= 568, f"window too small: {size}")
        check(colours > 200, f"the screenshot looks blank: {colours} colours")

        log("next, then a comment typed into the box")
        keys("alt+n")
        person.shows("DSC0002.JPG")
        person.type_comment(COMMENT)

        log("next, and that photo left out")
        keys("alt+n")
        person.shows("DSC0003.JPG")
        wait_for("an empty box for the next photo", lambda: window.comment_text() == "")
        keys("alt+k")
        wait_for("the photo left out",
                 lambda: window.checked("HOME PAGE に加えない(K)") and not window.comment_editable())

        log("last, then first, through the move menu")
        person.menu("m", "最後(Y)", "y")
        person.shows("DSC0004.JPG")
        check(window.comment_editable(), "the last photo is included and editable")
        person.menu("m", "最初(G)", "g")
        person.shows("DSC0001.JPG")

        log("back to the commented photo: its comment was kept")
        keys("alt+n")
        person.shows("DSC0002.JPG")
        wait_for("the stored comment", lambda: window.comment_text() == COMMENT)
        check(window.picture().name == "DSC0002.JPG", "the image is named after the photo")

        log("quick presses, faster than a photo is shown: each one is a move")
        quick_keys("alt+n", "alt+n", "alt+b", "alt+n")
        person.shows("DSC0004.JPG")
        time.sleep(1)  # a press that was still on its way has arrived
        check(window.file_name() == "DSC0004.JPG", f"{window.file_name()} shown after the presses")
        quick_keys("alt+b", "alt+b")
        person.shows("DSC0002.JPG")
        wait_for("the stored comment", lambda: window.comment_text() == COMMENT)

        log("the version box")
        person.menu("h", "バージョン(V)", "v")
        text = person.answer_box("バージョン情報")
        check("Miramido" in text and "バージョン1.00" in text, f"version box says {text!r}")
        answer = subprocess.run([program, "--version"], capture_output=True, text=True,
                                timeout=TIMEOUT)
        check(answer.stdout == "Miramido 1.00\n", f"--version says {answer.stdout!r}")

        log("help: the manual beside the program, handed to the desktop")
        person.menu("h", "目次(M)", "m")
        handed = wait_for("the manual handed to the desktop", lambda: handed_documents(opened))
        manual = os.path.join(os.path.dirname(program), "manual.html")
        check(len(handed) == 1 and os.path.samefile(handed[0], manual),
              f"the desktop was asked to open {handed}")

        log("the export")
        person.refocus()
        keys("alt+l")
        first = person.answer_box("メッセージ")
        check(first == photos + "の下にshowcase を作成します。既に有るなら削除して下さい",
              f"first export message {first!r}")
        person.answer_box("タイトルは？", reply=TITLE)
        done = person.answer_box("メッセージ")
        check(done == photos + "の下にshowcase を作成しました", f"completion message {done!r}")
        page_path = os.path.join(photos, "showcase", "index.html")
        handed = wait_for("the page handed to the desktop",
                          lambda: handed_documents(opened)[1:])
        check(len(handed) == 1 and os.path.samefile(handed[0], page_path),
              f"the desktop was asked to open {handed}")

        with open(page_path, "rb") as page_file:
            page = page_file.read()
        log("page head: " + page[:600].decode("cp932", errors="replace").replace("\r\n", " | "))
        check(TITLE.encode("cp932") in page, "the title is on the page")
        check(COMMENT.encode("cp932") in page, "the comment is on the page")
        check(b"DSC0003.JPG" not in page, "the left-out photo is not on the page")
        for name in ("DSC0001.JPG", "DSC0002.JPG", "DSC0004.JPG"):
            check(name.encode() in page, f"{name} is on the page")
        copies = sorted(os.listdir(os.path.join(photos, "showcase")))
        check(copies == ["DSC0001.JPG", "DSC0002.JPG", "DSC0004.JPG", "index.html"],
              f"showcase holds {copies}")

        log("lower-case names")
        keys("alt+s")
        renamed = person.answer_box("メッセージ")
        check(renamed == "画像ファイル名を小文字にしました", f"renaming message {renamed!r}")
        names = sorted(n for n in os.listdir(photos) if n != "showcase")
        check(names == ["dsc0001.jpg", "dsc0002.jpg", "dsc0003.jpg", "dsc0004.jpg"],
              f"the folder holds {names}")
        person.shows("dsc0002.jpg")

        log("exit through the file menu")
        exit_through_the_menu(session, person)
        journals = os.path.join(work, "data", "Miramido", "journals")
        # One journal, and the lock file its claim leaves beside it.
        kept = sorted(os.path.splitext(name) for name in os.listdir(journals))
        check(len(kept) == 2 and kept[0][0] == kept[1][0] and
              [suffix for _, suffix in kept] == [".json", ".lock"],
              f"the journals folder holds {os.listdir(journals)}")
        check(sorted(os.listdir(photos)) == ["dsc0001.jpg", "dsc0002.jpg", "dsc0003.jpg",
                                             "dsc0004.jpg", "showcase"],
              f"the photo folder holds {os.listdir(photos)}")
        first = os.path.join(photos, "dsc0001.jpg")

        log("a second run asks; Return restores the comment and the choice under the new names")
        window, person = start_again(session, program, first, work, answer="Return",
                                     restored=2)
        keys("alt+n")
        person.shows("dsc0002.jpg")
        wait_for("the restored comment", lambda: window.comment_text() == COMMENT)
        keys("alt+n")
        person.shows("dsc0003.jpg")
        wait_for("the photo left out again", lambda: window.checked("HOME PAGE に加えない(K)"))

        log("typed into the last photo's box, a pause, then the process killed")
        person.menu("m", "最後(Y)", "y")
        person.shows("dsc0004.jpg")
        person.type_comment(TYPED)
        wait_for("the typed comment in the journal", lambda: journal_holds(journals, TYPED))
        session.program.kill()
        session.program.wait()

        log("a third run restores what was typed; the export puts every comment on the page")
        window, person = start_again(session, program, first, work, answer="Return",
                                     restored=3)
        person.menu("m", "最後(Y)", "y")
        person.shows("dsc0004.jpg")
        wait_for("the comment typed before the kill", lambda: window.comment_text() == TYPED)
        shutil.rmtree(os.path.join(photos, "showcase"))
        keys("alt+l")
        person.answer_box("メッセージ")
        person.answer_box("タイトルは？", reply=TITLE)
        person.answer_box("メッセージ")
        with open(page_path, "rb") as page_file:
            page = page_file.read()
        for text in (COMMENT, TYPED):
            check(text.encode("cp932") in page, f"{text!r} is on the page")
        check(b"dsc0003.jpg" not in page, "the left-out photo is not on the page")

        log("typed on, then asked to end at once (SIGTERM, as a logout sends it)")
        person.type_comment(TYPED_ON)
        session.program.terminate()
        code = wait_for("the program to end",
                        lambda: session.program.poll() is not None and (session.program.returncode,))
        check(code == (-signal.SIGTERM,), f"the program ended with {code[0]}")
        check(journal_holds(journals, TYPED_ON), "what was typed a moment before is kept")

        log("a fourth run: Escape refuses, the album starts empty and the journal goes")
        window, person = start_again(session, program, first, work, answer="Escape",
                                     restored=3)
        keys("alt+n")
        person.shows("dsc0002.jpg")
        wait_for("an empty comment", lambda: window.comment_text() == "")
        # The folder's claim stays beside it while the program runs.
        wait_for("the journal removed",
                 lambda: not [n for n in os.listdir(journals) if n.endswith(".json")])
        exit_through_the_menu(session, person)

        log("a fifth run asks nothing")
        window, person = start_again(session, program, first, work, answer=None)
        time.sleep(1)
        check(not windows_titled("メッセージ"), "a box came up after the refusal")

        log("a photo of another folder dragged onto the window opens that folder")
        elsewhere = os.path.join(work, "elsewhere")
        os.makedirs(elsewhere)
        shutil.copyfile(sample, os.path.join(elsewhere, "IMG_0001.JPG"))
        drop_from_elsewhere(session, person, drag_source, os.path.join(elsewhere, "IMG_0001.JPG"))
        exit_through_the_menu(session, person)

        two_cards_at_one_path(session, program, sample, work)
        log("done")
    except Exception:
        subprocess.run(["xdotool", "search", "--onlyvisible", "--name", "."])
        raise
    finally:
        session.stop()


def main():
    if len(sys.argv) == 5 and sys.argv[1] == "--inside-session":
        program, sample, drag_source = sys.argv[2], sys.argv[3], sys.argv[4]
        with tempfile.TemporaryDirectory(prefix="miramido-e2e-") as work:
            os.environ["XDG_RUNTIME_DIR"] = os.path.join(work, "runtime")
            os.makedirs(os.environ["XDG_RUNTIME_DIR"], mode=0o700)
            try:
                scenario(os.path.abspath(program), os.path.abspath(sample), work,
                         os.path.abspath(drag_source))
            except AssertionError as failure:
                log(f"FAILED: {failure}")
                return 1
        return 0

    if len(sys.argv) != 4:
        print(__doc__, file=sys.stderr)
        return 2
    if shutil.which("Xvfb") is None:
        log("SKIPPED: Xvfb is not installed (Debian package xvfb), so there is no display to "
            "run the program in; scripts/setup.sh test installs it")
        return SKIPPED
    missing = [f"{tool} ({package})" for tool, package in TOOLS.items() if shutil.which(tool) is None]
    if not os.path.exists(BUS_LAUNCHER):
        missing.append(f"{BUS_LAUNCHER} (at-spi2-core)")
    if missing:
        log("missing tools: " + ", ".join(missing) + "; scripts/setup.sh test installs them")
        return 1
    # A session bus of its own, for the accessibility bus to announce itself on.
    os.environ.pop("DISPLAY", None)
    return subprocess.run(["dbus-run-session", "--", sys.executable, os.path.abspath(__file__),
                           "--inside-session", sys.argv[1], sys.argv[2], sys.argv[3]]).returncode


if __name__ == "__main__":
    sys.exit(main())
