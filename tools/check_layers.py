#!/usr/bin/python3
"""Checks that the platform's layers only look down, from a build rather than by reading code.

Includes: every `#include "..."` of every file the compiler read for an object of platform/
(its dependency output, `ninja -t deps`, says which file each one resolved to) must name a file
of the including folder or one its README allows ("May include `base/`, `formats/dib.h` ...").
Calls: every symbol an object of platform/ needs (`nm`) that another folder's object defines must
lie in a layer below the caller's, in the order of the layer table in platform/README.md.

Usage, from the repository's root: python3 -m tools.check_layers BUILD_DIR
Prints each edge that runs the wrong way and exits 1 if there is one; exits 2 if the build or a
README cannot be read. platform/tests/ and platform/fuzz/ may look anywhere.
"""
import os
import re
import subprocess
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
PLATFORM = "platform/"
# Folders that look inside the core on purpose.
EXEMPT = ("platform/tests/", "platform/fuzz/")
INCLUDE_RE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.M)
# nm's kinds of a definition another object links against: text, data, bss, read-only.
STRONG = set("TDBR")


class Unreadable(Exception):
    """The build or a README does not say what the check needs."""


def component(path):
    """The folder a repository path belongs to for the rules: platform/X/, or platform/backends/X/."""
    if not path.startswith(PLATFORM):
        return None
    parts = path[len(PLATFORM):].split("/")
    if len(parts) < 2:
        return None
    if parts[0] == "backends" and len(parts) >= 3:
        return "backends/%s/" % parts[1]
    return parts[0] + "/"


def may_include(readme_text, where):
    """The paths (under platform/) a README's "May include ..." sentence names; [] for none."""
    at = readme_text.lower().find("may include")
    if at < 0:
        raise Unreadable("%s says nothing of what it may include ('May include ...')" % where)
    names, inside, token = [], False, ""
    for ch in readme_text[at:]:
        if ch == "`":
            if inside:
                names.append(token)
                token = ""
            inside = not inside
        elif inside:
            token += ch
        elif ch == ".":
            break
    return names


def read_rules(root):
    """Each component's allowed include prefixes, from the folder READMEs."""
    rules = {}
    platform = os.path.join(root, PLATFORM)
    for name in sorted(os.listdir(platform)):
        folder = os.path.join(platform, name)
        if not os.path.isdir(folder) or PLATFORM + name + "/" in EXEMPT:
            continue
        readme = os.path.join(folder, "README.md")
        if not os.path.exists(readme):
            raise Unreadable("platform/%s/ has no README.md" % name)
        with open(readme) as f:
            allowed = may_include(f.read(), "platform/%s/README.md" % name)
        for path in allowed:
            if not os.path.exists(os.path.join(platform, path)):
                raise Unreadable("platform/%s/README.md allows %s, which is not in the tree" % (name, path))
        if name == "backends":
            # One README for every back end: each may include its own files too.
            for backend in sorted(os.listdir(folder)):
                if os.path.isdir(os.path.join(folder, backend)):
                    rules["backends/%s/" % backend] = allowed
        else:
            rules[name + "/"] = allowed
    return rules


def read_layers(root):
    """The components bottom up, from the layer table of platform/README.md: a row per layer,
    '| n | `folder/`, `folder/` | ...'. Returns component -> layer number."""
    with open(os.path.join(root, PLATFORM, "README.md")) as f:
        text = f.read()
    layers = {}
    for m in re.finditer(r"^\|\s*(\d+)\s*\|([^|]*)\|", text, re.M):
        for name in re.findall(r"`([^`]+/)`", m.group(2)):
            layers[name] = int(m.group(1))
    if not layers:
        raise Unreadable("platform/README.md has no layer table ('| 1 | `base/` | ...')")
    return layers


def layer_of(comp, layers):
    if comp in layers:
        return layers[comp]
    if comp.startswith("backends/") and "backends/" in layers:
        return layers["backends/"]
    return None


def parse_deps(text, build_dir, root):
    """`ninja -t deps` output -> {object: [repository-relative paths the compiler read]}, the
    source first. Paths outside the repository (system headers) are left out."""
    objects, current = {}, None
    for line in text.splitlines():
        if not line.strip():
            current = None
            continue
        if not line.startswith(" "):
            current = line.split(":", 1)[0]
            objects[current] = []
            continue
        if current is None:
            continue
        path = os.path.normpath(os.path.join(build_dir, line.strip()))
        rel = os.path.relpath(path, root)
        if not rel.startswith(".."):
            objects[current].append(rel)
    return objects


