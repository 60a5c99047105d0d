#!/usr/bin/python3
"""Checks a build against the rules of layers.toml: what each folder of the program and of the
platform may include and call, read off the build rather than the code.

Includes: every `#include` of every file the compiler read for an object of a folder with rules
(its dependency output, `ninja -t deps`, says which file each one resolved to) must name a file
of the including folder or one its entry allows. Calls: every symbol such an object needs (`nm`)
that another folder's object defines must come from a folder the caller's entry names, or be a
function a header it may include declares (the system API). The folders use each other one way
only, and no file includes itself round a loop.

Usage, from the repository's root: python3 -m tools.check_layers BUILD_DIR
Prints each edge that runs the wrong way and each loop, and exits 1 if there is one; exits 2 if
the build or the rules cannot be read.
"""
import os
import re
import subprocess
import sys
import tomllib

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
RULES = "layers.toml"
INCLUDE_RE = re.compile(r'^\s*#\s*include\s+([<"])([^>"]+)[>"]', re.M)
# What a header declares: the names before an opening parenthesis, operators too.
DECLARED_RE = re.compile(r"\b(operator\s*[^\s\w(]+|[A-Za-z_]\w*)\s*\(")
# nm's kinds of a definition another object links against: text, data, bss, read-only.
STRONG = set("TDBR")


class Unreadable(Exception):
    """The build or the rules do not say what the check needs."""


class Rules:
    """The folders of layers.toml, what each may use, and the folders exempt from them."""

    def __init__(self, folders, exempt, root):
        self.uses = folders
        self.exempt = tuple(exempt)
        self.root = root
        self._declared = {}

    def component(self, path):
        """The folder with rules a repository path belongs to (the longest named), or None."""
        if path.startswith(self.exempt):
            return None
        best = None
        for name in self.uses:
            if path.startswith(name) and (best is None or len(name) > len(best)):
                best = name
        return best

    def allows_include(self, comp, header):
        return self.component(header) == comp or any(
            header == use or (use.endswith("/") and header.startswith(use))
            for use in self.uses[comp])

    def used_components(self, comp):
        return {self.component(use) for use in self.uses[comp]} - {None}

    def declared(self, comp):
        """The names the headers `comp` may include declare."""
        if comp not in self._declared:
            names = set()
            for use in self.uses[comp]:
                path = os.path.join(self.root, use)
                files = [path] if os.path.isfile(path) else [
                    os.path.join(d, f) for d, _, fs in os.walk(path) for f in fs
                    if f.endswith(".h")]
                for name in files:
                    with open(name, errors="replace") as f:
                        names |= {re.sub(r"\s", "", n) for n in DECLARED_RE.findall(f.read())}
            self._declared[comp] = names
        return self._declared[comp]


def loops(edges):
    """The cycles of a directed graph given as (from, to) pairs: each strongly connected set of
    two or more nodes, or a node with an edge to itself, as a sorted list."""
    succ = {}
    for a, b in edges:
        succ.setdefault(a, []).append(b)
        succ.setdefault(b, [])
    index, low, stack, on_stack, found = {}, {}, [], set(), []

    def visit(node):
        # Tarjan's algorithm, with an explicit stack of (node, its successors' iterator).
        work = [(node, iter(succ[node]))]
        index[node] = low[node] = len(index)
        stack.append(node)
        on_stack.add(node)
        while work:
            v, it = work[-1]
            for w in it:
                if w not in index:
                    index[w] = low[w] = len(index)
                    stack.append(w)
                    on_stack.add(w)
                    work.append((w, iter(succ[w])))
                    break
                if w in on_stack:
                    low[v] = min(low[v], index[w])
            else:
                work.pop()
                if work:
                    low[work[-1][0]] = min(low[work[-1][0]], low[v])
                if low[v] == index[v]:
                    group = []
                    while True:
                        w = stack.pop()
                        on_stack.discard(w)
                        group.append(w)
                        if w == v:
                            break
                    if len(group) > 1 or v in succ[v]:
                        found.append(sorted(group))

    for node in sorted(succ):
        if node not in index:
            visit(node)
    return sorted(found)


