#!/usr/bin/python3
"""Checks that docs/testing.md's stage table names the stages of scripts/test.sh, in its order,
and that each script the table names is there to run.

Usage, from the repository's root: python3 -m tools.check_stage_table
Prints what differs and exits 1 if anything does."""
import os
import re
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))


def stages_of_script(text):
    """The stage names of test.sh's STAGES=( "name|command" ... )."""
    block = re.search(r"^STAGES=\((.*?)^\)", text, re.S | re.M)
    return re.findall(r'^\s*"([^"|]+)\|', block.group(1), re.M) if block else []


def stages_of_table(text):
    """The first column of the table under '| stage | what |', and the scripts its rows name."""
    rows = re.search(r"^\| stage \| what \|\n\|[-| ]+\|\n((?:\|.*\n)+)", text, re.M)
    if not rows:
        return [], []
    names, scripts = [], []
    for line in rows.group(1).splitlines():
        cells = [c.strip() for c in line.strip("|").split("|")]
        names.append(cells[0])
        scripts += re.findall(r"`(scripts/[^`\s]+)", line)
    return names, scripts


def faults(root=ROOT):
    with open(os.path.join(root, "scripts", "test.sh")) as f:
        script = stages_of_script(f.read())
    with open(os.path.join(root, "docs", "testing.md")) as f:
        table, scripts = stages_of_table(f.read())
    found = []
    if not script:
        found.append("scripts/test.sh has no STAGES list")
    if not table:
        found.append("docs/testing.md has no stage table")
    if script != table:
        found += ["in scripts/test.sh, not in the table: %s" % s for s in script if s not in table]
        found += ["in the table, not in scripts/test.sh: %s" % s for s in table if s not in script]
        if sorted(script) == sorted(table):
            found.append("the table lists the stages in another order than scripts/test.sh")
    found += ["the table names %s, which is not there" % s for s in scripts
              if not os.path.exists(os.path.join(root, s))]
    return found


def main():
    found = faults()
    for line in found:
        print(line)
    print("%d stages checked: %s" % (len(stages_of_script(open(os.path.join(ROOT, "scripts", "test.sh")).read())),
                                     "the table differs" if found else "the table agrees"))
    return 1 if found else 0


if __name__ == "__main__":
    sys.exit(main())
