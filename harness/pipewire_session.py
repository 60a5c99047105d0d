"""A PipeWire sound server of the test's own, as a desktop runs it: the session's message bus,
pipewire, its session manager (wireplumber, which links streams to the default sink) and
pipewire-pulse, which serves PulseAudio's clients; with a null sink as the default sink. All
of it in a private runtime folder: nothing of the user's own is used or seen."""
import os
import shutil
import subprocess
import tempfile
import time

from .pulse_session import ServerOfPulseClients
from .xsession import SessionError, end

SINK = "vl_capture"


class PipeWireServer(ServerOfPulseClients):
    def __init__(self, work_dir):
        for binary in ("dbus-daemon", "pipewire", "wireplumber", "pipewire-pulse", "pactl"):
            if shutil.which(binary) is None:
                raise SessionError("no %s on PATH" % binary)
        self.work_dir = os.path.abspath(work_dir)
        self.home = os.path.join(self.work_dir, "pipewire-home")
        os.makedirs(self.home, exist_ok=True)
        # New to this server, as PulseServer's (pulse_session.py): no program left running by
        # an earlier run finds its way into this one's.
        self.runtime = tempfile.mkdtemp(prefix="vl-pipewire-")
        self.socket = os.path.join(self.runtime, "pulse", "native")
        self.log = open(os.path.join(self.work_dir, "pipewire.log"), "ab")
        self.env = {k: v for k, v in os.environ.items()
                    if not k.startswith(("PULSE_", "PIPEWIRE_", "DBUS_", "XDG_", "DISPLAY",
                                         "WAYLAND_"))}
        self.env.update(HOME=self.home, XDG_RUNTIME_DIR=self.runtime,
                        XDG_CONFIG_HOME=os.path.join(self.home, "config"),
                        XDG_STATE_HOME=os.path.join(self.home, "state"))
        self.procs = []
        try:
            bus = self._spawn(["dbus-daemon", "--session", "--nofork", "--nopidfile",
                               "--print-address=1", "--address=unix:path=%s"
                               % os.path.join(self.runtime, "bus")], stdout=subprocess.PIPE)
            address = bus.stdout.readline().decode().strip()
            if not address:
                raise SessionError("the session's message bus did not start")
            self.env["DBUS_SESSION_BUS_ADDRESS"] = address
            self._spawn(["pipewire"])
            self._wait(lambda: os.path.exists(os.path.join(self.runtime, "pipewire-0")),
                       "pipewire")
            self._spawn(["wireplumber"])
            self._spawn(["pipewire-pulse"])
            self._wait(lambda: self.pactl("info").returncode == 0, "pipewire-pulse")
            r = self.pactl("load-module", "module-null-sink", "sink_name=" + SINK)
            if r.returncode != 0:
                raise SessionError("no null sink: %s" % r.stderr.decode(errors="replace"))
            self.pactl("set-default-sink", SINK)
            self.pids = [p.pid for p in self.procs[1:]]  # the sound server's own processes
        except BaseException:
            self.close()
            raise

    def _spawn(self, argv, stdout=None):
        p = subprocess.Popen(argv, env=self.env, stdout=stdout or self.log, stderr=self.log,
                             stdin=subprocess.DEVNULL, start_new_session=True)
        self.procs.append(p)
        return p

    def _wait(self, ready, what):
        deadline = time.monotonic() + 15
        while time.monotonic() < deadline:
            if ready():
                return
            if any(p.poll() is not None for p in self.procs):
                break
            time.sleep(0.1)
        raise SessionError("%s did not start (see %s)" % (what, self.log.name))

    def client_env(self):
        """What a client of this server needs: PulseAudio's clients find it by its address,
        PipeWire's own by the runtime folder."""
        return {"PULSE_SERVER": "unix:" + self.socket, "PIPEWIRE_RUNTIME_DIR": self.runtime}

    def close(self):
        for p in reversed(self.procs):
            end(p)
        self.procs = []
        self.log.close()
        shutil.rmtree(self.home, ignore_errors=True)
        shutil.rmtree(self.runtime, ignore_errors=True)
