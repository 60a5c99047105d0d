#!/usr/bin/python3
"""Reads a native program's hardening back from the binary, as hardening-check does: a
position-independent executable, full RELRO (a GNU_RELRO segment and BIND_NOW), the stack
protector's and FORTIFY's calls into the C library, and control-flow protection: the program's
functions open with a landing pad for indirect branches, ENDBR64 on x86-64, on 64-bit ARM a BTI
or the PACIASP that signs the return address and lands a branch too. (The binary's own IBT,
SHSTK and BTI marks need every object linked in built with it, and Debian 12's C start-up files
are not, so those are not looked for.)

Usage: check_elf.py BINARY [--no-fortify]
  --no-fortify  for a build without FORTIFY (the sanitised one): its functions are not looked
                for, and none may be there.
Prints one line per property and exits non-zero if any is missing."""
import re
import subprocess
import sys


def readelf(binary, *args):
    r = subprocess.run(["readelf", "-W"] + list(args) + [binary], capture_output=True,
                       text=True)
    if r.returncode != 0:
        raise SystemExit("readelf %s failed: %s" % (" ".join(args), r.stderr.strip()))
    return r.stdout


# By the header's machine: the objdump that reads it, and the instructions a function's first
# may be to land an indirect branch.
LANDING_PADS = {
    "Advanced Micro Devices X86-64": ("objdump", {"endbr64"}),
    "AArch64": ("aarch64-linux-gnu-objdump", {"paciasp", "bti"}),
}


def opens_with_landing_pad(binary, machine, function):
    objdump, pads = LANDING_PADS[machine]
    r = subprocess.run([objdump, "-d", "--no-show-raw-insn", "--disassemble=" + function,
                        binary], capture_output=True, text=True)
    m = re.search(r"<%s>:\n\s*[0-9a-f]+:\s*(\S+)" % re.escape(function), r.stdout)
    return m is not None and m.group(1) in pads


def properties(binary):
    header = readelf(binary, "--file-header")
    segments = readelf(binary, "--program-headers")
    dynamic = readelf(binary, "--dynamic")
    symbols = readelf(binary, "--dyn-syms")
    imported = set(re.findall(r"\sUND\s+([^@\s]+)", symbols))
    flags = " ".join(re.findall(r"\((?:FLAGS|FLAGS_1)\)\s+Flags: (.*)$", dynamic, re.M))
    machine = re.search(r"^\s*Machine:\s+(.*?)\s*$", header, re.M).group(1)
    if machine not in LANDING_PADS:
        raise SystemExit("no landing pads known for the machine %s" % machine)
    return {
        "PIE": re.search(r"^\s*Type:\s+DYN\b", header, re.M) is not None
        and re.search(r"\bPIE\b", flags) is not None,
        "RELRO": re.search(r"^\s*GNU_RELRO\b", segments, re.M) is not None,
        "BIND_NOW": re.search(r"\b(BIND_NOW|NOW)\b", flags) is not None,
        "stack protector": "__stack_chk_fail" in imported,
        "FORTIFY": sorted(s for s in imported if re.fullmatch(r"__\w+_chk", s)
                          and s != "__stack_chk_fail"),
        "control-flow protection": all(opens_with_landing_pad(binary, machine, f)
                                       for f in ("main", "WinMain")),
    }


def main():
    args = [a for a in sys.argv[1:] if not a.startswith("--")]
    if len(args) != 1:
        print(__doc__)
        return 2
    fortify = "--no-fortify" not in sys.argv
    got = properties(args[0])
    bad = 0
    for name, value in got.items():
        if name == "FORTIFY":
            ok = bool(value) == fortify
            shown = ", ".join(value) if value else "none"
            print("%s FORTIFY: %s%s" % ("ok  " if ok else "FAIL", shown,
                                         "" if fortify else " (not wanted)"))
        else:
            ok = bool(value)
            print("%s %s" % ("ok  " if ok else "FAIL", name))
        bad += not ok
    return 1 if bad else 0


if __name__ == "__main__":
    sys.exit(main())
