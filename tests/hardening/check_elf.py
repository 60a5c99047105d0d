#!/usr/bin/python3
"""Reads a native program's hardening back from the binary, as hardening-check does: a
position-independent executable, full RELRO (a GNU_RELRO segment and BIND_NOW), the stack
protector's and FORTIFY's calls into the C library, and control-flow protection: every place an
indirect call or jump may land opens with a landing pad (main, which the C start-up calls
through a pointer, and every code address the binary's data holds: the window procedure, the
virtual tables). On x86-64 that is ENDBR64; on 64-bit ARM a BTI, or the PACIASP that signs the
return address and lands a call as well. It needs no symbols, so it reads the stripped program
the package ships as well. (The binary's own IBT, SHSTK and BTI marks need every object linked
in built with it, and Debian 12's C start-up files are not, so those are not looked for.)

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


# By the ELF header's machine: the relocation that stores a code address in data, the
# instructions an indirect branch may land on (as bytes), and the objdump that reads its code.
MACHINES = {
    "Advanced Micro Devices X86-64": {
        "relative": "R_X86_64_RELATIVE",
        "pads": {bytes.fromhex("f30f1efa")},  # endbr64
        "objdump": "objdump",
    },
    "AArch64": {
        "relative": "R_AARCH64_RELATIVE",
        # paciasp, pacibsp, bti c, bti jc: little-endian words
        "pads": {bytes.fromhex(w) for w in ("3f2303d5", "7f2303d5", "5f2403d5", "df2403d5")},
        "objdump": "aarch64-linux-gnu-objdump",
        # Debian 12's arm64 C start-up files and libgcc's start-up routine have no landing
        # pads, and theirs are the constructors and destructors these arrays hold (frame_dummy,
        # __do_global_dtors_aux, init_have_lse_atomics): the C library calls what is there, so
        # those arrays are left out here.
        "unmarked_arrays": (".init_array", ".fini_array"),
    },
}


def machine_of(binary):
    name = re.search(r"^\s*Machine:\s+(.*?)\s*$", readelf(binary, "--file-header"), re.M).group(1)
    if name not in MACHINES:
        raise SystemExit("no landing pads known for the machine %s" % name)
    return MACHINES[name]


def section_table(binary):
    """(name, address, file offset, size, flags) of each section."""
    return [(m.group(1),) + tuple(int(m.group(i), 16) for i in (2, 3, 4)) + (m.group(5),)
            for m in re.finditer(r"^\s*\[\s*\d+\]\s+(\S+)\s+\S+\s+([0-9a-f]+)\s+([0-9a-f]+)"
                                 r"\s+([0-9a-f]+)\s+\S+\s+(\S*)",
                                 readelf(binary, "--section-headers"), re.M)]


def code_sections(binary):
    """(address, file offset, size) of each executable section."""
    return [(a, offset, size) for _, a, offset, size, flags in section_table(binary) if "X" in flags]


def main_address(binary, machine, relocations):
    """main's address, as the C start-up at the entry point hands it to __libc_start_main: on
    x86-64 computed into rdi, on 64-bit ARM loaded into x0 from a GOT slot that the dynamic
    loader fills with a relative relocation."""
    entry = int(re.search(r"Entry point address:\s+0x([0-9a-f]+)",
                          readelf(binary, "--file-header")).group(1), 16)
    r = subprocess.run([machine["objdump"], "-d", "--no-show-raw-insn", "--start-address=%d" % entry,
                        "--stop-address=%d" % (entry + 64), binary], capture_output=True, text=True)
    m = re.search(r"lea\s+\S+\(%rip\),%rdi\s+#\s+([0-9a-f]+)", r.stdout)
    if m:
        return int(m.group(1), 16)
    m = re.search(r"adrp\s+x0, ([0-9a-f]+).*\n.*ldr\s+x0, \[x0, #(\d+)\]", r.stdout)
    if not m:
        return None
    slot = int(m.group(1), 16) + int(m.group(2))
    m = re.search(r"^0*%x\s+\S+\s+%s\s+([0-9a-f]+)" % (slot, machine["relative"]), relocations,
                  re.M)
    return int(m.group(1), 16) if m else None


def indirect_targets(binary, machine):
    """main and every code address in the binary's data (its relative relocations' addends)."""
    sections = code_sections(binary)
    relocations = readelf(binary, "--relocs")
    skipped = [(a, size) for name, a, _, size, _ in section_table(binary)
               if name in machine.get("unmarked_arrays", ())]
    stored = [int(a, 16) for at, a in re.findall(r"^([0-9a-f]+)\s+\S+\s+%s\s+([0-9a-f]+)"
                                                 % machine["relative"], relocations, re.M)
              if not any(s <= int(at, 16) < s + size for s, size in skipped)]
    main = main_address(binary, machine, relocations)
    targets = ([main] if main is not None else []) + stored
    return main is not None, [t for t in targets
                              if any(a <= t < a + size for a, _, size in sections)], sections


def opens_with_landing_pads(binary):
    machine = machine_of(binary)
    found_main, targets, sections = indirect_targets(binary, machine)
    with open(binary, "rb") as f:
        image = f.read()
    def opening(address):
        for a, offset, size in sections:
            if a <= address < a + size:
                return image[offset + address - a:offset + address - a + 4]
    return found_main and all(opening(t) in machine["pads"] for t in targets)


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
        "control-flow protection": opens_with_landing_pads(binary),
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
