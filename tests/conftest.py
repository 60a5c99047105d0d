"""The settings of the end-to-end tests, on pytest's command line: the builds, the asset folder,
where screenshots and logs go. The defaults are the presets' build folders, from the repository's
root. --only A,B picks the cases whose names hold A or B (pytest's -k "A or B")."""
import os
import shutil

import pytest

from harness import reference


def pytest_addoption(parser):
    group = parser.getgroup("vintalume")
    group.addoption("--res", default="res", help="the asset folder")
    group.addoption("--native-build", default="build/native", help="the native preset's build")
    group.addoption("--windows-build", default="build/windows", help="the windows preset's build")
    group.addoption("--asan-build", default="build/asan",
                    help="the native program built with AddressSanitizer")
    group.addoption("--artifacts", help="where screenshots and logs go")
    group.addoption("--only", help="comma-separated words: the cases whose names hold one")
    group.addoption("--windowclose-runs", type=int, default=50,
                    help="runs of the window destroyed under openbox, in a loop")


def pytest_configure(config):
    only = config.getoption("only")
    if only:
        words = " or ".join(w for w in only.split(",") if w)
        keyword = config.option.keyword
        config.option.keyword = "(%s) and (%s)" % (keyword, words) if keyword else words


@pytest.fixture(scope="session")
def res_dir(request):
    return request.config.getoption("res")


@pytest.fixture(scope="session")
def assets(res_dir):
    return reference.load_assets(res_dir)


def fresh_folder(path):
    """An empty folder at path: what an earlier run left there goes."""
    shutil.rmtree(path, ignore_errors=True)
    os.makedirs(path)
    return path


@pytest.fixture(scope="session")
def artifacts(request, default_artifacts):
    return fresh_folder(request.config.getoption("artifacts") or default_artifacts)
