"""The settings of the native program's tests: its builds (the program, its test builds, the
one with AddressSanitizer, the Windows program for the comparison) and the displays it runs on,
one of each kind for a module's cases: an Xvfb alone, an Xvfb under openbox, a headless sway."""
import os

import pytest

from harness.native_session import NativeSession
from tests.e2e.native import display_faults
from tests.e2e.native.program import NativeProgram
from tests.e2e.native.wayland_session import WaylandSession


@pytest.fixture(scope="session")
def native_build(request):
    return request.config.getoption("native_build")


@pytest.fixture(scope="session")
def default_artifacts(native_build):
    return os.path.join(native_build, "native-e2e")


@pytest.fixture(scope="session")
def asan_binary(request):
    binary = os.path.join(request.config.getoption("asan_build"), "vintalume")
    if not os.path.exists(binary):
        pytest.fail("no AddressSanitizer build at %s" % binary)
    return binary


@pytest.fixture(scope="session")
def windows_exe(request):
    exe = os.path.join(request.config.getoption("windows_build"), "vintalume.exe")
    if not os.path.exists(exe):
        pytest.fail("no Windows build at %s" % exe)
    return exe


@pytest.fixture(params=["native", "ASan"])
def build(request, native_build):
    """The program or its build with AddressSanitizer, for a case run on each: (binary, the
    environment the build needs)."""
    if request.param == "native":
        return os.path.join(native_build, "vintalume"), {}
    return request.getfixturevalue("asan_binary"), display_faults.ASAN_ENV


def module_name(request):
    return request.module.__name__.rsplit(".", 1)[-1]


def program_on(session, request, native_build, assets, artifacts):
    return NativeProgram(session, native_build, request.config.getoption("res"), assets,
                         artifacts)


@pytest.fixture(scope="module")
def bare(request, native_build, assets, artifacts):
    """The program on an Xvfb of the module's, with no window manager."""
    session = NativeSession(os.path.join(artifacts, "x-" + module_name(request)))
    yield program_on(session, request, native_build, assets, artifacts)
    session.close()


@pytest.fixture(scope="module")
def framed(request, native_build, assets, artifacts):
    """The program on an Xvfb of the module's under openbox."""
    session = NativeSession(os.path.join(artifacts, "x-wm-" + module_name(request)))
    try:
        session.start_wm()
    except BaseException:
        session.close()
        raise
    yield program_on(session, request, native_build, assets, artifacts)
    session.close()


@pytest.fixture(scope="module")
def sway(request, native_build, assets, artifacts):
    """The program on a headless sway of the module's."""
    session = WaylandSession(os.path.join(artifacts, "wayland-" + module_name(request)))
    yield program_on(session, request, native_build, assets, artifacts)
    session.close()


@pytest.fixture
def own_sway(request, native_build, assets, artifacts):
    """The program on a headless sway of the case's own, which the case may end."""
    session = WaylandSession(os.path.join(artifacts, "wayland-" + request.node.name))
    yield program_on(session, request, native_build, assets, artifacts)
    session.close()
