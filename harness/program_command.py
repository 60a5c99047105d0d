"""What starts a build of the native program on this machine: the file itself, or, for a
program built for another processor (the native-arm64 preset's, here on x86-64), qemu-user
with it, as binfmt_misc would where a machine has it set up. The processor is read from the
program's ELF header."""
import os

# ELF e_machine values, by the processor os.uname() names.
MACHINES = {"x86_64": 62, "aarch64": 183}
EMULATORS = {62: "qemu-x86_64", 183: "qemu-aarch64"}


def elf_machine(path):
    """The e_machine field of an ELF file, or None for another kind of file."""
    with open(path, "rb") as f:
        head = f.read(20)
    if len(head) < 20 or head[:4] != b"\x7fELF":
        return None
    return int.from_bytes(head[18:20], "little" if head[5] == 1 else "big")


def command(binary):
    """The argument list that runs `binary` here, before its own arguments."""
    machine = elf_machine(binary)
    if machine is None or machine == MACHINES.get(os.uname().machine):
        return [binary]
    if machine not in EMULATORS:
        raise OSError("%s is built for ELF machine %d, which nothing here runs" % (binary, machine))
    return [EMULATORS[machine], binary]