def in_tree(root, name):
    """Whether a name of layers.toml is a file or folder of the tree, or begins the names of
    files in its folder (whole_scale: whole_scale.h and whole_scale.cpp)."""
    if os.path.exists(os.path.join(root, name)):
        return True
    folder = os.path.join(root, os.path.dirname(name))
    return os.path.isdir(folder) and any(f.startswith(os.path.basename(name))
                                         for f in os.listdir(folder))


def read_rules(root):
    """The rules of layers.toml; raises Unreadable where they are not whole: a path that is not
    in the tree, a folder of platform/ with no entry, folders that use each other round a loop."""
    path = os.path.join(root, RULES)
    try:
        with open(path, "rb") as f:
            data = tomllib.load(f)
    except (OSError, tomllib.TOMLDecodeError) as e:
        raise Unreadable("%s cannot be read: %s" % (RULES, e)) from None
    folders = data.get("folders")
    if not isinstance(folders, dict) or not folders:
        raise Unreadable("%s names no folders ('[folders]')" % RULES)
    rules = Rules(folders, data.get("exempt", []), root)
    for name, uses in folders.items():
        for p in [name] + list(uses):
            if not in_tree(root, p):
                raise Unreadable("%s names %s, which is not in the tree" % (RULES, p))
    platform = os.path.join(root, "platform")
    for top in sorted(os.listdir(platform)):
        folders_here = [top] + (["%s/%s" % (top, b) for b in sorted(
            os.listdir(os.path.join(platform, top)))] if top == "backends" else [])
        for name in folders_here:
            rel = "platform/%s/" % name
            if (os.path.isdir(os.path.join(root, rel)) and name != "backends" and
                    rules.component(rel + "x") is None and not rel.startswith(rules.exempt)):
                raise Unreadable("%s has no entry in %s" % (rel, RULES))
    # A folder with a README of its own has rules of its own.
    for folder, _, files in os.walk(platform):
        rel = os.path.relpath(folder, root) + "/"
        if ("README.md" in files and rel not in ("platform/", "platform/backends/")
                and rel not in folders and not rel.startswith(rules.exempt)):
            raise Unreadable("%s has a README but no entry in %s" % (rel, RULES))
    cycles = loops((comp, used) for comp in folders for used in rules.used_components(comp)
                   if used != comp)
    if cycles:
        raise Unreadable("in %s, %s use each other round a loop"
                         % (RULES, "; ".join(" and ".join(c) for c in cycles)))
    return rules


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


def include_edges(objects, read, rules):
    """(including file, included file) for each include of each file with rules the compiler
    read, resolved to the file it read. `read(path)` gives a file's text. A quoted include that
    matches no file read is unresolved; an angled one is a system header."""
    edges, unresolved = set(), set()
    for deps in objects.values():
        for path in deps:
            if rules.component(path) is None:
                continue
            for kind, name in INCLUDE_RE.findall(read(path)):
                # The file of this object's deps that the name resolved to; for a quoted name,
                # the including file's own folder first, as the compiler looks there first.
                near = os.path.normpath(os.path.join(os.path.dirname(path), name))
                hits = ([d for d in deps if d == near] if kind == '"' else []) or \
                    [d for d in deps if d.endswith("/" + name)]
                if hits:
                    edges.add((path, hits[0]))
                elif kind == '"':
                    unresolved.add((path, name))
    return edges, unresolved


def include_faults(edges, rules):
    faults = []
    for source, header in sorted(edges):
        comp = rules.component(source)
        if not rules.allows_include(comp, header):
            faults.append("include %s -> %s: %s's entry in %s does not allow it"
                          % (source, header, comp, RULES))
    return faults


def include_loops(edges):
    return ["include loop: %s" % " -> ".join(group) for group in loops(edges)]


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


