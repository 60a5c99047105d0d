"""The layer check on a made-up tree (the program, the API and three folders of the platform)
and on the tree's own rules: what it must let through and what it must report. Run from the
repository's root: python3 -m unittest tools.tests.test_check_layers"""
import os
import tempfile
import unittest

from tools import check_layers

RULES = """exempt = ["platform/tests/"]

[folders]
"app/" = ["platform/include/vl/"]
"platform/include/" = []
"platform/base/" = []
"platform/gdi/" = ["platform/base/", "platform/include/vl/"]
"platform/user/" = ["platform/base/", "platform/gdi/objects.h", "platform/include/vl/"]
"""
FILES = ["app/winmain.cpp", "platform/base/handles.h", "platform/gdi/objects.h",
         "platform/gdi/raster.h", "platform/gdi/blit.cpp", "platform/user/window.h",
         "platform/user/windows.cpp", "platform/tests/test_user.cpp"]
API = "extern \"C\" {\nint CreateWindowExA(const char* name);\n}\n"


TREES = []


def tearDownModule():
    for tree in TREES:
        tree.cleanup()


class Tree:
    def __init__(self, rules=RULES, files=FILES):
        self.dir = tempfile.TemporaryDirectory()
        TREES.append(self.dir)
        self.root = self.dir.name
        texts = dict({path: "" for path in files}, **{"platform/include/vl/win32.h": API})
        for path, text in texts.items():
            os.makedirs(os.path.dirname(os.path.join(self.root, path)), exist_ok=True)
            with open(os.path.join(self.root, path), "w") as f:
                f.write(text)
        with open(os.path.join(self.root, "layers.toml"), "w") as f:
            f.write(rules)

    def rules(self):
        return check_layers.read_rules(self.root)


def include_edges_of(tree, texts):
    """The include edges and unresolved includes of files with the given texts, every file of
    the tree read for one object."""
    deps = {"x.o": sorted(texts) + [p for p in FILES + ["platform/include/vl/win32.h"]
                                    if p not in texts]}
    return check_layers.include_edges(deps, lambda p: texts.get(p, ""), tree.rules())


def include_faults_of(source, includes):
    tree = Tree()
    texts = {source: "".join("#include %s\n" % i for i in includes)}
    edges, unresolved = include_edges_of(tree, texts)
    return check_layers.include_faults(edges, tree.rules()), unresolved


class IncludeRules(unittest.TestCase):
    CASES = [
        # (name, including file, included name, faults expected)
        ("own_folder", "platform/gdi/blit.cpp", '"raster.h"', 0),
        ("allowed_folder", "platform/user/windows.cpp", '"../base/handles.h"', 0),
        ("allowed_file", "platform/user/windows.cpp", '"../gdi/objects.h"', 0),
        ("api_angled", "platform/gdi/blit.cpp", "<vl/win32.h>", 0),
        ("program_to_the_api", "app/winmain.cpp", "<vl/win32.h>", 0),
        ("system_header", "app/winmain.cpp", "<windows.h>", 0),
        ("other_file_of_an_allowed_folder", "platform/user/windows.cpp", '"../gdi/raster.h"', 1),
        ("upward", "platform/gdi/blit.cpp", '"../user/window.h"', 1),
        ("from_a_header", "platform/gdi/objects.h", '"../user/window.h"', 1),
        ("from_a_folder_allowed_nothing", "platform/base/handles.h", '"../gdi/objects.h"', 1),
        ("program_past_the_api", "app/winmain.cpp", '"../platform/gdi/objects.h"', 1),
        ("exempt_folder", "platform/tests/test_user.cpp", '"../user/window.h"', 0),
    ]

    def test_cases(self):
        for name, source, header, expected in self.CASES:
            with self.subTest(name):
                faults, unresolved = include_faults_of(source, [header])
                self.assertEqual(len(faults), expected, faults)
                self.assertFalse(unresolved)

    def test_a_quoted_include_the_compiler_did_not_read_is_reported(self):
        _, unresolved = include_faults_of("platform/gdi/blit.cpp", ['"gone.h"'])
        self.assertEqual(unresolved, {("platform/gdi/blit.cpp", "gone.h")})

    def test_an_include_loop_is_reported_inside_a_folder(self):
        tree = Tree()
        edges, _ = include_edges_of(tree, {"platform/gdi/objects.h": '#include "raster.h"\n',
                                           "platform/gdi/raster.h": '#include "objects.h"\n',
                                           "platform/gdi/blit.cpp": '#include "raster.h"\n'})
        self.assertEqual(check_layers.include_loops(edges), [
            "include loop: platform/gdi/objects.h -> platform/gdi/raster.h"])

    def test_includes_one_way_make_no_loop(self):
        tree = Tree()
        edges, _ = include_edges_of(tree, {"platform/gdi/blit.cpp": '#include "raster.h"\n',
                                           "platform/gdi/raster.h": '#include "objects.h"\n'})
        self.assertEqual(check_layers.include_loops(edges), [])


