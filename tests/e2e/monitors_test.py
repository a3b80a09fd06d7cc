"""Fullscreen under a window manager, and cover windows on two monitors: an
Xorg server with the dummy video driver whose outputs xrandr turns into two
monitors side by side."""

import ctypes
import ctypes.util
import os
import shutil
import subprocess
import sys
import tempfile
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import window_test as wt  # noqa: E402

XORG_CONF = """\
Section "ServerFlags"
    Option "AutoAddDevices" "false"
    Option "AutoEnableDevices" "false"
    Option "DontVTSwitch" "true"
EndSection
Section "Device"
    Identifier "dummy"
    Driver "dummy"
    VideoRam 256000
EndSection
Section "Monitor"
    Identifier "monitor"
    HorizSync 5.0-1000.0
    VertRefresh 5.0-200.0
EndSection
Section "Screen"
    Identifier "screen"
    Device "dummy"
    Monitor "monitor"
    DefaultDepth 24
    SubSection "Display"
        Depth 24
        Virtual 2560 1024
    EndSubSection
EndSection
"""

# The primary monitor on the left, a smaller one to its right; the strip
# below the right one belongs to no monitor.
PRIMARY = (0, 0, 1280, 960)
OTHER = (1280, 0, 1024, 768)
SCREEN_WIDTH = 2304
BACKDROP = (255, 0, 255)


class CursorImage(ctypes.Structure):
    _fields_ = [("x", ctypes.c_short), ("y", ctypes.c_short),
                ("width", ctypes.c_ushort), ("height", ctypes.c_ushort),
                ("xhot", ctypes.c_ushort), ("yhot", ctypes.c_ushort),
                ("cursor_serial", ctypes.c_ulong), ("pixels", ctypes.POINTER(ctypes.c_ulong)),
                ("atom", ctypes.c_ulong), ("name", ctypes.c_char_p)]


class ClientMessage(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                ("display", ctypes.c_void_p), ("window", ctypes.c_ulong),
                ("message_type", ctypes.c_ulong), ("format", ctypes.c_int),
                ("data", ctypes.c_long * 5)]


class XEvent(ctypes.Union):
    _fields_ = [("message", ClientMessage), ("pad", ctypes.c_long * 24)]


class Xlib:
    """The few Xlib calls the tests need that no command-line tool offers."""

    def __init__(self):
        x11, xfixes = ctypes.util.find_library("X11"), ctypes.util.find_library("Xfixes")
        if not x11 or not xfixes:
            raise OSError("libX11 or libXfixes not found")
        self.x = ctypes.CDLL(x11)
        self.xfixes = ctypes.CDLL(xfixes)
        self.x.XOpenDisplay.restype = ctypes.c_void_p
        self.x.XOpenDisplay.argtypes = [ctypes.c_char_p]
        self.x.XCloseDisplay.argtypes = [ctypes.c_void_p]
        self.x.XInternAtom.restype = ctypes.c_ulong
        self.x.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
        self.x.XDefaultRootWindow.restype = ctypes.c_ulong
        self.x.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
        self.x.XGetWindowProperty.argtypes = [
            ctypes.c_void_p, ctypes.c_ulong, ctypes.c_ulong, ctypes.c_long, ctypes.c_long, ctypes.c_int,
            ctypes.c_ulong, ctypes.POINTER(ctypes.c_ulong), ctypes.POINTER(ctypes.c_int),
            ctypes.POINTER(ctypes.c_ulong), ctypes.POINTER(ctypes.c_ulong), ctypes.POINTER(ctypes.c_void_p)]
        self.x.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_long,
                                      ctypes.POINTER(XEvent)]
        self.x.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
        self.x.XFree.argtypes = [ctypes.c_void_p]
        self.xfixes.XFixesGetCursorImage.restype = ctypes.POINTER(CursorImage)
        self.xfixes.XFixesGetCursorImage.argtypes = [ctypes.c_void_p]

    def _open(self, display):
        d = self.x.XOpenDisplay(display.name.encode())
        if not d:
            raise AssertionError("cannot connect to " + display.name)
        return d

    def cursor_visible(self, display):
        """Whether the cursor shown now has any pixel that is not transparent."""
        d = self._open(display)
        try:
            image = self.xfixes.XFixesGetCursorImage(d)
            if not image:
                return None
            c = image.contents
            visible = any(c.pixels[i] >> 24 for i in range(c.width * c.height))
            self.x.XFree(image)
            return visible
        finally:
            self.x.XCloseDisplay(d)

    def window_manager_running(self, display):
        d = self._open(display)
        try:
            atom = self.x.XInternAtom(d, b"_NET_SUPPORTING_WM_CHECK", 0)
            kind, fmt = ctypes.c_ulong(), ctypes.c_int()
            n, after, data = ctypes.c_ulong(), ctypes.c_ulong(), ctypes.c_void_p()
            self.x.XGetWindowProperty(d, self.x.XDefaultRootWindow(d), atom, 0, 1, 0, 0, ctypes.byref(kind),
                                      ctypes.byref(fmt), ctypes.byref(n), ctypes.byref(after),
                                      ctypes.byref(data))
            if data:
                self.x.XFree(data)
            return n.value > 0
        finally:
            self.x.XCloseDisplay(d)

    def ask_to_close(self, display, window):
        """What a window manager sends when the user closes a window."""
        d = self._open(display)
        try:
            event = XEvent()
            m = event.message
            m.type = 33  # ClientMessage
            m.window = window
            m.message_type = self.x.XInternAtom(d, b"WM_PROTOCOLS", 0)
            m.format = 32
            m.data[0] = self.x.XInternAtom(d, b"WM_DELETE_WINDOW", 0)
            m.data[1] = 0  # CurrentTime
            self.x.XSendEvent(d, window, 0, 0, ctypes.byref(event))
            self.x.XSync(d, 0)
        finally:
            self.x.XCloseDisplay(d)