def include_edges(objects, read):
    """(including file, included file) for each quoted include of each file under platform/ the
    compiler read, resolved to the file it read. `read(path)` gives a file's text."""
    edges, unresolved = set(), set()
    for deps in objects.values():
        for path in deps:
            if not path.startswith(PLATFORM) or path.startswith(EXEMPT):
                continue
            for name in INCLUDE_RE.findall(read(path)):
                # The file of this object's deps that the name resolved to; the including
                # file's own folder first, as the compiler looks there first.
                near = os.path.normpath(os.path.join(os.path.dirname(path), name))
                hits = [d for d in deps if d == near] or [d for d in deps if d.endswith("/" + name)]
                if not hits:
                    unresolved.add((path, name))
                    continue
                edges.add((path, hits[0]))
    return edges, unresolved


def include_faults(edges, rules):
    faults = []
    for source, header in sorted(edges):
        comp = component(source)
        if comp is None or header.startswith(PLATFORM + comp):
            continue
        if comp not in rules:
            faults.append("include %s -> %s: platform/%s has no rules" % (source, header, comp))
            continue
        target = header[len(PLATFORM):] if header.startswith(PLATFORM) else None
        if target is None or not any(target == a or (a.endswith("/") and target.startswith(a))
                                     for a in rules[comp]):
            faults.append("include %s -> %s: platform/%sREADME.md does not allow it" % (source, header, comp))
    return faults


def parse_nm(text):
    """`nm -A -g` output -> (defined: symbol -> object, needed: object -> symbols)."""
    defined, needed = {}, {}
    for line in text.splitlines():
        obj, _, rest = line.partition(":")
        fields = rest.split()
        if len(fields) == 2 and fields[0] == "U":
            needed.setdefault(obj, set()).add(fields[1])
        elif len(fields) == 3 and fields[1] in STRONG:
            defined[fields[2]] = obj
    return defined, needed


def call_edges(sources, defined, needed):
    """{(caller component, callee component): [an example symbol]} between objects of platform/."""
    edges = {}
    for obj, symbols in needed.items():
        caller = sources.get(obj)
        if caller is None:
            continue
        for sym in sorted(symbols):
            owner = sources.get(defined.get(sym))
            if owner is None or component(owner) == component(caller):
                continue
            edges.setdefault((component(caller), component(owner)), []).append((caller, sym))
    return edges


def call_faults(edges, layers):
    faults = []
    for (caller, callee), examples in sorted(edges.items()):
        a, b = layer_of(caller, layers), layer_of(callee, layers)
        if a is None or b is None:
            faults.append("call %s -> %s: %s is in no layer of platform/README.md"
                          % (caller, callee, caller if a is None else callee))
        elif b >= a:
            source, sym = examples[0]
            faults.append("call %s (layer %d) -> %s (layer %d): %d symbols, e.g. %s from %s"
                          % (caller, a, callee, b, len(examples), demangle(sym), source))
    return faults


def demangle(sym):
    try:
        return subprocess.run(["c++filt", sym], capture_output=True, text=True).stdout.strip() or sym
    except OSError:
        return sym


def check(build_dir, root=ROOT):
    """The faults found; raises Unreadable when the build or a README cannot say."""
    rules, layers = read_rules(root), read_layers(root)
    deps = subprocess.run(["ninja", "-C", build_dir, "-t", "deps"], capture_output=True, text=True)
    if deps.returncode != 0:
        raise Unreadable("ninja -t deps failed in %s: %s" % (build_dir, deps.stderr.strip()))
    objects = parse_deps(deps.stdout, build_dir, root)
    ours = {obj: d for obj, d in objects.items()
            if d and d[0].startswith(PLATFORM) and not d[0].startswith(EXEMPT)}
    if not ours:
        raise Unreadable("no object of platform/ in %s's dependency output: is it built?" % build_dir)

    def read(path):
        with open(os.path.join(root, path), errors="replace") as f:
            return f.read()

    edges, unresolved = include_edges(ours, read)
    faults = ["include %s: \"%s\" is not among the files the compiler read" % u for u in sorted(unresolved)]
    faults += include_faults(edges, rules)

    objs = [os.path.join(build_dir, obj) for obj in ours]
    missing = [o for o in objs if not os.path.exists(o)]
    if missing:
        raise Unreadable("objects missing, e.g. %s: is the build complete?" % missing[0])
    nm = subprocess.run(["nm", "-A", "-g"] + objs, capture_output=True, text=True)
    if nm.returncode != 0:
        raise Unreadable("nm failed: %s" % nm.stderr.strip())
    defined, needed = parse_nm(nm.stdout)
    sources = {os.path.join(build_dir, obj): d[0] for obj, d in ours.items()}
    faults += call_faults(call_edges(sources, defined, needed), layers)
    return faults, len(edges), len(ours)


def main():
    if len(sys.argv) != 2:
        print(__doc__)
        return 2
    try:
        faults, includes, objects = check(sys.argv[1])
    except Unreadable as e:
        print("cannot check the layers: %s" % e)
        return 2
    for fault in faults:
        print(fault)
    print("%d objects, %d includes between files of platform/: %d running the wrong way"
          % (objects, includes, len(faults)))
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
