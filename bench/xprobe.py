"""X-side measurements of a program under a bare Xvfb (no window manager).

window mapped: the X MapNotify of the program's first top-level window, seen on the root window
  (SubstructureNotify), timed from just before the program is started;
article painted: the first DAMAGE event on that window after which a read-back of the article
  pane (XGetImage) shows text, i.e. enough dark pixels but not a pane dark all over (a window
  mapped before it is first drawn); the resolution is one read-back per
  damage event (a few milliseconds), with a read-back every 50 ms as a safety net.
"""
import os
import select
import subprocess
import time

from Xlib import X, display
from Xlib.ext import damage, xtest  # noqa: F401  (registers the extensions)
from Xlib.protocol import event

DARK = bytes(1 if v < 110 else 0 for v in range(256))


class Probe:
    def __init__(self, display_name):
        self.d = display.Display(display_name)
        self.d.damage_query_version()
        self.root = self.d.screen().root
        self.root.change_attributes(event_mask=X.SubstructureNotifyMask)
        self.d.sync()

    def drain(self):
        while self.d.pending_events():
            self.d.next_event()

    def events(self, deadline):
        """Yields X events until the deadline; None every 50 ms without one."""
        while time.monotonic() < deadline:
            if not self.d.pending_events():
                ready, _, _ = select.select([self.d.fileno()], [], [], 0.05)
                if not ready:
                    yield None
                    continue
            yield self.d.next_event()

    def start(self, argv, env, cwd):
        self.drain()
        t0 = time.monotonic()
        proc = subprocess.Popen(argv, env=env, cwd=cwd, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                stderr=subprocess.DEVNULL, start_new_session=True)
        return proc, t0

    def wait_mapped(self, timeout=60):
        for ev in self.events(time.monotonic() + timeout):
            if ev is not None and ev.type == X.MapNotify and not ev.override:
                geometry = ev.window.get_geometry()
                if geometry.width * geometry.height >= 200 * 200:
                    return time.monotonic(), ev.window
        raise TimeoutError("no window mapped")

    def close(self, window):
        """Asks the window to close as a window manager would (WM_DELETE_WINDOW); returns when."""
        protocols = self.d.intern_atom("WM_PROTOCOLS")
        delete = self.d.intern_atom("WM_DELETE_WINDOW")
        message = event.ClientMessage(window=window, client_type=protocols,
                                      data=(32, [delete, X.CurrentTime, 0, 0, 0]))
        sent = time.monotonic()
        window.send_event(message)
        self.d.flush()
        return sent

    def dark_pixels(self, window, box):
        x, y, w, h = box
        try:
            image = window.get_image(x, y, w, h, X.ZPixmap, 0xFFFFFFFF)
        except Exception:  # the window went away or is being resized
            return 0, b""
        green = image.data[1::4]
        return green.translate(DARK).count(1), image.data

    def wait_painted(self, window, box_of, timeout=60, differs_from=None, min_dark=40):
        """Time at which the pane first shows text (and, when given, differs from an image)."""
        dmg = window.damage_create(damage.DamageReportNonEmpty)
        self.d.sync()
        try:
            for ev in self.events(time.monotonic() + timeout):
                if ev is not None and ev.type != self.d.extension_event.DamageNotify:
                    continue
                if ev is not None:
                    self.d.damage_subtract(dmg)
                now = time.monotonic()
                box = box_of(window)
                dark, data = self.dark_pixels(window, box)
                # A window mapped before it is drawn reads back dark all over: that is no text.
                if min_dark <= dark <= box[2] * box[3] // 2 and (differs_from is None or data != differs_from):
                    return now
        finally:
            self.d.damage_destroy(dmg)
            self.d.sync()
        raise TimeoutError("no text painted")

    def click(self, window, x, y):
        """A left click at a point of the window (no window manager: its position is its own)."""
        g = window.get_geometry()
        xtest.fake_input(self.d, X.MotionNotify, x=g.x + x, y=g.y + y)
        xtest.fake_input(self.d, X.ButtonPress, 1)
        xtest.fake_input(self.d, X.ButtonRelease, 1)
        self.d.sync()
        time.sleep(0.3)

    def type_key(self, window, keycode):
        """Presses and releases one key with the window focused; returns the time of the press."""
        window.set_input_focus(X.RevertToParent, X.CurrentTime)
        self.d.sync()
        time.sleep(0.2)
        self.drain()
        t0 = time.monotonic()
        xtest.fake_input(self.d, X.KeyPress, keycode)
        xtest.fake_input(self.d, X.KeyRelease, keycode)
        self.d.sync()
        return t0

    def wait_typed_letter(self, window, box_of, keycode, timeout=60, min_dark=20, max_dark=600):
        """Types one key into the window as soon as it can take the focus, then returns the time at
        which the box first shows a letter: some dark pixels, more than a caret's and far fewer
        than a window not yet painted."""
        window.set_input_focus(X.RevertToParent, X.CurrentTime)
        xtest.fake_input(self.d, X.KeyPress, keycode)
        xtest.fake_input(self.d, X.KeyRelease, keycode)
        dmg = window.damage_create(damage.DamageReportNonEmpty)
        self.d.sync()
        try:
            for ev in self.events(time.monotonic() + timeout):
                if ev is not None and ev.type != self.d.extension_event.DamageNotify:
                    continue
                if ev is not None:
                    self.d.damage_subtract(dmg)
                now = time.monotonic()
                dark, _ = self.dark_pixels(window, box_of(window))
                if min_dark <= dark <= max_dark:
                    return now
        finally:
            self.d.damage_destroy(dmg)
            self.d.sync()
        raise TimeoutError("the typed letter never showed")