def load_xlib():
    try:
        return Xlib()
    except OSError:
        return None


XLIB = load_xlib()


class XorgDisplay(wt.Display):
    """An Xorg server with the dummy video driver, started in a folder of its own."""

    def __init__(self):
        self.width, self.height = SCREEN_WIDTH, PRIMARY[3]
        self.dir = tempfile.mkdtemp(prefix="tidewick-xorg-")
        try:
            conf = os.path.join(self.dir, "xorg.conf")
            with open(conf, "w") as f:
                f.write(XORG_CONF)
            confd = os.path.join(self.dir, "xorg.conf.d")  # none of the system's snippets
            os.mkdir(confd)
            self.log = os.path.join(self.dir, "Xorg.log")
            r, w = os.pipe()
            self.proc = subprocess.Popen(
                ["Xorg", "-config", conf, "-configdir", confd, "-logfile", self.log, "-noreset",
                 "-nolisten", "tcp", "-novtswitch", "-sharevts", "-displayfd", str(w)],
                pass_fds=(w,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                stdin=subprocess.DEVNULL, preexec_fn=wt.die_with_parent)
            os.close(w)
            try:
                self.name = wt.read_display_number(self.proc, r)
            except RuntimeError as e:
                raise RuntimeError("%s; log:\n%s" % (e, self.log_tail()))
        except BaseException:
            shutil.rmtree(self.dir, ignore_errors=True)
            raise

    def log_tail(self):
        try:
            with open(self.log, errors="replace") as f:
                return "".join(f.readlines()[-20:])
        except OSError:
            return "(no log)"

    def close(self):
        wt.stop_process(self.proc)
        shutil.rmtree(self.dir, ignore_errors=True)

    def xrandr(self, *args):
        r = subprocess.run(["xrandr", *args], env=self.env(), capture_output=True, text=True)
        if r.returncode != 0:
            raise AssertionError("xrandr %s: %s" % (" ".join(args), r.stderr))
        return r.stdout

    def two_monitors(self):
        self.xrandr("--addmode", "DUMMY1", "%dx%d" % OTHER[2:])
        self.xrandr("--output", "DUMMY0", "--mode", "%dx%d" % PRIMARY[2:], "--pos", "0x0", "--primary",
                    "--output", "DUMMY1", "--mode", "%dx%d" % OTHER[2:], "--pos", "%dx%d" % OTHER[:2])
        ok = wt.wait_until(lambda: "Monitors: 2" in self.xrandr("--listmonitors"), 10.0, 0.1)
        if not ok:
            raise AssertionError("xrandr did not make two monitors:\n" + self.xrandr("--listmonitors"))


def start_window_manager(display):
    """An openbox on the display, running once it has claimed the screen."""
    wm = subprocess.Popen(["openbox", "--sm-disable"], env=display.env(), stdin=subprocess.DEVNULL,
                          stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, preexec_fn=wt.die_with_parent)
    ok = wt.wait_until(lambda: wm.poll() is not None or XLIB.window_manager_running(display), 20.0, 0.05)
    if not ok or wm.poll() is not None:
        wt.stop_process(wm)
        raise AssertionError("the window manager did not start")
    return wm


def solid(screen, screen_width, box, colour):
    """Whether the colour fills the box at its corners, edges and middle."""
    x, y, w, h = box
    points = [(x + dx * (w - 1) // 4, y + dy * (h - 1) // 4) for dx in range(5) for dy in range(5)]
    return all(wt.pixel(screen, screen_width, px, py) == colour for px, py in points)


def skip_unless(*tools):
    missing = wt.missing_tools(*tools)
    if missing:
        raise unittest.SkipTest("missing " + ", ".join(missing))
    if XLIB is None:
        raise unittest.SkipTest("missing libX11 or libXfixes")


class FullscreenUnderAWindowManager(unittest.TestCase):
    # The picture fits at 1280 x 960, the size --snapshot paints at, with
    # 160 px bars left and right.
    SCREEN = (1600, 960)

    def setUp(self):
        skip_unless("Xvfb", "openbox", "xdotool", "import")
        self.display = wt.Display(*self.SCREEN)
        self.addCleanup(self.display.close)
        wm = start_window_manager(self.display)
        self.addCleanup(wt.stop_process, wm)
        self.display.xdotool("mousemove", "800", "480")
        self.assertIs(XLIB.cursor_visible(self.display), True, "no cursor before the run")

    def start(self, *args):
        run = wt.Run(self.display, list(args))
        self.addCleanup(run.close)
        return run

    def test_fullscreen_covers_the_screen_and_hides_the_cursor(self):
        frame = wt.headless_frame("--time", "1200", "--weather", "calm")
        run = self.start("--fullscreen", "--time", "1200", "--weather", "calm", "--mute")
        wid = self.display.wait_window()
        # The window manager may take a moment to make it fullscreen.
        whole = (0, 0) + self.SCREEN
        wt.wait_until(lambda: self.display.geometry(wid) == whole)
        self.assertEqual(self.display.geometry(wid), whole)
        bad = []

        def shown():
            screen = self.display.screenshot()
            bad[:] = wt.picture_mismatches(screen, self.SCREEN[0], frame, (160, 0, 1280, 960))
            for bar in [(0, 0, 160, 960), (1440, 0, 160, 960)]:
                if not solid(screen, self.SCREEN[0], bar, (0, 0, 0)):
                    bad.append("no black bar at %s" % (bar,))
            return not bad
        self.assertTrue(wt.wait_until(shown, 15.0, 0.2), "; ".join(bad))
        self.assertTrue(wt.wait_until(lambda: XLIB.cursor_visible(self.display) is False, 10.0),
                        "the cursor shows over a fullscreen window")
        self.display.xdotool("key", "--window", wid, "Escape")
        status, _, err = run.wait()
        self.assertEqual(status, 0, err)

    def test_windowed_keeps_the_cursor(self):
        run = self.start("--time", "1200", "--mute")
        wid = self.display.wait_window()
        box = wt.wait_until(lambda: self.display.geometry(wid))
        x, y, w, h = box
        self.assertEqual((w, h), (640, 480))
        self.display.xdotool("mousemove", str(x + w // 2), str(y + h // 2))
        # Give the program every chance to hide it wrongly before looking.
        wt.wait_until(lambda: XLIB.cursor_visible(self.display) is False, 2.0)
        self.assertIs(XLIB.cursor_visible(self.display), True, "the cursor is hidden over a window")
        self.display.xdotool("key", "--window", wid, "Escape")
        status, _, err = run.wait()
        self.assertEqual(status, 0, err)


class CoverWindowsOnTwoMonitors(unittest.TestCase):
    def setUp(self):
        skip_unless("Xorg", "xrandr", "xsetroot", "openbox", "xdotool", "import")
        if os.geteuid() != 0:
            raise unittest.SkipTest("Xorg with the dummy driver is started as root")
        if not os.path.exists("/usr/lib/xorg/modules/drivers/dummy_drv.so"):
            raise unittest.SkipTest("missing the dummy video driver (xserver-xorg-video-dummy)")
        self.display = XorgDisplay()
        self.addCleanup(self.display.close)
        self.display.two_monitors()
        # A backdrop that is not black, so that black can only be a cover window.
        subprocess.run(["xsetroot", "-solid", "#ff00ff"], env=self.display.env(), check=True)
        self.frame = wt.headless_frame("--time", "1200", "--weather", "calm")

    def windows_in_place(self):
        """(main, cover) window ids once both cover their monitors."""
        def placed():
            ids = self.display.windows()
            by_box = {self.display.geometry(w): w for w in ids}
            if len(ids) == 2 and PRIMARY in by_box and OTHER in by_box:
                return by_box[PRIMARY], by_box[OTHER]
            return None
        found = wt.wait_until(placed, 20.0, 0.1)
        self.assertTrue(found, "windows: %s" % [self.display.geometry(w) for w in self.display.windows()])
        return found

    def picture_and_black(self):
        bad = []

        def shown():
            screen = self.display.screenshot()
            bad[:] = wt.picture_mismatches(screen, SCREEN_WIDTH, self.frame, PRIMARY)
            if not solid(screen, SCREEN_WIDTH, OTHER, (0, 0, 0)):
                bad.append("the other monitor is not black")
            return not bad
        self.assertTrue(wt.wait_until(shown, 15.0, 0.2), "; ".join(bad))
        # The picture stays whole while the cover windows are shown and
        # focus moves: a part left unpainted would differ from it later.
        reference = self.display.screenshot()
        time.sleep(1.0)
        share = wt.dense_mismatch_share(self.display.screenshot(), reference, SCREEN_WIDTH, PRIMARY)
        self.assertLess(share, 0.06, "%.0f %% of the picture changed in a second" % (100 * share))

    def cover_run(self, options, end, managed=False):
        """Runs with these options on the two monitors, checks the windows,
        ends the run with end(main, cover) and checks it ended normally."""
        self.display.xdotool("mousemove", "640", "480")
        self.assertTrue(solid(self.display.screenshot(), SCREEN_WIDTH, OTHER, BACKDROP), "backdrop before the run")
        wm = start_window_manager(self.display) if managed else None
        run = wt.Run(self.display, options, binary=wt.SAVER_BIN if options[0] == "/s" else wt.BIN)
        try:
            main, cover = self.windows_in_place()
            if options[0] != "/s":
                self.picture_and_black()
            else:
                wt.wait_until(lambda: solid(self.display.screenshot(), SCREEN_WIDTH, OTHER, (0, 0, 0)))
            self.assertTrue(wt.wait_until(lambda: self.display.xdotool("getwindowfocus").stdout.strip() == main,
                                          10.0), "the main window has not got the focus")
            end(main, cover)
            status, _, err = run.wait()
            self.assertEqual(status, 0, err)
            self.assertTrue(wt.wait_until(lambda: not self.display.windows(), 10.0), "windows left behind")
        finally:
            run.close()
            if wm:
                wt.stop_process(wm)
        # The next run starts on a clean screen.
        wt.wait_until(lambda: not self.display.windows(), 10.0)

    def close(self, window):
        XLIB.ask_to_close(self.display, int(window))

    def test_closing_the_cover_window_ends_the_run(self):
        self.cover_run(COVER, lambda main, cover: self.close(cover))

    def test_closing_the_main_window_ends_the_run(self):
        self.cover_run(COVER, lambda main, cover: self.close(main))

    def test_under_a_window_manager(self):
        self.cover_run(COVER, lambda main, cover: self.close(cover), managed=True)

    def test_saver_ends_on_a_key_at_the_cover_window(self):
        def key_after_grace(main, cover):
            time.sleep(1.3)  # the grace period began before the first frame
            self.display.xdotool("key", "--window", cover, "a")
        self.cover_run(["/s"], key_after_grace)

    def test_saver_measures_a_move_across_the_monitor_border_as_it_is(self):
        # The pointer rests by the border, first seen by the window it is
        # over; each move crosses into the window beside it.
        border = OTHER[0]
        starts = {"on the other monitor": (border + 1, -1), "on the primary monitor": (border - 2, 1)}
        for args in (["/s"], ["--saver", "--fullscreen", "--cover-others", "--mute"]):
            for where, (x, sign) in starts.items():
                with self.subTest(args=args, start=where):
                    self.display.xdotool("mousemove", str(x), "300")
                    run = wt.Run(self.display, args, binary=wt.SAVER_BIN if args[0] == "/s" else wt.BIN)
                    try:
                        self.windows_in_place()
                        time.sleep(1.3)  # the grace period began before the first frame
                        for dx in (2, 3):
                            self.display.xdotool("mousemove", str(x + sign * dx), "300")
                            time.sleep(0.5)
                            self.assertTrue(run.alive(), "a move of %d px ended the saver" % dx)
                        self.display.xdotool("mousemove", str(x + sign * 6), "300")
                        status, _, err = run.wait(10)
                        self.assertEqual(status, 0, err)
                    finally:
                        run.close()
                    wt.wait_until(lambda: not self.display.windows(), 10.0)


COVER = ["--fullscreen", "--cover-others", "--time", "1200", "--weather", "calm", "--mute"]


if __name__ == "__main__":
    unittest.main(verbosity=2)
