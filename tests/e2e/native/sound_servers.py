"""The native program's stream as the desktop's sound servers see it, on a PulseAudio server and
on a PipeWire one (pipewire-pulse, a desktop's default): named with the program's name and icon
from its desktop entry, as the sound mixer shows it, and ended with the program. Each run has its own Xvfb and sound server.
Used by test_sound_faults.py."""
import configparser
import os
import re

from harness.cases import expect
from harness.native_session import NativeSession
from harness.pipewire_session import PipeWireServer
from harness.pulse_session import PulseServer
from harness.waiting import poll, running
from tests.e2e.native.sound_faults import close_asked, first_picture

DESKTOP_ENTRY = os.path.join("packaging", "org.vintalume.Vintalume.desktop")
SERVERS = [("PulseAudio", PulseServer), ("PipeWire", PipeWireServer)]


def desktop_entry():
    entry = configparser.ConfigParser(interpolation=None)
    entry.optionxform = str
    entry.read(DESKTOP_ENTRY)
    return entry["Desktop Entry"]


def stream_properties(server):
    """The properties of the one stream playing into the server, or None."""
    r = server.pactl("list", "sink-inputs")
    blocks = [b for b in r.stdout.decode().split("Sink Input #")[1:]]
    if len(blocks) != 1:
        return None
    return dict(re.findall(r'^\s+([\w.-]+) = "(.*)"$', blocks[0], re.M))


def named_in_the_mixer(binary, work_dir, server_name, make_server, extra_env=None):
    """The program on its own sound server: its stream carries the desktop entry's name and
    icon, and is gone from the server once the program has ended on a close request. Returns
    the properties the mixer shows."""
    entry = desktop_entry()
    session = NativeSession(os.path.join(work_dir, "mixer-" + server_name))
    server = make_server(session.work_dir)
    try:
        tag = "mixer"
        proc = session.start(binary, (), dict(extra_env or {}, **server.client_env()), name=tag)
        with running(proc):
            wid = first_picture(proc, session.env, session, tag)
            props = poll(lambda: stream_properties(server), 10)
            expect(props, "no stream, or more than one, on the %s server" % server_name)
            shown = {k: props.get(k) for k in ("application.name", "application.icon_name",
                                               "media.name")}
            expect(shown["application.name"] == entry["Name"],
                   "the stream's application is %r, not the desktop entry's %r"
                   % (shown["application.name"], entry["Name"]))
            expect(shown["application.icon_name"] == entry["Icon"],
                   "the stream's icon is %r, not the desktop entry's %r"
                   % (shown["application.icon_name"], entry["Icon"]))
            close_asked(proc, wid, session, tag)
            # The server has seen the stream end with the program.
            expect(poll(lambda: server.playing_clients() == 0, 2),
                   "the %s server still has the stream 2 s after the exit" % server_name)
            return shown
    finally:
        server.close()
        session.close()
