#!/usr/bin/python3
"""Reads a native program's hardening back from the binary, as hardening-check does: a
position-independent executable, full RELRO (a GNU_RELRO segment and BIND_NOW), the stack
protector's and FORTIFY's calls into the C library, and control-flow protection: every place an
indirect call or jump may land opens with ENDBR64 (main, which the C start-up calls through a
pointer, and every code address the binary's data holds: the window procedure, the virtual
tables). It needs no symbols, so it reads the stripped program the package ships as well.
(The binary's own IBT and SHSTK marks need every object linked in built with it, and Debian
12's C start-up files are not, so those are not looked for.)

Usage: check_elf.py BINARY [--no-fortify | --fortify-recorded]
  --no-fortify        for a build without FORTIFY (the sanitised one): its functions are not
                      looked for, and none may be there.
  --fortify-recorded  for a clang build, which calls none of FORTIFY's functions for this
                      program (in C++, glibc 2.36 fortifies the printf family only through a
                      builtin of gcc's): every compile unit's recorded command line
                      (-grecord-command-line) must define _FORTIFY_SOURCE and optimise.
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


ENDBR64 = bytes.fromhex("f30f1efa")


def code_sections(binary):
    """(address, file offset, size) of each executable section."""
    found = []
    for m in re.finditer(r"^\s*\[\s*\d+\]\s+\S+\s+\S+\s+([0-9a-f]+)\s+([0-9a-f]+)\s+([0-9a-f]+)"
                         r"\s+\S+\s+(\S*)", readelf(binary, "--section-headers"), re.M):
        if "X" in m.group(4):
            found.append(tuple(int(m.group(i), 16) for i in (1, 2, 3)))
    return found


def main_address(binary):
    """main's address, as the C start-up at the entry point hands it to __libc_start_main."""
    entry = int(re.search(r"Entry point address:\s+0x([0-9a-f]+)",
                          readelf(binary, "--file-header")).group(1), 16)
    r = subprocess.run(["objdump", "-d", "--no-show-raw-insn", "--start-address=%d" % entry,
                        "--stop-address=%d" % (entry + 64), binary], capture_output=True, text=True)
    m = re.search(r"lea\s+\S+\(%rip\),%rdi\s+#\s+([0-9a-f]+)", r.stdout)
    return int(m.group(1), 16) if m else None


def indirect_targets(binary):
    """main and every code address in the binary's data (its relative relocations' addends)."""
    sections = code_sections(binary)
    relocations = readelf(binary, "--relocs")
    stored = [int(a, 16) for a in re.findall(r"R_X86_64_RELATIVE\s+([0-9a-f]+)", relocations)]
    main = main_address(binary)
    targets = ([main] if main is not None else []) + stored
    return main is not None, [t for t in targets
                              if any(a <= t < a + size for a, _, size in sections)], sections


def opens_with_endbr(binary):
    found_main, targets, sections = indirect_targets(binary)
    with open(binary, "rb") as f:
        image = f.read()
    def opening(address):
        for a, offset, size in sections:
            if a <= address < a + size:
                return image[offset + address - a:offset + address - a + 4]
    return found_main and all(opening(t) == ENDBR64 for t in targets)


def recorded_fortify(binary):
    """The compile units' command lines, as clang records them in .debug_str: each must define
    _FORTIFY_SOURCE to 2 or 3 and optimise (FORTIFY does nothing at -O0)."""
    r = subprocess.run(["readelf", "-W", "-z", "-p", ".debug_str", binary], capture_output=True,
                       text=True)
    lines = [l for l in re.findall(r"^\s*\[\s*[0-9a-f]+\]\s+(.*)$", r.stdout, re.M)
             if re.match(r"(Debian )?clang version", l)]
    def fortified(line):
        levels = re.findall(r"-O(\S?)", line)
        return (re.search(r"-D ?_FORTIFY_SOURCE=[23]\b", line) is not None and levels != []
                and levels[-1] not in ("0", ""))
    return len(lines), [l for l in lines if not fortified(l)]


def properties(binary):
    header = readelf(binary, "--file-header")
    segments = readelf(binary, "--program-headers")
    dynamic = readelf(binary, "--dynamic")
    symbols = readelf(binary, "--dyn-syms")
    imported = set(re.findall(r"\sUND\s+([^@\s]+)", symbols))
    flags = " ".join(re.findall(r"\((?:FLAGS|FLAGS_1)\)\s+Flags: (.*)$", dynamic, re.M))
    return {
        "PIE": re.search(r"^\s*Type:\s+DYN\b", header, re.M) is not None
        and re.search(r"\bPIE\b", flags) is not None,
        "RELRO": re.search(r"^\s*GNU_RELRO\b", segments, re.M) is not None,
        "BIND_NOW": re.search(r"\b(BIND_NOW|NOW)\b", flags) is not None,
        "stack protector": "__stack_chk_fail" in imported,
        "FORTIFY": sorted(s for s in imported if re.fullmatch(r"__\w+_chk", s)
                          and s != "__stack_chk_fail"),
        "control-flow protection": opens_with_endbr(binary),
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
        if name == "FORTIFY" and "--fortify-recorded" in sys.argv:
            units, unfortified = recorded_fortify(args[0])
            ok = units > 0 and not unfortified
            print("%s FORTIFY: %s; %d compile units recorded, %d without it" %
                  ("ok  " if ok else "FAIL", ", ".join(value) or "none called", units,
                   len(unfortified)))
            for line in unfortified[:3]:
                print("     " + line[:200])
        elif name == "FORTIFY":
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
