#!/usr/bin/python3
"""The manual quotes the window as it is: every caption (as shown, without
the "&" of its access key), title and message text of the window and the
export appears in it word for word, so that a changed text cannot leave the
manual behind.

Usage: check_manual.py SOURCE_DIR
"""

import html
import os
import re
import sys

# The texts a user sees: those with Japanese in them, and captions with an
# access key such as "HTML(&L)". Object names and resource paths are neither.
SHOWN = re.compile(r"[^\x00-\x7f]|\(&[A-Z]\)$")
# A literal may be split into adjacent pieces over several lines.
LITERAL = re.compile(r'QStringLiteral\(((?:\s*"(?:[^"\\]|\\.)*")+)\s*\)')
PIECE = re.compile(r'"((?:[^"\\]|\\.)*)"')


def version_number(source):
    """The project's version as the version box writes it: 1.0.0 is "1.00"."""
    with open(os.path.join(source, "CMakeLists.txt"), encoding="utf-8") as lists:
        major, minor = re.search(r"project\(\w+ VERSION (\d+)\.(\d+)", lists.read()).groups()
    return f"{int(major)}.{int(minor):02d}"


def shown_texts(path, filled=None):
    with open(path, encoding="utf-8") as source:
        literals = ["".join(PIECE.findall(pieces)) for pieces in LITERAL.findall(source.read())]
    for placeholder, text in (filled or {}).items():
        literals = [literal.replace(placeholder, text) for literal in literals]
    texts = []
    for literal in literals:
        for line in literal.split("\\r\\n"):  # the version box's lines
            if line and SHOWN.search(line):
                texts.append(re.sub(r"\(&([A-Z])\)$", r"(\1)", line))
    return texts


def main():
    source = sys.argv[1]
    with open(os.path.join(source, "resources", "manual.html"), encoding="utf-8") as manual:
        page = html.unescape(re.sub(r"<[^>]*>", "", manual.read()))
    texts = []
    # The version box's number is filled in from the project's version.
    filled = {"src/window/main_window.cpp": {"%1": version_number(source)}}
    for name in ("src/window/main_window.cpp", "src/window/client_area.cpp",
                 "src/window/coming_forward.cpp", "src/window/journal_keeper.h",
                 "src/album/album_export.h", "src/album/message_titles.h"):
        found = shown_texts(os.path.join(source, name), filled.get(name))
        if not found:
            print(f"FAILED: no texts found in {name}")
            return 1
        texts += found
    missing = [text for text in texts if text not in page]
    for text in missing:
        print(f"FAILED: the manual does not quote {text!r}")
    print(f"{len(texts) - len(missing)} of {len(texts)} captions and messages quoted")
    return 1 if missing else 0


if __name__ == "__main__":
    sys.exit(main())
