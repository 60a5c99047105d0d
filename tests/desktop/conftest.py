"""The settings of the desktop case: the user whose session it is (not root), and the one
desktop session every case runs in."""
import os
import shutil

import pytest

from tests.desktop.desktop import Desktop


def pytest_addoption(parser):
    parser.getgroup("vintalume").addoption(
        "--desktop-user", help="the user whose desktop session it is (as root: vl-desktop)")


@pytest.fixture(scope="session")
def default_artifacts(request):
    return os.path.join(request.config.getoption("native_build"), "desktop-e2e")


@pytest.fixture(scope="session")
def desktop(request, artifacts):
    user = request.config.getoption("desktop_user") or (
        "vl-desktop" if os.geteuid() == 0 else os.environ.get("USER"))
    # The user reaches the session's folder, and runs the runners from the tree.
    os.chmod(artifacts, 0o755)
    work = os.path.join(artifacts, "desktop")
    shutil.rmtree(work, ignore_errors=True)
    os.makedirs(work)
    session = Desktop(work, user)
    print("desktop: DISPLAY=%s, WAYLAND_DISPLAY=wayland-0, XDG_RUNTIME_DIR=%s, PulseAudio at "
          "%s; runners as %s" % (session.display, session.runtime, session.pulse.socket, user),
          flush=True)
    yield session
    session.close()
