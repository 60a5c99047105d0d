#!/usr/bin/python3
"""Checks that docs/testing.md lists, for each set of scripts/install-deps.sh, the packages the
script installs for it, in the same order.

Usage, from the repository's root: python3 -m tools.check_package_lists
Prints what differs and exits 1 if anything does."""
import os
import re
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
SETS = ("run", "web", "test")


def sets_of_script(text):
    """Each NAME_packages=( ... ) array of install-deps.sh, its words without comments."""
    found = {}
    for name in SETS:
        block = re.search(r"^%s_packages=\((.*?)\)" % name, text, re.S | re.M)
        if block:
            words = re.sub(r"#.*", "", block.group(1)).split()
            found[name] = words
    return found


def sets_of_doc(text):
    """The items '- `NAME` (...): `pkg` `pkg` ...' of the doc, each set's backquoted packages up to
    the first semicolon (what follows it is a remark)."""
    found = {}
    for name, rest in re.findall(r"^- `(\w+)` \([^\n]*?\):((?:.*\n)(?:  .*\n)*)", text, re.M):
        if name in SETS:
            found[name] = re.findall(r"`([^`\s]+)`", rest.split(";")[0])
    return found


def faults(root=ROOT):
    with open(os.path.join(root, "scripts", "install-deps.sh")) as f:
        script = sets_of_script(f.read())
    with open(os.path.join(root, "docs", "testing.md")) as f:
        doc = sets_of_doc(f.read())
    found = []
    for name in SETS:
        if name not in script:
            found.append("scripts/install-deps.sh has no %s_packages list" % name)
        elif name not in doc:
            found.append("docs/testing.md lists no packages for the %s set" % name)
        elif script[name] != doc[name]:
            found += ["%s set, in the script, not in the doc: %s" % (name, p)
                      for p in script[name] if p not in doc[name]]
            found += ["%s set, in the doc, not in the script: %s" % (name, p)
                      for p in doc[name] if p not in script[name]]
            if sorted(script[name]) == sorted(doc[name]):
                found.append("%s set: the doc lists the packages in another order" % name)
    return found


def main():
    found = faults()
    for line in found:
        print(line)
    print("%d package sets checked: %s" % (len(SETS), "the doc differs" if found else "the doc agrees"))
    return 1 if found else 0


if __name__ == "__main__":
    sys.exit(main())
