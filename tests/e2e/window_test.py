"""The window run for real: the program under Xvfb, input sent with xdotool,
the display read back with ImageMagick's import."""

import os
import re
import shutil
import select
import signal
import struct
import subprocess
import sys
import tempfile
import time
import unittest
import zlib

BIN = os.environ.get("TIDEWICK_BIN", "build/test/tidewick")
SAVER_BIN = os.environ.get("TIDEWICK_SAVER_BIN", "build/test/tidewick-saver")


def read_png(path):
    """Decodes an 8-bit RGB or RGBA PNG into (width, height, rows of (r, g, b))."""
    with open(path, "rb") as f:
        data = f.read()
    assert data[:8] == b"\x89PNG\r\n\x1a\n", "not a PNG"
    pos = 8
    idat = b""
    width = height = 0
    channels = 3
    while pos < len(data):
        (length,) = struct.unpack(">I", data[pos:pos + 4])
        kind = data[pos + 4:pos + 8]
        body = data[pos + 8:pos + 8 + length]
        (crc,) = struct.unpack(">I", data[pos + 8 + length:pos + 12 + length])
        assert zlib.crc32(kind + body) & 0xFFFFFFFF == crc, "bad CRC"
        if kind == b"IHDR":
            width, height, depth, colour = struct.unpack(">IIBB", body[:10])
            assert depth == 8
            channels = {2: 3, 6: 4}[colour]
        elif kind == b"IDAT":
            idat += body
        pos += 12 + length
    raw = zlib.decompress(idat)
    stride = width * channels
    rows = []
    prev = bytearray(stride)
    for y in range(height):
        f = raw[y * (stride + 1)]
        line = bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for i in range(stride):
            a = line[i - channels] if i >= channels else 0
            b = prev[i]
            c = prev[i - channels] if i >= channels else 0
            if f == 1:
                line[i] = (line[i] + a) & 255
            elif f == 2:
                line[i] = (line[i] + b) & 255
            elif f == 3:
                line[i] = (line[i] + (a + b) // 2) & 255
            elif f == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                pred = a if pa <= pb and pa <= pc else (b if pb <= pc else c)
                line[i] = (line[i] + pred) & 255
        rows.append([tuple(line[x * channels:x * channels + 3]) for x in range(width)])
        prev = line
    return width, height, rows


def wait_until(predicate, timeout=20.0, step=0.05):
    """Polls until predicate() gives a true value and returns it; None on timeout."""
    deadline = time.monotonic() + timeout
    while True:
        value = predicate()
        if value or time.monotonic() >= deadline:
            return value or None
        time.sleep(step)


def read_display_number(proc, fd, timeout=30.0):
    """Reads the display number an X server writes to -displayfd."""
    number = b""
    deadline = time.monotonic() + timeout
    try:
        while not number.endswith(b"\n"):
            left = deadline - time.monotonic()
            if left <= 0 or not select.select([fd], [], [], left)[0]:
                raise RuntimeError("the X server gave no display number in %d s" % timeout)
            chunk = os.read(fd, 16)
            if not chunk:
                raise RuntimeError("the X server ended at start (status %s)" % proc.poll())
            number += chunk
    except BaseException:
        stop_process(proc)
        raise
    finally:
        os.close(fd)
    return ":" + number.decode().strip()


def die_with_parent():
    """Run in a child before it starts: a test killed on a timeout must not
    leave its X servers and programs behind."""
    import ctypes
    try:
        ctypes.CDLL(None).prctl(1, signal.SIGTERM)  # PR_SET_PDEATHSIG
    except (OSError, AttributeError):
        pass


def stop_process(proc, timeout=10.0):
    if proc.poll() is None:
        proc.terminate()
        try:
            proc.wait(timeout)
        except subprocess.TimeoutExpired:
            proc.kill()
            proc.wait()


class Display:
    """An Xvfb server of its own for one test."""

    def __init__(self, width=1920, height=1080):
        self.width, self.height = width, height
        r, w = os.pipe()
        self.proc = subprocess.Popen(
            ["Xvfb", "-displayfd", str(w), "-screen", "0", "%dx%dx24" % (width, height),
             "-nolisten", "tcp", "-noreset"],
            pass_fds=(w,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, preexec_fn=die_with_parent)
        os.close(w)
        self.name = read_display_number(self.proc, r)

    def env(self):
        env = dict(os.environ)
        env["DISPLAY"] = self.name
        return env

    def close(self):
        stop_process(self.proc)

    def xdotool(self, *args):
        return subprocess.run(["xdotool", *args], env=self.env(), capture_output=True, text=True)

    def screenshot(self):
        """The whole screen as RGB bytes, self.width x self.height."""
        return subprocess.run(["import", "-window", "root", "-depth", "8", "rgb:-"],
                              env=self.env(), capture_output=True, check=True).stdout

    def windows(self):
        return self.xdotool("search", "--name", "^Tidewick$").stdout.split()

    def wait_window(self, timeout=20.0, count=1):
        ids = wait_until(lambda: len(self.windows()) >= count and self.windows(), timeout, 0.02)
        if not ids:
            raise AssertionError("no Tidewick window appeared")
        return ids[0]

    def geometry(self, wid):
        out = self.xdotool("getwindowgeometry", "--shell", wid).stdout
        values = dict(line.split("=", 1) for line in out.split() if "=" in line)
        if not all(k in values for k in ("X", "Y", "WIDTH", "HEIGHT")):
            return None
        return int(values["X"]), int(values["Y"]), int(values["WIDTH"]), int(values["HEIGHT"])


class CoveringWindow:
    """A plain X window of another client over part of the screen while the
    block runs, its own picture white."""

    def __init__(self, display, x, y, w, h):
        import ctypes
        import ctypes.util
        self.x11 = ctypes.CDLL(ctypes.util.find_library("X11"))
        self.x11.XOpenDisplay.restype = ctypes.c_void_p
        self.x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
        self.x11.XDefaultRootWindow.restype = ctypes.c_ulong
        self.x11.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
        self.x11.XCreateSimpleWindow.restype = ctypes.c_ulong
        self.x11.XCreateSimpleWindow.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_int,
                                                 ctypes.c_uint, ctypes.c_uint, ctypes.c_uint, ctypes.c_ulong,
                                                 ctypes.c_ulong]
        for name in ("XMapRaised", "XDestroyWindow"):
            getattr(self.x11, name).argtypes = [ctypes.c_void_p, ctypes.c_ulong]
        self.x11.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
        self.x11.XCloseDisplay.argtypes = [ctypes.c_void_p]
        self.d = self.x11.XOpenDisplay(display.name.encode())
        if not self.d:
            raise AssertionError("cannot connect to " + display.name)
        root = self.x11.XDefaultRootWindow(self.d)
        self.window = self.x11.XCreateSimpleWindow(self.d, root, x, y, w, h, 0, 0, 0xFFFFFF)

    def __enter__(self):
        self.x11.XMapRaised(self.d, self.window)
        self.x11.XSync(self.d, 0)
        return self

    def __exit__(self, *exc):
        self.x11.XDestroyWindow(self.d, self.window)
        self.x11.XSync(self.d, 0)
        self.x11.XCloseDisplay(self.d)
        return False


class Run:
    """The program started against a display, with its own config folder."""

    def __init__(self, display, args, binary=BIN, extra_env=None, closed=(), address_space=None):
        """closed: descriptors the program starts without; address_space: a
        limit of its address space in bytes."""
        self.config = tempfile.mkdtemp(prefix="tidewick-e2e-")
        env = display.env() if display else {k: v for k, v in os.environ.items() if k != "DISPLAY"}
        env.update(extra_env or {})
        env["XDG_CONFIG_HOME"] = self.config
        env["SDL_AUDIODRIVER"] = "dummy"
        env.pop("WAYLAND_DISPLAY", None)

        def prepare():
            die_with_parent()
            if address_space:
                import resource
                resource.setrlimit(resource.RLIMIT_AS, (address_space, address_space))
            for fd in closed:
                os.close(fd)
        self.proc = subprocess.Popen([binary, *args], env=env, stdout=subprocess.PIPE,
                                     stderr=subprocess.PIPE, text=True, preexec_fn=prepare)

    def wait(self, timeout=20.0):
        try:
            out, err = self.proc.communicate(timeout=timeout)
        except subprocess.TimeoutExpired:
            self.proc.kill()
            out, err = self.proc.communicate()
            raise AssertionError("the program did not end; stderr: " + err)
        return self.proc.returncode, out, err

    def alive(self):
        return self.proc.poll() is None

    def close(self):
        if self.alive():
            self.proc.kill()
        self.proc.communicate()
        shutil.rmtree(self.config, ignore_errors=True)


def headless_frame(*args):
    """The first frame --snapshot paints with these options: (width, height, rows)."""
    out = tempfile.mkdtemp(prefix="tidewick-snap-")
    try:
        env = dict(os.environ, XDG_CONFIG_HOME=out)
        subprocess.run([BIN, "--snapshot", out, "1", "1", *args], env=env,
                       capture_output=True, check=True, timeout=120)
        names = sorted(n for n in os.listdir(out) if n.endswith(".png"))
        assert names, "the snapshot wrote no frame"
        return read_png(os.path.join(out, names[0]))
    finally:
        shutil.rmtree(out, ignore_errors=True)


# Points on fixed scenery, in picture units of 640 x 480. The sky point
# lies above the highest a cloud can reach (y 30 - 0.6 x 36 = 8.4), since
# the clouds follow each run's own seed.
PROBES = [(470, 300), (300, 360), (200, 420), (20, 470), (330, 5)]


def picture_mismatches(screen, screen_width, frame, box):
    """Probe points where the picture shown in box (x, y, w, h) of the screen
    differs from the headless frame."""
    fw, fh, rows = frame
    x, y, w, h = box
    bad = []
    for px, py in PROBES:
        want = rows[py * fh // 480][px * fw // 640]
        got = pixel(screen, screen_width, x + px * w // 640, y + py * h // 480)
        if not close_to(got, want):
            bad.append("at (%d, %d): shown %s, headless %s" % (px, py, got, want))
    return bad


def dense_mismatch_share(screen, other, screen_width, box, step=16):
    """The share of points of a grid over box (x, y, w, h) where two
    screenshots differ: a part of the window left stale or unpainted shows
    as a large share, things moving about as a small one."""
    x, y, w, h = box
    points = [(px, py) for py in range(y + step // 2, y + h, step) for px in range(x + step // 2, x + w, step)]
    bad = sum(1 for px, py in points
              if not close_to(pixel(screen, screen_width, px, py), pixel(other, screen_width, px, py)))
    return bad / len(points)


def pixel(screen, screen_width, x, y):
    i = (y * screen_width + x) * 3
    return tuple(screen[i:i + 3])


def close_to(a, b, tolerance=24):
    return all(abs(p - q) <= tolerance for p, q in zip(a, b))


class WindowRun(unittest.TestCase):
    # Screens other than 1920 x 1080, by test.
    SCREENS = {
        # k = 2: the window is the size --snapshot paints at, so that the
        # picture can be compared point by point, textures included.
        "test_window_shows_the_island_and_escape_ends_it": (2560, 1440),
    }

    def setUp(self):
        self.display = Display(*self.SCREENS.get(self._testMethodName, (1920, 1080)))
        self.addCleanup(self.display.close)
        # Xvfb starts with the pointer in the middle of the screen, where the
        # window opens: keep it out of the way of the first cursor report.
        self.display.xdotool("mousemove", "0", "0")

    def start(self, *args, binary=BIN, **options):
        r = Run(self.display, list(args), binary=binary, **options)
        self.addCleanup(r.close)
        return r

    def wait_painted(self, wid):
        """The window's geometry once something other than black shows in it."""
        def painted():
            box = self.display.geometry(wid)
            if not box:
                return None
            x, y, w, h = box
            screen = self.display.screenshot()
            return box if pixel(screen, self.display.width, x + w // 2, y + h // 2) != (0, 0, 0) else None
        box = wait_until(painted)
        self.assertTrue(box, "the window was never painted")
        return box

    def test_window_shows_the_island_and_escape_ends_it(self):
        run = self.start("--time", "1200", "--weather", "calm")
        wid = self.display.wait_window()
        x, y, w, h = self.wait_painted(wid)
        self.assertEqual((w, h), (1280, 960))  # k = 2 on a 2560 x 1440 screen
        frame = headless_frame("--time", "1200", "--weather", "calm")
        self.assertEqual(frame[:2], (w, h))
        # A passing visitor may hide a probe for a moment: poll.
        bad = []
        def matches():
            bad[:] = picture_mismatches(self.display.screenshot(), self.display.width, frame, (x, y, w, h))
            return not bad
        self.assertTrue(wait_until(matches, 15.0, 0.2), "; ".join(bad))

        self.display.xdotool("key", "--window", wid, "Escape")
        status, _, err = run.wait()
        self.assertEqual(status, 0, err)

    def test_f12_writes_one_screenshot(self):
        run = self.start("--time", "0900")
        wid = self.display.wait_window()
        self.wait_painted(wid)
        self.display.xdotool("key", "--window", wid, "F12")
        folder = os.path.join(run.config, "tidewick")

        def shots():
            return [n for n in os.listdir(folder) if n.startswith("screenshot-")] if os.path.isdir(folder) else []
        wait_until(shots, 10.0)
        self.display.xdotool("key", "--window", wid, "Escape")
        status, _, err = run.wait()
        self.assertEqual(status, 0, err)
        names = shots()
        self.assertEqual(len(names), 1, err)
        name = names[0]
        self.assertRegex(name, r"^screenshot-\d{8}-\d{6}\.png$")
        path = os.path.join(folder, name)
        self.assertIn("saved " + path + "\n", err)
        w, h, _ = read_png(path)
        self.assertEqual((w, h), (640, 480))

    def test_resized_window_gets_black_bars(self):
        run = self.start("--time", "1200", "--weather", "calm")
        wid = self.display.wait_window()
        self.wait_painted(wid)
        self.display.xdotool("windowsize", wid, "1000", "600")
        self.assertTrue(wait_until(lambda: (self.display.geometry(wid) or (0, 0, 0, 0))[2:] == (1000, 600)))
        x, y, _, _ = self.display.geometry(wid)
        # Fit 800 x 600: 100 px bars left and right, the picture between.
        def barred():
            screen = self.display.screenshot()
            bars = [pixel(screen, 1920, x + bx, y + 300) for bx in (5, 50, 95, 905, 950, 995)]
            inside = [pixel(screen, 1920, x + ix, y + 300) for ix in (105, 500, 895)]
            return all(p == (0, 0, 0) for p in bars) and all(p != (0, 0, 0) for p in inside)
        self.assertTrue(wait_until(barred, 15.0, 0.2), "no black bars beside the picture")
        self.display.xdotool("key", "--window", wid, "Escape")
        self.assertEqual(run.wait()[0], 0)

    def test_closed_standard_error_keeps_the_window_going(self):
        # The display connection must not take descriptor 2, or the first
        # scene line of --debug goes into it and the window stops for good.
        run = self.start("--mute", "--debug", closed=(2,))
        wid = self.display.wait_window()
        self.wait_painted(wid)
        time.sleep(1.0)  # past the first scene lines
        folder = os.path.join(run.config, "tidewick")

        def shots():
            return [n for n in os.listdir(folder) if re.match(r"^screenshot-.*\.png$", n)] if os.path.isdir(folder) else []
        # Each save writes a line to standard error too.
        for count in (1, 2):
            self.display.xdotool("key", "--window", wid, "F12")
            self.assertTrue(wait_until(lambda: len(shots()) == count, 10.0),
                            "no screenshot %d: the window stopped answering" % count)
        run.proc.send_signal(signal.SIGTERM)
        status, _, _ = run.wait(10)
        self.assertEqual(status, 0)

    def test_window_too_large_for_memory_is_skipped_then_painted_again(self):
        # 30000 x 30000 is 3.6 GB of window pixels: no such frame under a
        # 4 GB address space, but the run goes on.
        run = self.start("--mute", "--time", "1200", "--weather", "calm", address_space=4 << 30)
        wid = self.display.wait_window()
        self.wait_painted(wid)
        self.display.xdotool("windowsize", wid, "30000", "30000")
        self.assertTrue(wait_until(lambda: (self.display.geometry(wid) or (0, 0, 0, 0))[2:] == (30000, 30000)),
                        "the X server did not take the size")
        time.sleep(2.0)  # redraws at that size
        self.assertTrue(run.alive(), "the run ended at the huge size")
        self.display.xdotool("windowsize", wid, "1000", "600")
        self.assertTrue(wait_until(lambda: (self.display.geometry(wid) or (0, 0, 0, 0))[2:] == (1000, 600)))
        x, y, _, _ = self.display.geometry(wid)

        def painted():
            screen = self.display.screenshot()
            return all(pixel(screen, 1920, x + ix, y + 300) != (0, 0, 0) for ix in (105, 500, 895))
        self.assertTrue(wait_until(painted, 15.0, 0.2), "not painted again at a size that fits")
        self.display.xdotool("key", "--window", wid, "Escape")
        status, _, err = run.wait()
        self.assertEqual(status, 0, err)
        self.assertEqual(err, "")

    def test_picture_stays_whole_after_a_resize_a_minimise_and_a_covering_window(self):
        # Each of these loses the window's picture or its surface; the frame
        # after must show the whole picture again, not only what changed.
        run = self.start("--time", "1200", "--weather", "calm")
        wid = self.display.wait_window()
        box = self.wait_painted(wid)
        frame = headless_frame("--time", "1200", "--weather", "calm")
        width = self.display.width
        reference = []

        def settled():
            """The picture matches the headless frame at the probes; then a
            screenshot of it is the reference for the whole window."""
            screen = self.display.screenshot()
            if picture_mismatches(screen, width, frame, box):
                return False
            reference[:] = [screen]
            return True

        def whole_again(what):
            shares = []

            def whole():
                share = dense_mismatch_share(self.display.screenshot(), reference[0], width, box)
                shares.append(share)
                return share < 0.06
            self.assertTrue(wait_until(whole, 10.0, 0.2),
                            "%s: %.0f %% of the window differs from before" % (what, 100 * min(shares)))

        self.assertTrue(wait_until(settled, 15.0, 0.2))
        w, h = box[2], box[3]
        self.display.xdotool("windowsize", wid, "700", "500")
        self.assertTrue(wait_until(lambda: (self.display.geometry(wid) or (0, 0, 0, 0))[2:] == (700, 500)))
        time.sleep(0.5)
        self.display.xdotool("windowsize", wid, str(w), str(h))
        self.assertTrue(wait_until(lambda: self.display.geometry(wid) == box))
        whole_again("after a resize and back")

        # Minimised, as a window manager does it: unmapped, then mapped again.
        self.display.xdotool("windowunmap", "--sync", wid)
        time.sleep(0.5)
        self.display.xdotool("windowmap", "--sync", wid)
        whole_again("after a minimise and restore")

        with CoveringWindow(self.display, box[0] + 100, box[1] + 100, w - 200, h - 200):
            time.sleep(0.5)
        whole_again("after a window covered it")

        self.display.xdotool("key", "--window", wid, "Escape")
        self.assertEqual(run.wait()[0], 0)

    def test_saver_measures_moves_from_the_first_reported_position(self):
        run = self.start("--saver")
        wid = self.display.wait_window()
        seen = time.monotonic()
        x, y, _, _ = self.display.geometry(wid)
        # Within the grace period: the first report (100, 100) becomes the
        # reference, and a long move does not end the run.
        self.display.xdotool("mousemove", str(x + 100), str(y + 100))
        self.display.xdotool("mousemove", str(x + 300), str(y + 300))
        quick = time.monotonic() - seen < 0.5
        time.sleep(0.3)
        if quick:
            self.assertTrue(run.alive(), "a move in the first second ended the saver")
        else:
            print("note: moves were too slow to land in the first second; not checked", file=sys.stderr)
        self.wait_painted(wid)
        # The grace period began before the first frame; wait it out.
        time.sleep(1.3)
        self.assertTrue(run.alive())
        # 3 px from the first position (197 px from the last): nothing.
        self.display.xdotool("mousemove", str(x + 103), str(y + 100))
        time.sleep(0.5)
        self.assertTrue(run.alive(), "a report 3 px from the first position ended the saver")
        # 5 px from the first position, only 2 px from the last: the end.
        self.display.xdotool("mousemove", str(x + 105), str(y + 100))
        status, _, err = run.wait(10)
        self.assertEqual(status, 0, err)

    def test_saver_reference_is_where_the_pointer_rests_at_the_start(self):
        # No move before the window opens: the first report is the one the
        # window gets when it appears under the resting pointer. The plain
        # --saver window (640 x 480, centred) only hears the pointer over it.
        cases = [(["/s"], (100, 100)), (["/s"], (960, 540)), (["--saver"], (960, 540)),
                 (["/s"], (100, 100), SAVER_BIN)]
        for case in cases:
            args, (px, py) = case[0], case[1]
            binary = case[2] if len(case) > 2 else BIN
            with self.subTest(args=args, pointer=(px, py), binary=binary):
                self.display.xdotool("mousemove", str(px), str(py))
                run = self.start(*args, binary=binary)
                wid = self.display.wait_window()
                self.wait_painted(wid)
                time.sleep(1.3)  # past the grace period
                for dx in (2, 3):
                    self.display.xdotool("mousemove", str(px + dx), str(py))
                    time.sleep(0.4)
                    self.assertTrue(run.alive(), "a move of %d px ended the saver" % dx)
                self.display.xdotool("mousemove", str(px + 6), str(py))
                status, _, err = run.wait(10)
                self.assertEqual(status, 0, err)
                wait_until(lambda: not self.display.windows(), 5.0)

    def test_saver_binary_ends_on_a_key(self):
        run = self.start("--saver", binary=SAVER_BIN)
        wid = self.display.wait_window()
        self.wait_painted(wid)
        time.sleep(1.3)  # past the grace period, which began before the first frame
        self.display.xdotool("key", "--window", wid, "a")
        status, _, err = run.wait(10)
        self.assertEqual(status, 0, err)


class NoDisplay(unittest.TestCase):
    def test_missing_display_is_reported_and_ends_normally(self):
        # Unset and set-but-empty both mean no display, and say so in one line.
        for extra in ({}, {"DISPLAY": ""}):
            run = Run(None, ["--mute"], extra_env=extra)
            self.addCleanup(run.close)
            status, out, err = run.wait(20)
            self.assertEqual(status, 0, err)
            self.assertEqual(out, "")
            lines = err.splitlines()
            self.assertEqual(len(lines), 1, err)
            self.assertTrue(lines[0].startswith("error: cannot open a window: "), err)


def missing_tools(*tools):
    return [t for t in tools if shutil.which(t) is None]


if __name__ == "__main__":
    missing = missing_tools("Xvfb", "xdotool", "import")
    if missing:
        print("skipped: missing " + ", ".join(missing))
        sys.exit(0)
    unittest.main(verbosity=2)
