"""Starting a private X server and ending the processes of a session."""
import os
import signal
import subprocess


class SessionError(Exception):
    pass


def start_xvfb(log, screen="1280x1024x24", extra=()):
    """Starts Xvfb on a free display (a 24-bit screen unless told, with extra arguments);
    returns (process, ':N')."""
    rfd, wfd = os.pipe()
    proc = subprocess.Popen(
        ["Xvfb", "-displayfd", str(wfd), "-screen", "0", screen, "-nolisten", "tcp"] + list(extra),
        pass_fds=(wfd,), stdout=log, stderr=log, start_new_session=True)
    os.close(wfd)
    number = b""
    with os.fdopen(rfd, "rb") as r:
        while not number.endswith(b"\n"):
            chunk = r.read(1)
            if not chunk:
                break
            number += chunk
    if not number.strip().isdigit():
        proc.kill()
        raise SessionError("Xvfb did not report its display")
    return proc, ":" + number.strip().decode()


def end(proc, timeout=10):
    """Ends a process of the session: asked first, then killed with its process group."""
    if proc is None or proc.poll() is not None:
        return
    proc.terminate()
    try:
        proc.wait(timeout=timeout)
    except subprocess.TimeoutExpired:
        os.killpg(proc.pid, signal.SIGKILL)
        proc.wait()
