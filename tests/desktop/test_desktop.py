"""The runners as a developer starts them: as a user who is not root, inside a desktop session
of that user's (tests/desktop/desktop.py). The sound cases of the Windows and native runners run
there and must pass, and the session's display, Wayland socket and sound server must have seen
nothing of them: what the other cases do is the same for any user.

From the repository's root, as root or as the user: python3 -m pytest tests/desktop
[--desktop-user USER] [--native-build DIR] [--windows-build DIR] [--artifacts DIR]."""
import os

import pytest

from harness.cases import expect

RUNNERS = {
    "windows": ["tests/e2e/windows", "-k", "loop_sound"],
    "native": ["tests/e2e/native", "-k", "disk_audio or sound_faults"],
}


@pytest.mark.parametrize("runner", RUNNERS)
def test_runner_leaves_the_desktop_alone(desktop, runner, request, res_dir):
    clients, connections, heard = (len(desktop.x_clients()), desktop.wayland.connections,
                                   len(desktop.heard()))
    option = request.config.getoption
    code = desktop.run_as_user(
        ["/usr/bin/python3", "-m", "pytest", "-v", "-s"] + RUNNERS[runner] +
        ["--res", res_dir, "--native-build", option("native_build"),
         "--windows-build", option("windows_build"),
         "--artifacts", os.path.join(desktop.work_dir, runner)])
    # Every way the desktop was touched, with the runner's own outcome.
    faults = ["the %s runner exited with %d" % (runner, code)] if code != 0 else []
    new = desktop.x_clients()[clients:]
    if new:
        faults.append("%d clients on the desktop's display: %s" % (len(new), new[:3]))
    connected = desktop.wayland.connections - connections
    if connected:
        faults.append("%d connections to the desktop's Wayland socket" % connected)
    sound = desktop.heard()[heard:]
    loud = int((sound != 128).sum())
    if not len(sound):
        faults.append("nothing recorded from the desktop's sound server")
    elif loud:
        faults.append("%d of %d samples on the desktop's sound server were not silence"
                      % (loud, len(sound)))
    expect(not faults, "; ".join(faults))
    print("  %.0f s of the desktop's sound, all silence" % (len(sound) / 22050))
