#!/usr/bin/env python3
"""Fails when the GUI-free layers reach into the windows.

src/core and src/cli may include other core and cli headers, the C++ and system
headers, QtCore and QtSql (the bookmark import reads a browser's database); never ui/ or
app/, and never a Qt Gui, Widgets or WebEngine header.
"""
import os
import re
import sys

INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]', re.M)


ALLOWED_MODULES = ("QtCore", "QtSql")


def allowed_qt_headers(qt_include_dir):
    headers = set()
    for module in ALLOWED_MODULES:
        folder = os.path.join(qt_include_dir, module)
        if os.path.isdir(folder):
            headers |= set(os.listdir(folder))
    return headers


def offences(source_root, qt_include_dir):
    allowed_qt = allowed_qt_headers(qt_include_dir)
    found = []
    for layer in ("core", "cli"):
        for folder, _, files in os.walk(os.path.join(source_root, layer)):
            for name in files:
                if not name.endswith((".cpp", ".h")):
                    continue
                path = os.path.join(folder, name)
                with open(path, encoding="utf-8", errors="replace") as f:
                    text = f.read()
                for quote, header in INCLUDE.findall(text):
                    top = header.split("/")[0]
                    if quote == '"' and top in ("ui", "app"):
                        found.append((path, header))
                    elif quote == "<" and top.startswith("Qt") and top not in ALLOWED_MODULES:
                        found.append((path, header))
                    elif quote == "<" and "/" not in header and re.match(r"Q[A-Z]", header) \
                            and allowed_qt and header not in allowed_qt:
                        found.append((path, header))
    return found


def main():
    source_root, qt_include_dir = sys.argv[1], sys.argv[2]
    bad = offences(source_root, qt_include_dir)
    for path, header in bad:
        print(f"{path}: includes {header}, which is not part of the GUI-free layers")
    return 1 if bad else 0


if __name__ == "__main__":
    sys.exit(main())
