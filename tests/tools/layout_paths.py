#!/usr/bin/env python3
"""Every file and folder that the README's layout table names exists: a
name in backticks that looks like a path (it holds a slash, or ends in a
source or data file's suffix) is found at the top of the tree, in the row's
folder, or somewhere below that folder. Each row says its folder in one
short line: the details live in the documents the README points to.

    layout_paths.py SOURCE_DIR
"""
import glob
import os
import re
import sys

root = sys.argv[1]
SUFFIXES = (".h", ".cpp", ".c", ".py", ".sh", ".txt", ".cmake", ".md", ".in", ".JPG", ".nsi")
ROW_CHARACTERS = 100

readme = open(os.path.join(root, "README.md"), encoding="utf-8").read()
table = re.search(r"^## Layout\n(.*?)(?=^## )", readme, re.M | re.S)
if not table:
    sys.exit("FAIL README.md has no Layout section")

failures, checked = [], 0
for row in table.group(1).splitlines():
    cells = [c.strip() for c in row.strip().strip("|").split("|")]
    if len(cells) < 2 or not cells[0].startswith("`"):
        continue
    folder = cells[0].strip("`")
    if len(row) > ROW_CHARACTERS:
        failures.append("the row of %s is %d characters long, over %d" % (folder, len(row), ROW_CHARACTERS))
    for name in re.findall(r"`([^`\s]+)`", " ".join(cells)):
        if "/" not in name and not name.endswith(SUFFIXES):
            continue
        checked += 1
        here = name.rstrip("/")
        if os.path.exists(os.path.join(root, here)) or os.path.exists(os.path.join(root, folder, here)):
            continue
        if glob.glob(os.path.join(root, folder, "**", here), recursive=True):
            continue
        failures.append("the row of %s names %s, which is not in the tree" % (folder, name))

if checked == 0:
    failures.append("no path found in the layout table")
for failure in failures:
    print("FAIL", failure)
print("%d paths of the layout table checked" % checked)
sys.exit(1 if failures else 0)
