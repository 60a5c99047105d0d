"""Sound for the end-to-end cases, kept off the user's own sound server; and a PulseAudio
server of the test's own: its own socket, a null sink of the clip's format as its
only sink (so what a client plays reaches its monitor sample for sample), and a recorder of that
monitor. It stands for a desktop's sound server; nothing of the user's own is used or seen."""
import glob
import os
import re
import shutil
import signal
import subprocess
import tempfile
import time

from .xsession import SessionError, end

SINK = "vl_capture"


def _modules_dir(binary):
    """The server's modules, next to the server itself (a copy unpacked elsewhere works too)."""
    prefix = os.path.dirname(os.path.dirname(os.path.realpath(binary)))
    found = sorted(glob.glob(os.path.join(prefix, "lib", "pulse-*", "modules")))
    return found[-1] if found else None


def quiet_sound_env(private_dir, alsa_card=False):
    """Keeps a program's sound off the user's own sound server: PulseAudio's clients look for
    no server but one that is not there (a case that wants one names its own) and start none.
    ALSA's default device, which a desktop points at its sound server through PulseAudio's or
    PipeWire's plugin, then finds none either; with `alsa_card` it is a card that is not there
    at all, as on a machine without sound."""
    conf = os.path.join(private_dir, "pulse-client.conf")
    with open(conf, "w") as f:
        f.write("autospawn = no\n")
    env = {"PULSE_SERVER": "unix:" + os.path.join(private_dir, "no-sound-server"),
           "PULSE_CLIENTCONFIG": conf}
    if alsa_card:
        asound = os.path.join(private_dir, "asound.conf")
        with open(asound, "w") as f:
            f.write("pcm.!default { type hw card 31 }\n")
        env["ALSA_CONFIG_PATH"] = asound  # the whole of it: nothing of the machine's
    return env


class ServerOfPulseClients:
    """What the tests ask of a server of PulseAudio's clients (PulseAudio's own, or PipeWire's
    pipewire-pulse) through pactl: `socket` and `env` are the server's."""

    def pactl(self, *args):
        return subprocess.run(["pactl", "--server=unix:" + self.socket] + list(args),
                              env=self.env, capture_output=True, timeout=10)

    def playing_clients(self):
        """How many streams are playing into the server."""
        r = self.pactl("list", "short", "sink-inputs")
        return len([l for l in r.stdout.decode().splitlines() if l.strip()])

    def stream_processes(self):
        """The process id each stream playing into the server comes from (None where its client
        names none), stream by stream."""
        r = self.pactl("list", "sink-inputs")
        ids = [re.search(r'^\s+application\.process\.id = "(\d+)"$', block, re.M)
               for block in r.stdout.decode().split("Sink Input #")[1:]]
        return [int(m.group(1)) if m else None for m in ids]


class PulseServer(ServerOfPulseClients):
    def __init__(self, work_dir, socket=None, rate=22050, channels=1, sample_format="u8"):
        binary = shutil.which("pulseaudio")
        if binary is None:
            raise SessionError("no pulseaudio on PATH")
        work_dir = os.path.abspath(work_dir)
        self.work_dir = work_dir
        self.format = dict(rate=rate, channels=channels, sample_format=sample_format)
        self.home = os.path.join(work_dir, "pulse-home")
        os.makedirs(self.home, exist_ok=True)
        # The socket's folder is new to this server: a program that an earlier run never ended
        # (the run killed from outside) still looks for its server at the address it was
        # given, and would play into a later run's server found at that same address.
        self.runtime = tempfile.mkdtemp(prefix="vl-pulse-")
        self.socket = socket or os.path.join(self.runtime, "native")
        self.log = open(os.path.join(work_dir, "pulse.log"), "ab")
        self.env = {k: v for k, v in os.environ.items()
                    if not k.startswith(("PULSE_", "PIPEWIRE_", "DBUS_", "XDG_", "DISPLAY",
                                         "WAYLAND_"))}
        self.env.update(HOME=self.home, XDG_RUNTIME_DIR=self.runtime,
                        XDG_CONFIG_HOME=os.path.join(self.home, "config"))
        argv = [binary, "-n", "--daemonize=no", "--exit-idle-time=-1", "--disable-shm=yes",
                "--use-pid-file=no", "--system=no", "--log-target=stderr",
                "-L", "module-native-protocol-unix socket=%s auth-anonymous=1" % self.socket,
                "-L", "module-null-sink sink_name=%s format=%s rate=%d channels=%d"
                % (SINK, sample_format, rate, channels)]
        modules = _modules_dir(binary)
        if modules:
            argv.insert(1, "--dl-search-path=" + modules)
        self.proc = subprocess.Popen(argv, env=self.env, stdout=self.log, stderr=self.log,
                                     stdin=subprocess.DEVNULL, start_new_session=True)
        self.recorders = []
        deadline = time.monotonic() + 15
        while time.monotonic() < deadline:
            if self.proc.poll() is not None:
                break
            if os.path.exists(self.socket) and self.pactl("info").returncode == 0:
                return
            time.sleep(0.1)
        self.close()
        raise SessionError("pulseaudio did not start (see %s)" % self.log.name)

    def client_env(self):
        """What a client of this server needs: its address, and nothing to start another."""
        return {"PULSE_SERVER": "unix:" + self.socket}

    def record(self, path):
        """Starts recording the sink's monitor into `path` (raw, in the sink's format)."""
        out = open(path, "wb")
        f = self.format
        p = subprocess.Popen(["parec", "--server=unix:" + self.socket, "-d", SINK + ".monitor",
                              "--raw", "--format=" + f["sample_format"], "--rate=%d" % f["rate"],
                              "--channels=%d" % f["channels"], "--latency-msec=50"],
                             env=self.env, stdout=out, stderr=self.log, start_new_session=True)
        out.close()
        self.recorders.append(p)
        return p

    def pause(self):
        os.kill(self.proc.pid, signal.SIGSTOP)

    def resume(self):
        os.kill(self.proc.pid, signal.SIGCONT)

    def kill(self):
        """Ends the server at once, as a crash would; its socket is left behind."""
        for r in self.recorders:
            end(r)
        self.recorders = []
        if self.proc.poll() is None:
            os.kill(self.proc.pid, signal.SIGCONT)
            self.proc.kill()
            self.proc.wait()

    def close(self):
        self.kill()
        self.log.close()
        shutil.rmtree(self.home, ignore_errors=True)
        shutil.rmtree(self.runtime, ignore_errors=True)
