#!/usr/bin/python3
"""The hardening check's control-flow protection on small programs built here, each also
stripped: main and a function reached only through a pointer in data, each compiled with or
without the protection. Without symbols it must find both."""
import os
import subprocess
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import check_elf  # noqa: E402

MAIN = r"""
#include <stdio.h>
extern int (*volatile reached)(int);
int main(int argc, char** argv) { printf("%d\n", reached(argc)); return 0; }
"""
# Reached as the window procedure is: through a pointer the binary's data holds.
REACHED = r"""
static int answer(int x) { return x * 2; }
int (*volatile reached)(int) = answer;
"""

PROTECTED, NONE = "-fcf-protection", "-fcf-protection=none"
CASES = [  # name, main's flag, the reached function's flag, protected
    ("both", PROTECTED, PROTECTED, True),
    ("neither", NONE, NONE, False),
    ("main only", PROTECTED, NONE, False),
    ("the pointer's target only", NONE, PROTECTED, False),
]


class ControlFlowProtection(unittest.TestCase):
    def test_cases(self):
        cc = os.environ.get("CC", "cc")
        with tempfile.TemporaryDirectory() as folder:
            for name, main_flag, reached_flag, protected in CASES:
                objects = []
                for part, text, flag in (("main", MAIN, main_flag), ("reached", REACHED, reached_flag)):
                    source = os.path.join(folder, part + ".c")
                    with open(source, "w") as f:
                        f.write(text)
                    objects.append(source[:-2] + ".o")
                    subprocess.run([cc, "-O2", "-fPIE", flag, "-c", source, "-o", objects[-1]],
                                   check=True)
                binary = os.path.join(folder, "program")
                subprocess.run([cc, "-pie"] + objects + ["-o", binary], check=True)
                subprocess.run(["strip", "-o", binary + "-stripped", binary], check=True)
                for suffix in ("", "-stripped"):
                    with self.subTest(case=name + suffix):
                        self.assertEqual(check_elf.opens_with_endbr(binary + suffix), protected)


if __name__ == "__main__":
    unittest.main()