def process_tree(pid):
    children = {}
    for entry in os.listdir("/proc"):
        if entry.isdigit():
            try:
                with open(f"/proc/{entry}/stat") as f:
                    ppid = int(f.read().rsplit(")", 1)[1].split()[1])
                children.setdefault(ppid, []).append(int(entry))
            except (OSError, IndexError, ValueError):
                pass
    tree, todo = [], [pid]
    while todo:
        p = todo.pop()
        tree.append(p)
        todo.extend(children.get(p, []))
    return tree


def memory_of_tree(pid):
    """(distinct physical pages in MiB, summed PSS in MiB) of the process and its descendants."""
    frames = set()
    pss_kib = 0
    for p in process_tree(pid):
        try:
            with open(f"/proc/{p}/smaps_rollup") as f:
                for line in f:
                    if line.startswith("Pss:"):
                        pss_kib += int(line.split()[1])
            ranges = []
            with open(f"/proc/{p}/smaps") as f:
                current = None
                for line in f:
                    first = line.split(maxsplit=1)[0]
                    if "-" in first and not first.endswith(":"):
                        lo, hi = (int(v, 16) for v in first.split("-"))
                        current = (lo, hi)
                    elif first == "Rss:" and int(line.split()[1]) > 0:
                        ranges.append(current)
            with open(f"/proc/{p}/pagemap", "rb") as pagemap:
                for lo, hi in ranges:
                    pagemap.seek(lo // 4096 * 8)
                    raw = pagemap.read((hi - lo) // 4096 * 8)
                    entries = memoryview(raw).cast("Q")
                    for e in entries:
                        if e >> 63:
                            frames.add(e & ((1 << 55) - 1))
        except (OSError, ValueError):
            continue
    return len(frames) * 4096 / 2**20, pss_kib / 1024


def stop(proc):
    for p in process_tree(proc.pid):
        try:
            os.kill(p, 15)
        except ProcessLookupError:
            pass
    try:
        os.killpg(proc.pid, 15)
        proc.wait(timeout=10)
    except (ProcessLookupError, subprocess.TimeoutExpired):
        try:
            os.killpg(proc.pid, 9)
        except ProcessLookupError:
            pass
        proc.wait()
