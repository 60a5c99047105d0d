"""The native program's sound when the desktop's sound server misbehaves, each case with an
Xvfb and a PulseAudio server of its own (sound_faults.py); and no thread to be had for it."""
import os

from tests.e2e.native import sound_faults


def binary_of(native_build):
    return os.path.join(native_build, "vintalume")


def test_sound_server_stopped_at_start(native_build, res_dir, artifacts):
    """A PulseAudio server of the case's own, stopped (SIGSTOP) as the program starts: the
    window and its first picture come within a few seconds all the same, and the loop plays
    once the server goes on."""
    took = sound_faults.server_stopped_at_start(binary_of(native_build), artifacts, res_dir)
    print("  the first picture %.2f s after the start" % took)


def test_sound_comes_back_after_a_server_restart(native_build, res_dir, artifacts):
    """The PulseAudio server killed while the loop plays and another started in its place:
    the loop plays on the new one within a few seconds, from the clip's first sample, period
    after period, with no burst of what was missed."""
    took = sound_faults.server_restarted(binary_of(native_build), artifacts, res_dir)
    print("  playing on the new server %.2f s after it started" % took)


def test_no_thread_for_sound(native_build, artifacts):
    """No thread to be had for the sound (the data segment limited to 8 MiB, SDL's dummy
    driver): the program runs on, silent, and ends with 0 on a close request."""
    sound_faults.no_thread_for_sound(binary_of(native_build), artifacts)
