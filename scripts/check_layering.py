#!/usr/bin/env python3
"""Checks the include layering of the sources under Src/.

Usage: check_layering.py SRC_DIR [WIDGETS_INCLUDE_DIR ...]

Fails (exit 1, one line per offending include) when
  - a file of one subsystem folder includes a header of a subsystem it may not
    use (a higher one, or one beside it that it does not build on), or
  - a logic file (outside a "gui/" folder and the program's entry in
    app/main/) includes a widgets header: a header
    of another folder's "gui/", <QtWidgets/...>, or a Qt header that lives in
    one of the WIDGETS_INCLUDE_DIRs (the QtWidgets include folder).
"""
import os
import re
import sys

# What each subsystem may include, itself included. Rendering builds on the
# common services only; the viewers bring the models, the device link and the
# rendering together; the application shell may use everything.
ALLOWED = {
    "common": {"common"},
    "device_model": {"common", "device_model"},
    "protected_memory": {"common", "device_model", "protected_memory"},
    "device_link": {"common", "device_model", "protected_memory", "device_link"},
    "rendering": {"common", "rendering"},
    "viewers": {"common", "device_model", "protected_memory", "device_link", "rendering", "viewers"},
    "app": {"common", "device_model", "protected_memory", "device_link", "rendering", "viewers", "app"},
}

INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^">]+)[">]')


def widget_headers(dirs):
    names = set()
    for d in dirs:
        if os.path.isdir(d):
            for n in os.listdir(d):
                if n.startswith("Q") and "." not in n and os.path.isfile(os.path.join(d, n)):
                    names.add(n)
    return names


def main():
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    src = sys.argv[1]
    widgets = widget_headers(sys.argv[2:])
    problems = []
    checked = 0
    for root, dirs, files in os.walk(src):
        dirs.sort()
        rel = os.path.relpath(root, src).replace(os.sep, "/")
        parts = rel.split("/")
        subsystem = parts[0]
        if subsystem not in ALLOWED:
            continue
        # The program's entry (app/main) starts the widgets.
        logic = "gui" not in parts[1:] and parts[1:2] != ["main"]
        for name in sorted(files):
            if not name.endswith((".h", ".cpp")):
                continue
            path = os.path.join(root, name)
            checked += 1
            with open(path, encoding="utf-8", errors="replace") as f:
                for number, line in enumerate(f, 1):
                    m = INCLUDE.match(line)
                    if not m:
                        continue
                    header = m.group(2)
                    where = "%s/%s:%d: " % (rel, name, number)
                    first = header.split("/")[0]
                    if m.group(1) == '"' and first in ALLOWED:
                        if first not in ALLOWED[subsystem]:
                            problems.append(where + "%s may not include %s (a subsystem it does not build on)"
                                            % (subsystem, header))
                        elif logic and "/gui/" in "/" + header:
                            problems.append(where + "logic file includes the widgets header %s" % header)
                    elif logic and (first == "QtWidgets" or header in widgets):
                        problems.append(where + "logic file includes the widgets header <%s>" % header)
    for p in problems:
        print(p)
    if checked == 0:
        print("no sources found under %s" % src)
        return 1
    print("%d files checked, %d problems" % (checked, len(problems)))
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
