#!/usr/bin/env python3
"""Checks that the carried dictionary translates every text of the sources.

Usage: check_dictionary.py DICTTOOL SOURCE_DIR
Runs `dicttool extract` over SOURCE_DIR/Src and `prepare-translated` against
SOURCE_DIR/resources/DICT.TXT (with tools/dicttool/IGNORED.TXT) in a scratch
folder and fails, listing them, when texts are left to translate, or when the
dictionary knows a text only with other leading or trailing blanks (the running
program looks texts up exactly, so such a text would stay Polish in English).
"""
import os
import shutil
import subprocess
import sys
import tempfile


def report(lines, problem):
    """Prints the texts with their problem; true when there are any."""
    if lines:
        print("%d texts of the sources %s:" % (len(lines), problem))
        for line in lines:
            print('PLK:"%s"' % line)
    return bool(lines)


def main():
    tool, root = sys.argv[1], sys.argv[2]
    with tempfile.TemporaryDirectory() as work:
        shutil.copy(os.path.join(root, "resources", "DICT.TXT"), os.path.join(work, "DICT.TXT"))
        shutil.copy(os.path.join(root, "tools", "dicttool", "IGNORED.TXT"), os.path.join(work, "IGNORED.TXT"))
        env = dict(os.environ, QT_QPA_PLATFORM="offscreen")
        base = [tool, "--sources", os.path.join(root, "Src"), "--work", work]
        subprocess.run(base + ["extract", "UNTRANSLATED.TXT"], check=True, env=env)
        shutil.copy(os.path.join(work, "UNTRANSLATED.TXT"), os.path.join(work, "TEXTS.TXT"))
        subprocess.run(base + ["find-inexact", "TEXTS.TXT", "DICT.TXT", "INEXACT.TXT"], check=True, env=env)
        subprocess.run(base + ["prepare-translated", "UNTRANSLATED.TXT", "TRANSLATED.TXT", "DICT.TXT"],
                       check=True, env=env)
        def lines(name):
            with open(os.path.join(work, name), "rb") as f:
                return f.read().decode("cp1250").splitlines()

        left, kept, inexact = lines("TO_TRANSLATE.TXT"), lines("UNTRANSLATED.TXT"), lines("INEXACT.TXT")
        failed = report(inexact, "have an entry in resources/DICT.TXT only with other leading or "
                        "trailing blanks; the program looks texts up exactly, so they stay Polish in "
                        "English (add them as written with scripts/dict_add.py)")
        failed = report(left, "have no entry in resources/DICT.TXT (add them with scripts/dict_add.py, "
                        "or list a text kept Polish in tools/dicttool/IGNORED.TXT)") or failed
        if failed:
            return 1
        print("%d texts of the sources, all translated" % len(kept))
        return 0


if __name__ == "__main__":
    sys.exit(main())
