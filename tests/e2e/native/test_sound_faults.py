"""The native program's sound when the desktop's sound server misbehaves or no device can be
had at the start, and its stream as the sound mixer shows it, each run with an Xvfb and a sound
server of its own (sound_faults.py, sound_late.py, sound_servers.py), on the program and on its
build with AddressSanitizer; and no thread to be had for the sound."""
import os

import pytest

from tests.e2e.native import sound_faults, sound_late, sound_servers


def test_sound_server_stopped_at_start(build, res_dir, artifacts, request):
    """A PulseAudio server of the case's own, stopped (SIGSTOP) as the program starts: the
    window and its first picture come within a few seconds all the same, and the loop plays
    once the server goes on."""
    binary, env = build
    took = sound_faults.server_stopped_at_start(binary, artifacts, res_dir,
                                                "pulse-stopped-" + request.node.callspec.id, env)
    print("  the first picture %.2f s after the start" % took)


def test_sound_comes_back_after_a_server_restart(build, res_dir, artifacts, request):
    """The PulseAudio server killed while the loop plays and another started in its place:
    the loop plays on the new one within a few seconds, from the clip's first sample, period
    after period, with no burst of what was missed."""
    binary, env = build
    took = sound_faults.server_restarted(binary, artifacts, res_dir,
                                         "pulse-restart-" + request.node.callspec.id, env)
    print("  playing on the new server %.2f s after it started" % took)


# The sanitised build cannot start in so small an address space as the last case's (its shadow
# memory alone is larger): that one runs on the release build only.
LATE_CASES = [("small_address_space" if limit else "server_after_%gs" % after, after, limit,
               build) for _, after, limit in sound_late.CASES
              for build in ("native", "ASan") if not (limit and build == "ASan")]


@pytest.mark.parametrize("after,limit,build", [c[1:] for c in LATE_CASES],
                         ids=["%s-%s" % (c[3], c[0]) for c in LATE_CASES], indirect=["build"])
def test_sound_device_found_late(build, after, limit, res_dir, artifacts, request):
    """No device at the start, one later (the sound server reachable only 0.5, 2 or 5 s after
    the start; the address space too small for the first open, then unlimited): the loop
    plays within a few seconds of the device's coming, from the clip's first sample."""
    binary, env = build
    tag = "late-" + request.node.callspec.id
    took = sound_late.run_case(binary, artifacts, res_dir, tag, after, limit, env)
    print("  playing %.2f s after the device could be had" % took)


@pytest.mark.parametrize("server_name,server", sound_servers.SERVERS,
                         ids=[name for name, _ in sound_servers.SERVERS])
def test_stream_named_in_the_mixer(build, server_name, server, artifacts, request):
    """On a PulseAudio server and on a PipeWire one (pipewire-pulse): the stream carries the
    desktop entry's name and icon, as the sound mixer shows them, and ends with the program."""
    binary, env = build
    shown = sound_servers.named_in_the_mixer(binary, artifacts, request.node.callspec.id,
                                             server, env)
    print("  %s" % shown)


def test_no_thread_for_sound(native_build, artifacts):
    """No thread to be had for the sound (the data segment limited to 8 MiB, SDL's dummy
    driver): the program runs on, silent, and ends with 0 on a close request. The sanitised
    build cannot start in so small a data segment: the release build only."""
    sound_faults.no_thread_for_sound(os.path.join(native_build, "vintalume"), artifacts,
                                     "no-thread")