class CallRules(unittest.TestCase):
    def faults(self, caller, callee, sym="_Z3symv", rules=None):
        tree = Tree()
        nm = ("a.o:                 U %s\n"
              "a.o:0000000000000000 T own\n"
              "b.o:0000000000000010 T %s\n"
              "c.o:0000000000000010 W %s\n" % (sym, sym, sym))  # a weak copy does not count
        defined, needed = check_layers.parse_nm(nm)
        sources = {"a.o": "%s/a.cpp" % caller, "b.o": "%s/b.cpp" % callee,
                   "c.o": "platform/base/c.cpp"}
        rules = rules or tree.rules()
        return check_layers.call_faults(check_layers.call_edges(sources, defined, needed, rules),
                                        rules)

    def test_into_a_folder_named_passes(self):
        self.assertEqual(self.faults("platform/user", "platform/gdi"), [])

    def test_within_a_folder_passes(self):
        self.assertEqual(self.faults("platform/gdi", "platform/gdi"), [])

    def test_into_a_folder_not_named_is_reported(self):
        faults = self.faults("platform/gdi", "platform/user")
        self.assertEqual(len(faults), 1)
        self.assertIn("platform/gdi/ -> platform/user/", faults[0])

    def test_the_api_is_called_wherever_it_is_defined(self):
        self.assertEqual(self.faults("app", "platform/user", "CreateWindowExA"), [])

    def test_the_program_past_the_api_is_reported(self):
        self.assertEqual(len(self.faults("app", "platform/user")), 1)
        self.assertEqual(len(self.faults("app", "platform/gdi", "gdi_internal")), 1)

    def test_the_trees_own_rules_keep_the_sound_off_the_window_manager(self):
        rules = check_layers.read_rules(check_layers.ROOT)
        faults = self.faults("platform/mm", "platform/user", "_ZN2vl11find_windowEv", rules)
        self.assertEqual(len(faults), 1, faults)
        faults = self.faults("render", "platform/gdi", "_ZN2vl9gdi_stateEv", rules)
        self.assertEqual(len(faults), 1, faults)


class Rules(unittest.TestCase):
    def test_a_name_not_in_the_tree_cannot_be_checked(self):
        tree = Tree(RULES.replace('"platform/gdi/objects.h"', '"platform/gdi/gone.h"'))
        with self.assertRaises(check_layers.Unreadable):
            tree.rules()

    def test_a_platform_folder_with_no_entry_cannot_be_checked(self):
        tree = Tree(files=FILES + ["platform/mm/play_sound.cpp"])
        with self.assertRaises(check_layers.Unreadable):
            tree.rules()

    def test_a_folder_with_a_readme_of_its_own_has_an_entry_of_its_own(self):
        tree = Tree(files=FILES + ["platform/gdi/raster/README.md"])
        with self.assertRaisesRegex(check_layers.Unreadable, "platform/gdi/raster/"):
            tree.rules()

    def test_folders_using_each_other_round_a_loop_cannot_be_checked(self):
        tree = Tree(RULES.replace('"platform/base/" = []', '"platform/base/" = ["platform/user/"]'))
        with self.assertRaisesRegex(check_layers.Unreadable, "round a loop"):
            tree.rules()

    def test_a_file_belongs_to_the_longest_folder_named(self):
        tree = Tree(RULES + '"platform/gdi/raster" = []\n')
        rules = tree.rules()
        self.assertEqual(rules.component("platform/gdi/raster.h"), "platform/gdi/raster")
        self.assertEqual(rules.component("platform/gdi/blit.cpp"), "platform/gdi/")
        self.assertIsNone(rules.component("platform/tests/test_user.cpp"))

    def test_names_come_out_of_their_demangled_forms(self):
        for readable, name in [("CreateWindowExA", "CreateWindowExA"),
                               ("vl::ResourceName::from_api(char const*)", "from_api"),
                               ("vl::operator==(vl::A const&, vl::A const&)", "operator=="),
                               ("std::vector<int, std::allocator<int> >::push_back(int const&)",
                                "push_back")]:
            self.assertEqual(check_layers.base_name(readable), name)


if __name__ == "__main__":
    unittest.main()
