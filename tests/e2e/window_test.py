"""The window run for real: the program under Xvfb, input sent with xdotool,
the display read back with ImageMagick's import."""

import os
import shutil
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


class Display:
    """An Xvfb server of its own for one test."""

    def __init__(self, width=1920, height=1080):
        r, w = os.pipe()
        self.proc = subprocess.Popen(
            ["Xvfb", "-displayfd", str(w), "-screen", "0", "%dx%dx24" % (width, height),
             "-nolisten", "tcp", "-noreset"],
            pass_fds=(w,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(w)
        number = b""
        while not number.endswith(b"\n"):
            chunk = os.read(r, 16)
            if not chunk:
                raise RuntimeError("Xvfb did not start")
            number += chunk
        os.close(r)
        self.name = ":" + number.decode().strip()

    def env(self):
        env = dict(os.environ)
        env["DISPLAY"] = self.name
        return env

    def close(self):
        self.proc.terminate()
        self.proc.wait()

    def xdotool(self, *args):
        return subprocess.run(["xdotool", *args], env=self.env(), capture_output=True, text=True)

    def screenshot(self):
        """Returns (width, height, bytes) of the whole screen as RGB."""
        out = subprocess.run(["import", "-window", "root", "-depth", "8", "rgb:-"],
                             env=self.env(), capture_output=True, check=True).stdout
        return out

    def wait_window(self, timeout=20.0):
        deadline = time.time() + timeout
        while time.time() < deadline:
            r = self.xdotool("search", "--name", "^Tidewick$")
            ids = r.stdout.split()
            if ids:
                return ids[0]
            time.sleep(0.1)
        raise AssertionError("no Tidewick window appeared")


class Run:
    """The program started against a display, with its own config folder."""

    def __init__(self, display, args, binary=BIN, config=None):
        self.config = config or tempfile.mkdtemp(prefix="tidewick-e2e-")
        env = display.env() if display else {k: v for k, v in os.environ.items() if k != "DISPLAY"}
        env["XDG_CONFIG_HOME"] = self.config
        env["SDL_AUDIODRIVER"] = "dummy"
        env.pop("WAYLAND_DISPLAY", None)
        self.proc = subprocess.Popen([binary, *args], env=env, stdout=subprocess.PIPE,
                                     stderr=subprocess.PIPE, text=True)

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

    def kill(self):
        if self.alive():
            self.proc.kill()
            self.proc.communicate()


def pixel(screen, screen_width, x, y):
    i = (y * screen_width + x) * 3
    return tuple(screen[i:i + 3])


def close_to(a, b, tolerance=24):
    return all(abs(p - q) <= tolerance for p, q in zip(a, b))


class WindowRun(unittest.TestCase):
    def setUp(self):
        self.display = Display(1920, 1080)
        self.runs = []

    def tearDown(self):
        for r in self.runs:
            r.kill()
        self.display.close()

    def start(self, *args, binary=BIN):
        r = Run(self.display, list(args), binary=binary)
        self.runs.append(r)
        return r

    def geometry(self, wid):
        out = self.display.xdotool("getwindowgeometry", "--shell", wid).stdout
        values = dict(line.split("=", 1) for line in out.split() if "=" in line)
        return int(values["X"]), int(values["Y"]), int(values["WIDTH"]), int(values["HEIGHT"])

    def test_window_shows_the_island_and_escape_ends_it(self):
        run = self.start("--time", "1200", "--weather", "calm")
        wid = self.display.wait_window()
        time.sleep(1.0)
        x, y, w, h = self.geometry(wid)
        self.assertEqual((w, h), (640, 480))  # k = 1 on a 1920 x 1080 screen
        screen = self.display.screenshot()

        # The same minute and weather painted headless at the window's size.
        out = tempfile.mkdtemp(prefix="tidewick-snap-")
        env = dict(os.environ, XDG_CONFIG_HOME=run.config)
        subprocess.run([BIN, "--snapshot", out, "1", "1", "--time", "1200", "--weather", "calm"],
                       env=env, capture_output=True, check=True)
        names = sorted(n for n in os.listdir(out) if n.endswith(".png"))
        self.assertTrue(names, "the snapshot wrote no frame")
        fw, fh, rows = read_png(os.path.join(out, names[0]))
        shutil.rmtree(out)
        # Probe points on fixed scenery, scaled from picture units.
        for px, py in [(470, 300), (300, 360), (200, 420), (20, 470), (330, 20)]:
            sx, sy = px * fw // 640, py * fh // 480
            want = rows[sy][sx]
            got = pixel(screen, 1920, x + px * w // 640, y + py * h // 480)
            self.assertTrue(close_to(got, want), "at (%d, %d): window %s, headless %s" % (px, py, got, want))

        self.display.xdotool("key", "--window", wid, "Escape")
        status, _, err = run.wait()
        self.assertEqual(status, 0, err)

    def test_f12_writes_one_screenshot(self):
        run = self.start("--time", "0900")
        wid = self.display.wait_window()
        time.sleep(0.8)
        self.display.xdotool("key", "--window", wid, "F12")
        deadline = time.time() + 10
        shots = []
        while time.time() < deadline and not shots:
            time.sleep(0.2)
            shots = [n for n in os.listdir(os.path.join(run.config, "tidewick"))
                     if n.startswith("screenshot-")] if os.path.isdir(os.path.join(run.config, "tidewick")) else []
        self.display.xdotool("key", "--window", wid, "Escape")
        status, _, err = run.wait()
        self.assertEqual(status, 0, err)
        self.assertEqual(len(shots), 1, err)
        name = shots[0]
        self.assertRegex(name, r"^screenshot-\d{8}-\d{6}\.png$")
        path = os.path.join(run.config, "tidewick", name)
        self.assertIn("saved " + path + "\n", err)
        w, h, _ = read_png(path)
        self.assertEqual((w, h), (640, 480))

    def test_resized_window_gets_black_bars(self):
        run = self.start("--time", "1200", "--weather", "calm")
        wid = self.display.wait_window()
        time.sleep(0.5)
        self.display.xdotool("windowsize", wid, "1000", "600")
        time.sleep(1.0)
        x, y, w, h = self.geometry(wid)
        self.assertEqual((w, h), (1000, 600))
        screen = self.display.screenshot()
        # Fit 800 x 600: 100 px bars left and right.
        for bx in (5, 50, 95, 905, 950, 995):
            self.assertEqual(pixel(screen, 1920, x + bx, y + 300), (0, 0, 0), "bar at %d" % bx)
        inside = pixel(screen, 1920, x + 500, y + 300)
        self.assertNotEqual(inside, (0, 0, 0))
        self.display.xdotool("key", "--window", wid, "Escape")
        self.assertEqual(run.wait()[0], 0)

    def test_saver_ignores_the_first_second_then_ends_on_a_move(self):
        run = self.start("--saver")
        wid = self.display.wait_window()
        x, y, _, _ = self.geometry(wid)
        # Motion is reported while the pointer is over the window.
        self.display.xdotool("mousemove", str(x + 100), str(y + 100))
        time.sleep(0.1)
        self.display.xdotool("mousemove", str(x + 300), str(y + 300))
        time.sleep(0.3)
        self.assertTrue(run.alive(), "a move in the first second ended the saver")
        time.sleep(1.2)
        self.assertTrue(run.alive())
        self.display.xdotool("mousemove", str(x + 320), str(y + 330))
        status, _, err = run.wait(10)
        self.assertEqual(status, 0, err)

    def test_saver_binary_ends_on_a_key(self):
        run = self.start("--saver", binary=SAVER_BIN)
        wid = self.display.wait_window()
        time.sleep(1.5)
        self.display.xdotool("key", "--window", wid, "a")
        status, _, err = run.wait(10)
        self.assertEqual(status, 0, err)


class NoDisplay(unittest.TestCase):
    def test_missing_display_is_reported_and_ends_normally(self):
        run = Run(None, ["--mute"])
        status, out, err = run.wait(20)
        self.assertEqual(status, 0, err)
        self.assertEqual(out, "")
        lines = err.splitlines()
        self.assertEqual(len(lines), 1, err)
        self.assertTrue(lines[0].startswith("error: cannot open a window: "), err)


if __name__ == "__main__":
    for tool in ("Xvfb", "xdotool", "import"):
        if shutil.which(tool) is None:
            sys.exit("missing " + tool)
    unittest.main(verbosity=2)
