"""Waiting for something to hold, and for a program to end; a program run for a block."""
import contextlib
import os
import signal
import subprocess
import time


def poll(predicate, timeout, interval=0.05):
    """Calls predicate until it returns something true or timeout seconds pass; returns that."""
    end = time.monotonic() + timeout
    while True:
        value = predicate()
        if value or time.monotonic() > end:
            return value
        time.sleep(interval)


def wait_exit(proc, timeout):
    """The exit code of a program, or None if it was still running after timeout seconds (it is
    then killed, with its process group)."""
    try:
        return proc.wait(timeout=timeout)
    except subprocess.TimeoutExpired:
        os.killpg(proc.pid, signal.SIGKILL)
        proc.wait()
        return None


def stop(proc):
    """Ends a program a failed case left running."""
    if proc.poll() is None:
        wait_exit(proc, 0)


@contextlib.contextmanager
def running(proc):
    """The started program `proc` for the length of a with block: however the block is left,
    a program still running is ended, with its process group."""
    try:
        yield proc
    finally:
        stop(proc)
