#!/usr/bin/env python3
"""Checks that the carried dictionary translates every text of the sources.

Usage: check_dictionary.py DICTTOOL SOURCE_DIR
Runs `dicttool extract` over SOURCE_DIR/Src and `prepare-translated` against
SOURCE_DIR/resources/DICT.TXT (with tools/dicttool/IGNORED.TXT) in a scratch
folder and fails, listing them, when texts are left to translate.
"""
import os
import shutil
import subprocess
import sys
import tempfile


def main():
    tool, root = sys.argv[1], sys.argv[2]
    with tempfile.TemporaryDirectory() as work:
        shutil.copy(os.path.join(root, "resources", "DICT.TXT"), os.path.join(work, "DICT.TXT"))
        shutil.copy(os.path.join(root, "tools", "dicttool", "IGNORED.TXT"), os.path.join(work, "IGNORED.TXT"))
        env = dict(os.environ, QT_QPA_PLATFORM="offscreen")
        base = [tool, "--sources", os.path.join(root, "Src"), "--work", work]
        subprocess.run(base + ["extract", "UNTRANSLATED.TXT"], check=True, env=env)
        subprocess.run(base + ["prepare-translated", "UNTRANSLATED.TXT", "TRANSLATED.TXT", "DICT.TXT"],
                       check=True, env=env)
        with open(os.path.join(work, "TO_TRANSLATE.TXT"), "rb") as f:
            left = f.read().decode("cp1250").splitlines()
        with open(os.path.join(work, "UNTRANSLATED.TXT"), "rb") as f:
            kept = f.read().decode("cp1250").splitlines()
        if left:
            print("%d texts of the sources have no entry in resources/DICT.TXT "
                  "(add them with scripts/dict_add.py, or list a text kept Polish in "
                  "tools/dicttool/IGNORED.TXT):" % len(left))
            for line in left:
                print('PLK:"%s"' % line)
            return 1
        print("%d texts of the sources, all translated" % len(kept))
        return 0


if __name__ == "__main__":
    sys.exit(main())
