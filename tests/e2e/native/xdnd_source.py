"""Another client dropping a list of files on a window by the XDND protocol, whether or not the
window says it takes drops (XdndAware): enter, position, drop, the list handed over when the
target asks for the selection, then wait for its finish."""
import time

from Xlib import X, Xatom, display
from Xlib.protocol import event

ACTIONS = ("XdndEnter", "XdndPosition", "XdndStatus", "XdndDrop", "XdndFinished",
           "XdndSelection", "XdndActionCopy", "text/uri-list", "XdndAware")


class DropSource:
    def __init__(self, display_name):
        self.d = display.Display(display_name)
        self.atoms = {name: self.d.intern_atom(name) for name in ACTIONS}
        root = self.d.screen().root
        self.window = root.create_window(0, 0, 1, 1, 0, X.CopyFromParent)

    def takes_drops(self, wid):
        """Whether the window says it takes drops (has XdndAware)."""
        target = self.d.create_resource_object("window", wid)
        return target.get_full_property(self.atoms["XdndAware"], X.AnyPropertyType) is not None

    def _send(self, target, name, data):
        ev = event.ClientMessage(window=target, client_type=self.atoms[name],
                                 data=(32, [self.window.id] + list(data)))
        target.send_event(ev)
        self.d.flush()

    def drop(self, wid, payload, timeout=5.0):
        """Drops `payload` (bytes, a text/uri-list) on the window; whether the target asked for
        it within the time."""
        a = self.atoms
        target = self.d.create_resource_object("window", wid)
        self.window.set_selection_owner(a["XdndSelection"], X.CurrentTime)
        self._send(target, "XdndEnter", [5 << 24, a["text/uri-list"], 0, 0])
        geometry = target.get_geometry()
        root_xy = target.translate_coords(self.d.screen().root, 0, 0)
        x, y = -root_xy.x + geometry.width // 2, -root_xy.y + geometry.height // 2
        self._send(target, "XdndPosition", [0, (x << 16) | y, X.CurrentTime, a["XdndActionCopy"]])
        self._send(target, "XdndDrop", [0, X.CurrentTime, 0, 0])
        asked = False
        end = time.monotonic() + timeout
        while time.monotonic() < end:
            if not self.d.pending_events():
                time.sleep(0.005)
                continue
            ev = self.d.next_event()
            if ev.type == X.SelectionRequest:
                ev.requestor.change_property(ev.property, ev.target, 8, payload)
                reply = event.SelectionNotify(time=ev.time, requestor=ev.requestor,
                                              selection=ev.selection, target=ev.target,
                                              property=ev.property)
                ev.requestor.send_event(reply)
                self.d.flush()
                asked = True
            elif ev.type == X.ClientMessage and ev.client_type == a["XdndFinished"]:
                return asked
        return asked

    def close(self):
        self.d.close()


def uri_list(total_bytes):
    """A text/uri-list of about total_bytes: file URIs, one a line."""
    lines = []
    size = 0
    n = 0
    while size < total_bytes:
        line = "file:///tmp/dropped-%06d-%s\r\n" % (n, "x" * 80)
        lines.append(line)
        size += len(line)
        n += 1
    return "".join(lines).encode()