def call_edges(sources, defined, needed, rules):
    """{(caller folder, callee folder): [(caller's source, symbol)]} between objects of folders
    with rules."""
    edges = {}
    for obj, symbols in needed.items():
        caller = sources.get(obj)
        if caller is None or rules.component(caller) is None:
            continue
        for sym in sorted(symbols):
            owner = sources.get(defined.get(sym))
            if owner is None or rules.component(owner) in (None, rules.component(caller)):
                continue
            edges.setdefault((rules.component(caller), rules.component(owner)), []).append(
                (caller, sym))
    return edges


def call_faults(edges, rules, names=None):
    """The calls of `edges` the rules do not allow. names(symbols) gives each symbol's
    demangled form (c++filt by default)."""
    names = names or demangled
    faults = []
    for (caller, callee), calls in sorted(edges.items()):
        if callee in rules.used_components(caller):
            continue
        # A function a header of the caller's declares: the API (or the hooks testing/ reads)
        # wherever it is defined.
        readable = names([sym for _, sym in calls])
        wrong = [(source, readable[sym]) for source, sym in calls
                 if base_name(readable[sym]) not in rules.declared(caller)]
        if wrong:
            source, sym = wrong[0]
            faults.append("call %s -> %s: %d symbols, e.g. %s from %s; %s's entry in %s names "
                          "no %s" % (caller, callee, len(wrong), sym, source, caller, RULES,
                                     callee))
    return faults


def base_name(readable):
    """A function's own name in its demangled form: vl::Name::from_api(char const*) gives
    from_api."""
    name = readable
    while re.search(r"<[^<>]*>", name):  # template arguments, innermost first
        name = re.sub(r"<[^<>]*>", "", name)
    name = re.match(r"(.*?(?:operator\s*\S+?)?)\s*\(|(.*)", name).group(1) or name
    return re.sub(r"\s", "", name.split("::")[-1])


def demangled(symbols):
    """{symbol: its demangled form}, by c++filt; each symbol itself where that cannot run."""
    try:
        out = subprocess.run(["c++filt"], input="\n".join(symbols), capture_output=True,
                             text=True).stdout.splitlines()
    except OSError:
        out = []
    return dict(zip(symbols, out)) if len(out) == len(symbols) else {s: s for s in symbols}


def check(build_dir, root=ROOT):
    """The faults found; raises Unreadable when the build or the rules cannot say."""
    rules = read_rules(root)
    deps = subprocess.run(["ninja", "-C", build_dir, "-t", "deps"], capture_output=True, text=True)
    if deps.returncode != 0:
        raise Unreadable("ninja -t deps failed in %s: %s" % (build_dir, deps.stderr.strip()))
    objects = parse_deps(deps.stdout, build_dir, root)
    ours = {obj: d for obj, d in objects.items() if d and rules.component(d[0]) is not None}
    for needed in ("app/", "render/", "platform/"):
        if not any(d[0].startswith(needed) for d in ours.values()):
            raise Unreadable("no object of %s in %s's dependency output: is it built?"
                             % (needed, build_dir))

    def read(path):
        with open(os.path.join(root, path), errors="replace") as f:
            return f.read()

    edges, unresolved = include_edges(ours, read, rules)
    faults = ["include %s: \"%s\" is not among the files the compiler read" % u
              for u in sorted(unresolved)]
    faults += include_faults(edges, rules)
    faults += include_loops(edges)

    objs = [os.path.join(build_dir, obj) for obj in ours]
    missing = [o for o in objs if not os.path.exists(o)]
    if missing:
        raise Unreadable("objects missing, e.g. %s: is the build complete?" % missing[0])
    nm = subprocess.run(["nm", "-A", "-g"] + objs, capture_output=True, text=True)
    if nm.returncode != 0:
        raise Unreadable("nm failed: %s" % nm.stderr.strip())
    defined, needed = parse_nm(nm.stdout)
    sources = {os.path.join(build_dir, obj): d[0] for obj, d in ours.items()}
    faults += call_faults(call_edges(sources, defined, needed, rules), rules)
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
    print("%d objects, %d includes between files with rules: %d faults"
          % (objects, includes, len(faults)))
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
