"""The settings of the Windows program's tests: its build, and one Wine prefix on one Xvfb for
every case that runs the program (a new prefix takes ten seconds or more to start)."""
import os
import time

import pytest

from harness.wine_session import WineSession


@pytest.fixture(scope="session")
def windows_build(request):
    return request.config.getoption("windows_build")


@pytest.fixture(scope="session")
def default_artifacts(windows_build):
    return os.path.join(windows_build, "wine-artifacts")


@pytest.fixture(scope="session")
def wine(artifacts):
    started = time.monotonic()
    session = WineSession(os.path.join(artifacts, "wine"))
    print("Wine prefix ready on display %s (%.1f s)"
          % (session.display, time.monotonic() - started), flush=True)
    yield session
    session.close()


@pytest.fixture
def unmanaged(wine):
    """The Wine session with Wine drawing the window's frame itself, no window manager's."""
    wine.set_managed(False)
    yield wine
    wine.set_managed(True)
