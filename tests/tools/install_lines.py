#!/usr/bin/env python3
"""Every apt-get install line a person is told to type (README.md, docs/,
packaging/windows-build.md) lists exactly the packages of one purpose in
tools/packages.txt, as tools/packages.sh expands it; a line may also name
one package alone or a local .deb file. The Debian package's build needs
are all in the purpose that builds it.

    install_lines.py SOURCE_DIR
"""
import glob
import os
import re
import subprocess
import sys

root = sys.argv[1]


def expand(purposes):
    out = subprocess.run(
        ["bash", "-c", 'source tools/packages.sh && packages_for "$@"', "-"] + purposes,
        cwd=root, capture_output=True, text=True)
    if out.returncode != 0:
        sys.exit("packages_for %s failed: %s" % (" ".join(purposes), out.stderr.strip()))
    return out.stdout.split()


names = [m.group(1) for line in open(os.path.join(root, "tools/packages.txt"))
         for m in [re.match(r"([a-z-]+):", line)] if m]
lists = {name: expand([name]) for name in names}
failures = []
for name, packages in lists.items():
    if len(packages) != len(set(packages)):
        failures.append("purpose %s names a package twice" % name)

docs = [os.path.join(root, "README.md"), os.path.join(root, "packaging/windows-build.md")]
docs += sorted(glob.glob(os.path.join(root, "docs", "*.md")))
checked = 0
for doc in docs:
    for number, line in enumerate(open(doc, encoding="utf-8"), 1):
        m = re.search(r"apt-get install ((?:[-\w.+/]+ ?)+)", line)
        if not m or "`" in line[:m.start()]:
            continue
        words = [w for w in m.group(1).split() if not w.startswith("-")]
        where = "%s:%d" % (os.path.relpath(doc, root), number)
        if len(words) == 1 or all(w.startswith("./") for w in words):
            continue
        checked += 1
        matching = [n for n, p in lists.items() if sorted(p) == sorted(words)]
        if not matching:
            closest = min(lists, key=lambda n: len(set(lists[n]) ^ set(words)))
            failures.append("%s lists packages of no purpose; nearest is %s: missing %s, extra %s" % (
                where, closest, sorted(set(lists[closest]) - set(words)),
                sorted(set(words) - set(lists[closest]))))

control = open(os.path.join(root, "debian/control"), encoding="utf-8").read()
depends = re.search(r"^Build-Depends:(.*?)^\S", control, re.S | re.M).group(1)
# Versions, architectures and build profiles in brackets name no package.
for dep in re.findall(r"([a-z0-9][a-z0-9.+-]+)", re.sub(r"\([^)]*\)|\[[^]]*\]|<[^>]*>", "", depends)):
    dep = "debhelper" if dep == "debhelper-compat" else dep
    if dep not in lists.get("deb", []):
        failures.append("debian/control's Build-Depends names %s, which purpose deb lacks" % dep)

if checked == 0:
    failures.append("no install line found to check")
for failure in failures:
    print("FAIL", failure)
print("%d install lines checked against %d purposes" % (checked, len(lists)))
sys.exit(1 if failures else 0)
