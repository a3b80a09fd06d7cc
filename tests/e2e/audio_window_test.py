"""Sound in a whole window run: the program under Xvfb, its audio going to
SDL's disk driver (a file of the mixed samples), to no sound server at all,
or switched off."""

import math
import os
import shutil
import struct
import subprocess
import tempfile
import time
import unittest

BIN = os.environ.get("TIDEWICK_BIN", "build/test/tidewick")


class Display:
    """An Xvfb server of its own."""

    def __init__(self):
        r, w = os.pipe()
        self.proc = subprocess.Popen(
            ["Xvfb", "-displayfd", str(w), "-screen", "0", "800x600x24", "-nolisten", "tcp"],
            pass_fds=(w,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(w)
        number = b""
        while not number.endswith(b"\n"):
            chunk = os.read(r, 16)
            if not chunk:
                break
            number += chunk
        os.close(r)
        self.name = ":" + number.decode().strip()

    def close(self):
        self.proc.terminate()
        self.proc.wait()


def bell(i):
    """The bell's sample i, from its recipe in double precision."""
    t = i / 22050.0
    s = (math.sin(2 * math.pi * 880 * t) + 0.5 * math.sin(2 * math.pi * 1203 * t)
         + 0.35 * math.sin(2 * math.pi * 1680 * t) + 0.2 * math.sin(2 * math.pi * 2310 * t))
    return 0.15 * s * math.exp(-2.2 * t) * min(t / 0.005, 1.0)


class AudioWindowRun(unittest.TestCase):
    def setUp(self):
        self.display = Display()
        self.dir = tempfile.mkdtemp(prefix="tidewick-audio-e2e-")
        runtime = os.path.join(self.dir, "runtime")
        os.makedirs(runtime)
        self.env = {
            "PATH": os.environ.get("PATH", "/usr/bin:/bin"),
            "DISPLAY": self.display.name,
            "HOME": self.dir,
            "XDG_CONFIG_HOME": self.dir,
            # No sound server can be found from here.
            "XDG_RUNTIME_DIR": runtime,
            "PULSE_SERVER": "unix:" + os.path.join(runtime, "none"),
        }

    def tearDown(self):
        self.display.close()
        shutil.rmtree(self.dir, ignore_errors=True)

    def run_window(self, args, env, until, seconds=20):
        """Starts a window run, waits for until() (or the time limit), then
        presses Esc in its window. Returns (status, stderr text)."""
        err_path = os.path.join(self.dir, "stderr.txt")
        with open(err_path, "wb") as err:
            proc = subprocess.Popen([BIN] + args, env=env, stdout=subprocess.DEVNULL, stderr=err)
            deadline = time.time() + seconds
            while time.time() < deadline and proc.poll() is None and not until():
                time.sleep(0.1)
            while proc.poll() is None and time.time() < deadline + 10:
                subprocess.run(["xdotool", "search", "--name", "^Tidewick$", "key", "Escape"],
                               env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
                try:
                    proc.wait(timeout=1)
                except subprocess.TimeoutExpired:
                    pass
            if proc.poll() is None:
                proc.kill()
            status = proc.wait()
        with open(err_path, encoding="utf-8", errors="replace") as f:
            return status, f.read()

    def started(self):
        """True once the window exists."""
        found = subprocess.run(["xdotool", "search", "--name", "^Tidewick$"], env=self.env,
                               stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
        return bool(found.stdout.strip())

    def test_a_scene_sound_reaches_the_device_as_synthesised(self):
        scenes = os.path.join(self.dir, "tidewick", "scenes")
        os.makedirs(scenes)
        with open(os.path.join(scenes, "chime.scenes"), "w") as f:
            f.write("scene chime\n  sound bell\n  wait 8\nend\n")
        out = os.path.join(self.dir, "out.raw")
        env = dict(self.env, SDL_AUDIODRIVER="disk", SDL_DISKAUDIOFILE=out,
                   SDL_AUDIO_FORMAT="F32", SDL_AUDIO_CHANNELS="1", SDL_AUDIO_FREQUENCY="22050")
        length = 48510

        def bell_written():
            if not os.path.exists(out):
                return False
            with open(out, "rb") as f:
                data = f.read()
            samples = struct.unpack("<%df" % (len(data) // 4), data[:len(data) // 4 * 4])
            first = next((i for i, s in enumerate(samples) if s != 0.0), None)
            return first is not None and len(samples) - first > length + 2205

        # In rain no chance visitor (a jumping fish, gulls, a dropping) makes
        # a sound of its own, and the sea's first wash comes at tick 100, well
        # after the bell of the first scene (tick 31) has rung out.
        status, err = self.run_window(["--scene", "chime", "--weather", "rain", "--time", "1200"],
                                      env, bell_written)
        self.assertEqual(status, 0, err)
        self.assertNotIn("warning:", err)
        with open(out, "rb") as f:
            data = f.read()
        samples = struct.unpack("<%df" % (len(data) // 4), data[:len(data) // 4 * 4])
        first = next(i for i, s in enumerate(samples) if s != 0.0)
        start = first - 1  # the bell's own first sample is 0
        self.assertGreaterEqual(len(samples), start + length)
        worst = max(abs(samples[start + i] - bell(i)) for i in range(length))
        self.assertLess(worst, 2e-4)

    def test_without_a_sound_server_one_warning_and_the_run_goes_on(self):
        if os.path.exists("/dev/snd"):
            self.skipTest("this machine has a sound card")
        status, err = self.run_window([], self.env, self.started, seconds=6)
        self.assertEqual(status, 0, err)
        ours = [line for line in err.splitlines() if line.startswith("warning:")]
        self.assertEqual(len(ours), 1, err)
        self.assertTrue(ours[0].startswith("warning: no sound: "), err)

    def test_without_a_sound_device_nothing_but_the_programs_own_line(self):
        # Asked for a card that is not there, the ALSA library prints lines
        # of its own: whether SDL reaches it by its own search for a device
        # or is sent to it.
        if os.path.exists("/dev/snd"):
            self.skipTest("this machine has a sound card")
        for driver in (None, "alsa"):
            with self.subTest(driver=driver):
                env = dict(self.env)
                if driver:
                    env["SDL_AUDIODRIVER"] = driver
                status, err = self.run_window([], env, self.started, seconds=6)
                self.assertEqual(status, 0, err)
                lines = err.splitlines()
                self.assertEqual(len(lines), 1, err)
                self.assertTrue(lines[0].startswith("warning: no sound: "), err)

    def test_muted_runs_say_nothing_about_sound(self):
        status, err = self.run_window(["--mute"], self.env, self.started, seconds=6)
        self.assertEqual(status, 0, err)
        self.assertEqual(err, "")


if __name__ == "__main__":
    unittest.main()
