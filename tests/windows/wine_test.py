"""The two Windows programs under wine, side by side with the Linux build:
the same bytes on the command line, the configuration under %APPDATA%, the
story file replaced in place, also by starts at the same moment, the same
island in the pictures, and the saver's window ended by a key. One wine
prefix is made per run, in the build tree; every output is redirected (wine
decorates a terminal)."""

import datetime
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
sys.path.insert(0, os.path.join(ROOT, "tests", "e2e"))
import window_test as x11  # noqa: E402  (the X server, PNG and polling helpers)

WINDOWS_DIR = os.path.abspath(os.environ.get("TIDEWICK_WINDOWS_DIR", os.path.join(ROOT, "build/windows/programs")))
LINUX_BIN = os.path.abspath(os.environ.get("TIDEWICK_BIN", os.path.join(ROOT, "build/test/tidewick")))
PREFIX = os.path.abspath(os.environ.get("TIDEWICK_WINEPREFIX", os.path.join(ROOT, "build/windows/wineprefix")))
OBJDUMP = os.environ.get("TIDEWICK_OBJDUMP", "x86_64-w64-mingw32-objdump")
CXX = os.environ.get("TIDEWICK_WINDOWS_CXX", "x86_64-w64-mingw32-g++-posix")

# Each program and the subsystem it must declare: 3 console, 2 windowed.
PROGRAMS = {"tidewick.exe": 3, "tidewick-saver.exe": 2}

# The libraries every Windows installation carries; nothing of the
# toolchain's (libstdc++-6, libgcc_s_seh-1, libwinpthread-1) or SDL2.dll.
SYSTEM_DLLS = {"advapi32.dll", "gdi32.dll", "imm32.dll", "kernel32.dll", "msvcrt.dll", "ole32.dll",
               "oleaut32.dll", "setupapi.dll", "shell32.dll", "user32.dll", "version.dll", "winmm.dll"}

USER_SCENES = ("scene fjörd_wächter\n"
               "  wait 1\n"
               "end\n"
               "scene broken\n"
               "  bogus\n"
               "end\n")
USER_FILE = "ünï✓.scenes"


def wine_env(display=None):
    env = {k: v for k, v in os.environ.items()
           if k not in ("XDG_CONFIG_HOME", "APPDATA", "DISPLAY", "WAYLAND_DISPLAY")}
    # Arguments and file names cross from Linux to Windows through the
    # locale's character set.
    env.update(WINEPREFIX=PREFIX, WINEDEBUG="-all", LC_ALL="C.UTF-8", SDL_AUDIODRIVER="dummy")
    if display:
        env["DISPLAY"] = display.name
    return env


def appdata():
    """The prefix's %APPDATA% folder, as seen from Linux."""
    users = os.path.join(PREFIX, "drive_c", "users")
    for name in sorted(os.listdir(users)):
        folder = os.path.join(users, name, "AppData", "Roaming")
        if name != "Public" and os.path.isdir(folder):
            return folder
    raise AssertionError("the wine prefix has no user folder")


def config_folder():
    return os.path.join(appdata(), "tidewick")


def windows_path(linux_path):
    return subprocess.run(["winepath", "-w", linux_path], env=wine_env(), capture_output=True,
                          timeout=120).stdout.decode().strip()


def wine(program, args, cwd=None, **kwargs):
    """Runs a Windows program to its end: (status, stdout bytes, stderr bytes)."""
    kwargs.setdefault("stdout", subprocess.PIPE)
    kwargs.setdefault("stderr", subprocess.PIPE)
    r = subprocess.run(["wine", os.path.join(WINDOWS_DIR, program), *args], cwd=cwd, env=wine_env(),
                       stdin=subprocess.DEVNULL, timeout=300, **kwargs)
    return r.returncode, r.stdout, r.stderr


def linux(args, config, cwd=None):
    env = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY")}
    env["XDG_CONFIG_HOME"] = config
    r = subprocess.run([LINUX_BIN, *args], cwd=cwd, env=env, stdin=subprocess.DEVNULL, capture_output=True,
                       timeout=300)
    return r.returncode, r.stdout, r.stderr


def setUpModule():
    for program in PROGRAMS:
        if not os.path.isfile(os.path.join(WINDOWS_DIR, program)):
            raise RuntimeError("%s is not built (make windows)" % program)
    shutil.rmtree(PREFIX, ignore_errors=True)
    env = wine_env()
    # No browser or .NET runtime in the prefix: nothing here needs them.
    env["WINEDLLOVERRIDES"] = "mscoree=;mshtml="
    subprocess.run(["wineboot", "-i"], env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                   timeout=600, check=True)
    # Unmanaged windows: without a window manager a managed one makes every
    # window close wait two seconds.
    subprocess.run(["wine", "reg", "add", r"HKCU\Software\Wine\X11 Driver", "/v", "Managed", "/t", "REG_SZ",
                    "/d", "N", "/f"], env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                   timeout=300, check=True)
    subprocess.run(["wineserver", "-w"], env=env, timeout=300)


