"""The layer check on a made-up tree of three folders: what it must let through and what it
must report. Run from the repository's root: python3 -m unittest tools.tests.test_check_layers"""
import os
import tempfile
import unittest

from tools import check_layers

PLATFORM_README = """| layer | folders |
|---|---|
| 1 | `base/` |
| 2 | `gdi/` |
| 3 | `user/` |
"""
READMES = {
    "base": "Handles. May include nothing of the platform.",
    "gdi": "Drawing. May include `base/` and `include/vl/`.",
    "user": "Windows. May include `base/`, `gdi/objects.h` and `include/vl/`.",
    "include": "The API. May include only `include/vl/`.",
}
FILES = ["base/handles.h", "gdi/objects.h", "gdi/raster.h", "gdi/blit.cpp", "user/window.h",
         "user/windows.cpp", "include/vl/win32.h"]


class Tree:
    def __init__(self, readmes=READMES):
        self.dir = tempfile.TemporaryDirectory()
        self.root = self.dir.name
        os.makedirs(os.path.join(self.root, "platform"))
        with open(os.path.join(self.root, "platform", "README.md"), "w") as f:
            f.write(PLATFORM_README)
        for path in FILES:
            os.makedirs(os.path.dirname(os.path.join(self.root, "platform", path)), exist_ok=True)
            open(os.path.join(self.root, "platform", path), "w").close()
        for name, text in readmes.items():
            with open(os.path.join(self.root, "platform", name, "README.md"), "w") as f:
                f.write("# %s/\n\n%s\n" % (name, text))


def include_faults_of(source, includes, read_also=()):
    """The include faults of `source` including each of `includes`, all of them read."""
    tree = Tree()
    rules = check_layers.read_rules(tree.root)
    deps = {"x.o": ["platform/" + source] + ["platform/" + p for p in FILES if p != source]}
    texts = {"platform/" + source: "".join('#include "%s"\n' % i for i in includes)}
    edges, unresolved = check_layers.include_edges(deps, lambda p: texts.get(p, ""))
    return check_layers.include_faults(edges, rules), unresolved


class IncludeRules(unittest.TestCase):
    CASES = [
        # (name, including file, included name, faults expected)
        ("own_folder", "gdi/blit.cpp", "gdi/raster.h", 0),
        ("allowed_folder", "user/windows.cpp", "base/handles.h", 0),
        ("allowed_file", "user/windows.cpp", "gdi/objects.h", 0),
        ("api", "gdi/blit.cpp", "vl/win32.h", 0),
        ("other_file_of_an_allowed_folder", "user/windows.cpp", "gdi/raster.h", 1),
        ("upward", "gdi/blit.cpp", "user/window.h", 1),
        ("from_a_header", "gdi/objects.h", "user/window.h", 1),
        ("from_a_folder_allowed_nothing", "base/handles.h", "gdi/objects.h", 1),
    ]

    def test_cases(self):
        for name, source, header, expected in self.CASES:
            with self.subTest(name):
                faults, unresolved = include_faults_of(source, [header])
                self.assertEqual(len(faults), expected, faults)
                self.assertFalse(unresolved)

    def test_an_include_the_compiler_did_not_read_is_reported(self):
        _, unresolved = include_faults_of("gdi/blit.cpp", ["gdi/gone.h"])
        self.assertEqual(unresolved, {("platform/gdi/blit.cpp", "gdi/gone.h")})


class CallRules(unittest.TestCase):
    def faults(self, caller, callee):
        tree = Tree()
        layers = check_layers.read_layers(tree.root)
        nm = ("a.o:                 U sym\n"
              "a.o:0000000000000000 T own\n"
              "b.o:0000000000000010 T sym\n"
              "c.o:0000000000000010 W sym\n")   # a weak copy in a third object does not count
        defined, needed = check_layers.parse_nm(nm)
        sources = {"a.o": "platform/%s/a.cpp" % caller, "b.o": "platform/%s/b.cpp" % callee,
                   "c.o": "platform/base/c.cpp"}
        return check_layers.call_faults(check_layers.call_edges(sources, defined, needed), layers)

    def test_downward_passes(self):
        self.assertEqual(self.faults("user", "gdi"), [])

    def test_within_a_folder_passes(self):
        self.assertEqual(self.faults("gdi", "gdi"), [])

    def test_upward_is_reported(self):
        faults = self.faults("gdi", "user")
        self.assertEqual(len(faults), 1)
        self.assertIn("gdi/ (layer 2) -> user/ (layer 3)", faults[0])

    def test_a_folder_in_no_layer_is_reported(self):
        self.assertEqual(len(self.faults("mm", "gdi")), 1)


class Readmes(unittest.TestCase):
    def test_a_folder_without_a_rule_cannot_be_checked(self):
        readmes = dict(READMES, gdi="Drawing, with no word on includes.")
        tree = Tree(readmes)
        with self.assertRaises(check_layers.Unreadable):
            check_layers.read_rules(tree.root)

    def test_a_rule_naming_a_file_not_in_the_tree_cannot_be_checked(self):
        readmes = dict(READMES, user="May include `gdi/gone.h`.")
        tree = Tree(readmes)
        with self.assertRaises(check_layers.Unreadable):
            check_layers.read_rules(tree.root)

    def test_file_names_with_dots_end_no_sentence(self):
        self.assertEqual(check_layers.may_include("May include `a/b.h` and `c/`. Not `d/`.", "x"),
                         ["a/b.h", "c/"])


if __name__ == "__main__":
    unittest.main()
