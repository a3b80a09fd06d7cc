"""The snapshot run end to end: every frame file read back by a standard
zlib decoder, with its chunk CRCs checked."""

import os
import random
import re
import struct
import subprocess
import tempfile
import time
import unittest
import zlib

BIN = os.path.abspath(os.environ.get("TIDEWICK_BIN", "build/test/tidewick"))


def chunks(data):
    assert data[:8] == b"\x89PNG\r\n\x1a\n", "not a PNG"
    pos = 8
    out = []
    while pos < len(data):
        (length,) = struct.unpack(">I", data[pos:pos + 4])
        kind = data[pos + 4:pos + 8]
        body = data[pos + 8:pos + 8 + length]
        (crc,) = struct.unpack(">I", data[pos + 8 + length:pos + 12 + length])
        assert zlib.crc32(kind + body) & 0xFFFFFFFF == crc, "bad CRC in " + kind.decode()
        out.append((kind, body))
        pos += 12 + length
    assert pos == len(data), "trailing bytes"
    return out


def run(args, cwd):
    env = dict(os.environ)
    env["XDG_CONFIG_HOME"] = os.path.join(cwd, "config")
    return subprocess.run([BIN] + args, cwd=cwd, env=env, capture_output=True, timeout=300)


class SnapshotTest(unittest.TestCase):
    def test_frames_decode_to_the_picture(self):
        with tempfile.TemporaryDirectory() as tmp:
            r = run(["--snapshot", "out", "100", "25", "--time", "2230", "--weather", "rain"], tmp)
            self.assertEqual(r.returncode, 0, r.stderr)
            self.assertEqual(r.stderr, b"")
            lines = r.stdout.decode().splitlines()
            self.assertEqual(len(lines), 4)
            pictures = []
            for i, line in enumerate(lines):
                name = "out/step%06d.png" % (25 * (i + 1))
                self.assertRegex(line, "^" + re.escape(name) + r" Night Rain chapter \d+ scene \S+$")
                with open(os.path.join(tmp, name), "rb") as f:
                    data = f.read()
                cs = chunks(data)
                self.assertEqual([k for k, _ in cs], [b"IHDR", b"IDAT", b"IEND"])
                self.assertEqual(cs[0][1], struct.pack(">IIBBBBB", 1280, 960, 8, 2, 0, 0, 0))
                self.assertEqual(cs[1][1][:2], b"\x78\x01")
                d = zlib.decompressobj()
                raw = d.decompress(cs[1][1])
                self.assertTrue(d.eof)
                self.assertEqual(d.unused_data, b"")
                self.assertEqual(len(raw), (3 * 1280 + 1) * 960)
                self.assertEqual(raw[::3 * 1280 + 1], bytes(960), "every row has filter 0")
                pictures.append(raw)
            # A painted picture, not a blank canvas: many distinct colours.
            row = pictures[0][1 + 400 * (3 * 1280 + 1):][:3 * 1280]
            colours = {row[i:i + 3] for i in range(0, len(row), 3)}
            self.assertGreater(len(colours), 8)

    def test_killed_run_leaves_only_whole_frames(self):
        # Killed at any moment, into a new folder and then over the frames
        # of earlier runs: every name holds a whole frame, old or new.
        rng = random.Random(25)
        with tempfile.TemporaryDirectory() as tmp:
            env = dict(os.environ, XDG_CONFIG_HOME=os.path.join(tmp, "config"))
            for round in range(16):
                proc = subprocess.Popen([BIN, "--snapshot", "out", "100000", "1"], cwd=tmp, env=env,
                                        stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
                time.sleep(rng.uniform(0.1, 0.4))
                proc.kill()
                proc.wait()
                names = sorted(n for n in os.listdir(os.path.join(tmp, "out")) if n.startswith("step"))
                self.assertTrue(names, "no frame was written in round %d" % round)
                for name in names:
                    with open(os.path.join(tmp, "out", name), "rb") as f:
                        data = f.read()
                    try:
                        self.assertEqual([k for k, _ in chunks(data)], [b"IHDR", b"IDAT", b"IEND"])
                    except (AssertionError, struct.error) as e:
                        self.fail("%s after kill %d: %s (%d bytes)" % (name, round, e, len(data)))

    def test_bench_smallest(self):
        with tempfile.TemporaryDirectory() as tmp:
            r = run(["--bench", "0", "0", "0"], tmp)
            self.assertEqual(r.returncode, 0, r.stderr)
            self.assertRegex(r.stdout.decode(),
                             r"^16 x 16 picture: \d+\.\d ms a frame on average, \d+\.\d ms at worst "
                             r"\((Dawn|Day|Dusk|Night) \w+ chapter \d+ scene \S+ None\)\n$")


if __name__ == "__main__":
    unittest.main()
