#!/usr/bin/python3
"""The hardening check's control-flow protection on small programs built here by the build's
compiler (for x86-64 or 64-bit ARM), each also stripped: main and a function reached only
through a pointer in data, each compiled with or without the protection. Without symbols it
must find both."""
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

# The compiler's flags with and without the protection, by the machine it builds for.
FLAGS = {
    "x86_64": ("-fcf-protection", "-fcf-protection=none"),
    "aarch64": ("-mbranch-protection=standard", "-mbranch-protection=none"),
}
CASES = [  # name, main protected, the reached function protected, the program protected
    ("both", True, True, True),
    ("neither", False, False, False),
    ("main only", True, False, False),
    ("the pointer's target only", False, True, False),
]


class ControlFlowProtection(unittest.TestCase):
    def test_cases(self):
        cc = os.environ.get("CC", "cc")
        strip = os.environ.get("STRIP", "strip")
        target = subprocess.run([cc, "-dumpmachine"], capture_output=True, text=True,
                                check=True).stdout.split("-")[0]
        protected_flag, none_flag = FLAGS[target]
        with tempfile.TemporaryDirectory() as folder:
            for name, main_protected, reached_protected, protected in CASES:
                objects = []
                for part, text, on in (("main", MAIN, main_protected),
                                       ("reached", REACHED, reached_protected)):
                    flag = protected_flag if on else none_flag
                    source = os.path.join(folder, part + ".c")
                    with open(source, "w") as f:
                        f.write(text)
                    objects.append(source[:-2] + ".o")
                    subprocess.run([cc, "-O2", "-fPIE", flag, "-c", source, "-o", objects[-1]],
                                   check=True)
                binary = os.path.join(folder, "program")
                subprocess.run([cc, "-pie"] + objects + ["-o", binary], check=True)
                subprocess.run([strip, "-o", binary + "-stripped", binary], check=True)
                for suffix in ("", "-stripped"):
                    with self.subTest(case=name + suffix):
                        self.assertEqual(check_elf.opens_with_landing_pads(binary + suffix),
                                         protected)


if __name__ == "__main__":
    unittest.main()