def tearDownModule():
    subprocess.run(["wineserver", "-k"], env=wine_env(), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


class Executables(unittest.TestCase):
    def test_subsystem_and_only_system_libraries(self):
        for program, subsystem in PROGRAMS.items():
            with self.subTest(program=program):
                out = subprocess.run([OBJDUMP, "-p", os.path.join(WINDOWS_DIR, program)], capture_output=True,
                                     text=True, check=True).stdout
                m = re.search(r"^Subsystem\s+([0-9a-fA-F]+)", out, re.M)
                self.assertIsNotNone(m, "no subsystem in the header")
                self.assertEqual(int(m.group(1), 16), subsystem)
                dlls = {name.lower() for name in re.findall(r"DLL Name: (\S+)", out)}
                self.assertIn("kernel32.dll", dlls)
                self.assertEqual(dlls - SYSTEM_DLLS, set())


class WineTestCase(unittest.TestCase):
    def setUp(self):
        shutil.rmtree(config_folder(), ignore_errors=True)
        self.tmp = tempfile.mkdtemp(prefix="tidewick-wine-")
        self.linux_config = os.path.join(self.tmp, "linux-config", "tidewick")

    def tearDown(self):
        shutil.rmtree(self.tmp, ignore_errors=True)
        shutil.rmtree(config_folder(), ignore_errors=True)

    def linux(self, args, cwd=None):
        return linux(args, os.path.dirname(self.linux_config), cwd)


class CommandLine(WineTestCase):
    def test_help_and_version_are_the_linux_bytes(self):
        for args in (["--help"], ["-h"], ["--version"], ["-V"], ["--version", "--bogus"]):
            expected = self.linux(args)
            self.assertEqual(expected[0], 0)
            for program in PROGRAMS:
                with self.subTest(program=program, args=args):
                    self.assertEqual(wine(program, args), expected)

    def test_mistakes_give_the_linux_message_and_status(self):
        cases = [
            ["--bogus"],
            ["--time", "2400"],
            ["--weather", "Calm"],
            ["--snapshot", "out", "5"],
            # The wide command line: every letter arrives as UTF-8.
            ["--ünï✓"],
            ["--chapter", "✓"],
        ]
        for args in cases:
            expected = self.linux(args)
            self.assertEqual(expected[0], 2)
            for program in PROGRAMS:
                with self.subTest(program=program, args=args):
                    self.assertEqual(wine(program, args), expected)

    def test_host_switches_for_settings_and_preview_end_quietly(self):
        for args in (["/c"], ["/p", "1234"], ["-C:99"], ["/P"]):
            for program in PROGRAMS:
                with self.subTest(program=program, args=args):
                    self.assertEqual(wine(program, args), (0, b"", b""))
                    self.assertFalse(os.path.exists(config_folder()), "nothing is read or written")

    def test_saver_output_goes_nowhere_without_streams_and_into_redirected_files(self):
        # Started as a host starts it, with no console and no standard
        # handles, its output goes nowhere, and that is no failure.
        launcher = os.path.join(self.tmp, "no_console_launch.exe")
        subprocess.run([CXX, "-std=c++20", "-municode", "-static", "-O1", "-o", launcher,
                        os.path.join(HERE, "no_console_launch.cpp")], check=True)
        saver = windows_path(os.path.join(WINDOWS_DIR, "tidewick-saver.exe"))
        for args, status in ((["--help"], 0), (["--list"], 0), (["--bogus"], 2)):
            with self.subTest(args=args):
                r = subprocess.run(["wine", launcher, saver, *args], env=wine_env(), stdin=subprocess.DEVNULL,
                                   capture_output=True, timeout=300)
                self.assertEqual(r.returncode, status)
        expected = self.linux(["--version", "--bogus"])[1] + self.linux(["--bogus"])[2]
        with open(os.path.join(self.tmp, "out.txt"), "wb") as out:
            self.assertEqual(wine("tidewick-saver.exe", ["--version"], stdout=out)[0], 0)
            self.assertEqual(wine("tidewick-saver.exe", ["--bogus"], stderr=out)[0], 2)
        with open(os.path.join(self.tmp, "out.txt"), "rb") as f:
            self.assertEqual(f.read(), expected)


class Configuration(WineTestCase):
    def test_list_reads_user_scenes_under_appdata(self):
        for folder in (os.path.join(config_folder(), "scenes"), os.path.join(self.linux_config, "scenes")):
            os.makedirs(folder)
            with open(os.path.join(folder, USER_FILE), "w", encoding="utf-8") as f:
                f.write(USER_SCENES)
        status, out, err = self.linux(["--list"])
        self.assertEqual(status, 0)
        self.assertTrue(out.decode().splitlines()[-1].startswith("fjörd_wächter "), out)
        linux_file = os.path.join(self.linux_config, "scenes", USER_FILE)
        self.assertIn(linux_file.encode(), err)
        windows_file = windows_path(os.path.join(config_folder(), "scenes", USER_FILE))
        self.assertTrue(windows_file.lower().startswith("c:\\users\\"), windows_file)
        self.assertTrue(windows_file.endswith("\\AppData\\Roaming\\tidewick\\scenes\\" + USER_FILE), windows_file)
        for program in PROGRAMS:
            with self.subTest(program=program):
                self.assertEqual(wine(program, ["--list"]),
                                 (0, out, err.replace(linux_file.encode(), windows_file.encode())))

    def test_system_errors_come_from_the_message_table(self):
        # Windows numbers with the system's texts, not the C library's
        # (which would say "Not a directory (os error 20)").
        os.makedirs(os.path.join(config_folder(), "scenes", "folder.scenes"))
        with open(os.path.join(self.tmp, "plain"), "wb"):
            pass
        folder = windows_path(os.path.join(config_folder(), "scenes", "folder.scenes"))
        cases = [
            (["--list"], 0, re.escape("warning: " + folder + ": ") + r"[A-Z][^\n]*\. \(os error 5\)\n"),
            (["--snapshot", "plain\\out", "1", "1"], 1,
             re.escape("warning: " + folder + ": ") + r"[^\n]+\n" +
             re.escape("error: plain\\out: ") + r"[A-Z][^\n]*\. \(os error 183\)\n"),
        ]
        for args, status, message in cases:
            with self.subTest(args=args):
                got_status, _, err = wine("tidewick.exe", args, cwd=self.tmp)
                self.assertEqual(got_status, status)
                self.assertRegex(err.decode(), "^" + message + "$")

    def test_story_file_is_written_then_replaced_the_next_day(self):
        state = os.path.join(config_folder(), "state.ini")
        for program in PROGRAMS:
            with self.subTest(program=program):
                shutil.rmtree(config_folder(), ignore_errors=True)
                today = datetime.date.today().isoformat()
                status, _, err = wine(program, ["--bench", "16", "16", "1"])
                self.assertEqual((status, err), (0, b""))
                with open(state, "rb") as f:
                    self.assertEqual(f.read(), b"# Tidewick. sounds=0 turns the sound off.\n"
                                               b"chapter=1\ndate=" + today.encode() + b"\nshown=0\nsounds=1\n")

                with open(state, "wb") as f:
                    f.write(b"chapter=3\ndate=2000-01-01\nshown=1\nsounds=0\n")
                status, _, err = wine(program, ["--bench", "16", "16", "1"])
                self.assertEqual((status, err), (0, b""))
                with open(state, "rb") as f:
                    self.assertEqual(f.read(), b"# Tidewick. sounds=0 turns the sound off.\n"
                                               b"chapter=4\ndate=" + today.encode() + b"\nshown=0\nsounds=0\n")
                self.assertEqual(sorted(os.listdir(config_folder())), ["state.ini"], "no temporary file stays")

    def test_starts_at_the_same_moment_all_save_the_story(self):
        # Each start reads state.ini while others replace it. Whichever file
        # a start reads, it writes chapter 4 of today; a start that read
        # nothing would write chapter 1.
        state = os.path.join(config_folder(), "state.ini")
        today = datetime.date.today().isoformat()
        expected = (b"# Tidewick. sounds=0 turns the sound off.\n"
                    b"chapter=4\ndate=" + today.encode() + b"\nshown=0\nsounds=1\n")
        for round_number in range(3):
            with self.subTest(round=round_number):
                os.makedirs(config_folder(), exist_ok=True)
                with open(state, "wb") as f:
                    f.write(b"chapter=3\ndate=2000-01-01\nshown=1\nsounds=1\n")
                starts = [subprocess.Popen(["wine", os.path.join(WINDOWS_DIR, "tidewick.exe"),
                                            "--bench", "16", "16", "1"], env=wine_env(), stdin=subprocess.DEVNULL,
                                           stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
                          for _ in range(8)]
                ends = []
                for start in starts:
                    _, err = start.communicate(timeout=300)
                    ends.append((start.returncode, err))
                self.assertEqual(ends, [(0, b"")] * len(starts))
                with open(state, "rb") as f:
                    self.assertEqual(f.read(), expected)
                self.assertEqual(sorted(os.listdir(config_folder())), ["state.ini"], "no temporary file stays")


# Parts of the picture that no seed moves in the first steps: the
# lighthouse tower below the clouds, the cottage below its weather vane and
# above the cat's path, and the island's rock (x0, y0, x1, y1 in the
# 1280 x 960 frame).
STEADY_REGIONS = {"tower": (875, 280, 950, 540), "cottage": (365, 460, 540, 600), "rock": (330, 665, 1150, 820)}


class Headless(WineTestCase):
    def test_snapshot_pictures_match_the_linux_build(self):
        for clock, weather in (("1200", "calm"), ("2230", "calm"), ("0600", "breezy")):
            with self.subTest(time=clock, weather=weather):
                args = ["3", "3", "--time", clock, "--weather", weather]
                status, out, err = wine("tidewick.exe", ["--snapshot", "snäp"] + args, cwd=self.tmp)
                self.assertEqual((status, err), (0, b""))
                self.assertRegex(out.decode(), r"^snäp\\step000003\.png \w+ \w+ chapter \d+ scene \S+\n$")
                linux_dir = os.path.join(self.tmp, "linux")
                self.assertEqual(self.linux(["--snapshot", linux_dir] + args)[0], 0)

                w, h, windows_rows = x11.read_png(os.path.join(self.tmp, "snäp", "step000003.png"))
                self.assertEqual((w, h), (1280, 960))
                _, _, linux_rows = x11.read_png(os.path.join(linux_dir, "step000003.png"))
                for name, (x0, y0, x1, y1) in STEADY_REGIONS.items():
                    colours = set()
                    worst = 0
                    for y in range(y0, y1):
                        for x in range(x0, x1):
                            a, b = windows_rows[y][x], linux_rows[y][x]
                            colours.add(a)
                            worst = max(worst, abs(a[0] - b[0]), abs(a[1] - b[1]), abs(a[2] - b[2]))
                    self.assertGreater(len(colours), 20, name + " is painted")
                    self.assertLessEqual(worst, 2, name)
                shutil.rmtree(os.path.join(self.tmp, "snäp"))

    def test_snapshot_takes_a_hard_link_name_not_its_file(self):
        # The frame goes in under its name whole: another name of the old
        # file keeps the old content, and no temporary file stays.
        out = os.path.join(self.tmp, "snap")
        os.makedirs(out)
        precious = os.path.join(self.tmp, "precious.txt")
        with open(precious, "wb") as f:
            f.write(b"keep me")
        os.link(precious, os.path.join(out, "step000001.png"))
        status, _, err = wine("tidewick.exe", ["--snapshot", "snap", "1", "1"], cwd=self.tmp)
        self.assertEqual((status, err), (0, b""))
        with open(precious, "rb") as f:
            self.assertEqual(f.read(), b"keep me")
        with open(os.path.join(out, "step000001.png"), "rb") as f:
            frame = f.read()
        self.assertEqual((frame[:8], len(frame)), (b"\x89PNG\r\n\x1a\n", 3687708))
        self.assertEqual(os.listdir(out), ["step000001.png"])

    def test_bench_line_has_the_linux_form(self):
        args = ["--bench", "64", "48", "3", "--time", "1200", "--weather", "calm"]
        status, out, err = self.linux(args)
        self.assertEqual((status, err), (0, b""))

        def form(line):
            return re.sub(rb"\d+\.\d ms", b"N ms", line)

        self.assertRegex(out.decode(), r"^64 x 48 picture: \d+\.\d ms a frame on average, \d+\.\d ms at worst "
                                       r"\(Day Calm chapter 1 scene \S+ Some\(Calm\)\)\n$")
        for program in PROGRAMS:
            with self.subTest(program=program):
                shutil.rmtree(config_folder(), ignore_errors=True)
                w_status, w_out, w_err = wine(program, args)
                self.assertEqual((w_status, w_err), (0, b""))
                self.assertEqual(form(w_out), form(out))


class SaverWindow(WineTestCase):
    def test_a_key_ends_the_saver_run(self):
        display = x11.Display(1024, 768)
        try:
            proc = subprocess.Popen(["wine", os.path.join(WINDOWS_DIR, "tidewick-saver.exe"), "/s"],
                                    env=wine_env(display), stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                                    stderr=subprocess.PIPE, preexec_fn=x11.die_with_parent)
            try:
                display.wait_window(timeout=60)
                self.assertIsNone(proc.poll(), "the saver ended before any key")
                # Keys within the first second are ignored: press until the
                # run ends.
                deadline = time.monotonic() + 30
                while proc.poll() is None and time.monotonic() < deadline:
                    display.xdotool("key", "a")
                    time.sleep(0.5)
                out, err = proc.communicate(timeout=30)
            finally:
                x11.stop_process(proc)
            self.assertEqual(proc.returncode, 0, err)
            self.assertNotIn(b"error", err)
        finally:
            display.close()


if __name__ == "__main__":
    unittest.main(verbosity=2)
