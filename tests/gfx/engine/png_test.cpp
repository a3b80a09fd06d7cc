/*
 * Checks the PNG encoder, its two checksums and the centred blit against plain reference code.
 * Encoded bytes pass through chunks_of, which splits them and verifies each CRC, then
 * inflate_stored, which unwraps the zlib stream, and decode turns the result back into pixels to
 * compare with the input. One test gives its files to Python's zlib instead, so a misreading
 * shared by the encoder and these helpers would still show. The helpers record failures without
 * ending the test and return what they have read so far, so callers check the chunk count before
 * indexing.
 */
#include "gfx/engine/png.h"

#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

// Independent checksums, one bit and one byte at a time.
uint32_t slow_crc(const uint8_t* p, size_t n) {
    // The register starts as all ones and is inverted at the end, so empty input gives ~0xFFFFFFFF
    // = 0, the value the checksum test expects of crc32 as well.
    uint32_t c = 0xFFFFFFFFu;
    for (size_t i = 0; i < n; ++i) {
        c ^= p[i];
        // 0u - (c & 1) is all ones when the low bit is set and zero otherwise, so the constant is
        // mixed in only when a 1 is shifted out.
        for (int k = 0; k < 8; ++k) c = (c >> 1) ^ (0xEDB88320u & (0u - (c & 1)));
    }
    return ~c;
}

uint32_t slow_adler(const uint8_t* p, size_t n) {
    // With a starting at 1, empty input gives 1, not 0. Reducing after every byte keeps both sums
    // below 65521, so neither overflows and each fits its 16-bit half of the result.
    uint32_t a = 1, b = 0;
    for (size_t i = 0; i < n; ++i) {
        a = (a + p[i]) % 65521;
        b = (b + a) % 65521;
    }
    return (b << 16) | a;
}

// Needs at + 4 <= b.size(). PNG numbers and the Adler-32 are big-endian; the lengths of stored
// blocks are not, so inflate_stored reads those by hand.
uint32_t be32(const Bytes& b, size_t at) {
    return (uint32_t(b[at]) << 24) | (uint32_t(b[at + 1]) << 16) | (uint32_t(b[at + 2]) << 8) | b[at + 3];
}

struct Chunk {
    std::string type;
    Bytes data;
};

// Splits a PNG file into its chunks, checking every length and CRC.
std::vector<Chunk> chunks_of(const Bytes& file) {
    const Bytes sig = {0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A};
    EXPECT_TRUE(file.size() >= 8 && Bytes(file.begin(), file.begin() + 8) == sig);
    std::vector<Chunk> out;
    size_t at = 8;
    // 12 is the size of a chunk without data: four bytes each for length, type and CRC.
    while (at + 12 <= file.size()) {
        const uint32_t len = be32(file, at);
        // A length that runs past the end stops the loop with at short of the file's size, so the
        // comparison after the loop reports it. Stray bytes after the last chunk are caught the
        // same way.
        if (at + 12 + len > file.size()) break;
        Chunk c{std::string(file.begin() + at + 4, file.begin() + at + 8),
                Bytes(file.begin() + at + 8, file.begin() + at + 8 + len)};
        // The CRC covers the type and the data but not the length, hence the start at + 4 and the
        // count 4 + len.
        EXPECT_EQ(be32(file, at + 8 + len), slow_crc(file.data() + at + 4, 4 + len)) << c.type;
        out.push_back(std::move(c));
        at += 12 + len;
    }
    EXPECT_EQ(at, file.size());
    return out;
}

struct Stored {
    Bytes data;
    // Both lists get one entry per block, in stream order, so the same index in each means the
    // same block.
    std::vector<size_t> block_sizes;
    std::vector<int> finals;
};

// Reads a zlib stream of stored deflate blocks, checking header, LEN/NLEN
// and the Adler-32.
Stored inflate_stored(const Bytes& z) {
    Stored s;
    EXPECT_GE(z.size(), 6u);
    EXPECT_EQ(z[0], 0x78);
    EXPECT_EQ(z[1], 0x01);
    // The two header bytes, read as one big-endian number, must divide by 31: 0x7801 = 30721 = 31
    // * 991.
    EXPECT_EQ((z[0] * 256 + z[1]) % 31, 0);
    size_t at = 2;
    for (;;) {
        if (at + 5 > z.size()) {
            ADD_FAILURE() << "truncated block header";
            return s;
        }
        // Bit 0 marks the last block and the next two bits are the type, 0 for stored. The other
        // bits are padding up to the byte border, so the length always starts on the next whole
        // byte.
        const int final = z[at] & 1;
        EXPECT_EQ(z[at] & 0xFE, 0) << "stored block type";
        // Low byte first, followed by the complement: a length of 4 is stored as 04 00 FB FF.
        const size_t len = z[at + 1] | (z[at + 2] << 8);
        const size_t nlen = z[at + 3] | (z[at + 4] << 8);
        EXPECT_EQ(len ^ 0xFFFF, nlen);
        at += 5;
        if (at + len > z.size()) {
            ADD_FAILURE() << "truncated block";
            return s;
        }
        s.data.insert(s.data.end(), z.begin() + at, z.begin() + at + len);
        s.block_sizes.push_back(len);
        s.finals.push_back(final);
        at += len;
        if (final) break;
    }
    // Exactly the four checksum bytes may follow the final block. The Adler-32 is taken over the
    // unpacked data, not over the block headers.
    EXPECT_EQ(at + 4, z.size());
    EXPECT_EQ(be32(z, at), slow_adler(s.data.data(), s.data.size()));
    return s;
}

// Decodes a file of this encoder back to pixels.
std::vector<Colour> decode(const Bytes& file, size_t& w, size_t& h) {
    // w and h are set only once three chunks are found; on the early return they keep the caller's
    // values.
    const std::vector<Chunk> cs = chunks_of(file);
    EXPECT_EQ(cs.size(), 3u);
    if (cs.size() != 3) return {};
    EXPECT_EQ(cs[0].type, "IHDR");
    EXPECT_EQ(cs[1].type, "IDAT");
    EXPECT_EQ(cs[2].type, "IEND");
    EXPECT_TRUE(cs[2].data.empty());
    const Bytes& ih = cs[0].data;
    EXPECT_EQ(ih.size(), 13u);
    w = be32(ih, 0);
    h = be32(ih, 4);
    // After width and height: 8 bits a sample, colour type 2 (RGB without alpha), then the
    // standard compression and filter methods and no interlacing.
    EXPECT_EQ(Bytes(ih.begin() + 8, ih.end()), (Bytes{8, 2, 0, 0, 0}));
    const Stored s = inflate_stored(cs[1].data);
    EXPECT_EQ(s.data.size(), (3 * w + 1) * h);
    std::vector<Colour> px;
    for (size_t r = 0; r < h; ++r) {
        // A row is one filter byte and three bytes a pixel, so red of pixel x is at 1 + 3 * x. The
        // rebuilt colours have a zero top byte, so callers must mask theirs before comparing.
        const uint8_t* row = s.data.data() + r * (3 * w + 1);
        EXPECT_EQ(row[0], 0) << "filter of row " << r;
        for (size_t x = 0; x < w; ++x) {
            px.push_back((Colour(row[1 + 3 * x]) << 16) | (Colour(row[2 + 3 * x]) << 8) | row[3 + 3 * x]);
        }
    }
    return px;
}

TEST(Png, OneRedPixel) {
    const std::vector<Colour> px = {0xFF0000};
    const Bytes file = encode_png(1, 1, px);
    // 8 for the signature, 25 for IHDR (12 + 13), 27 for IDAT (12 + 15) and 12 for the empty IEND.
    ASSERT_EQ(file.size(), 72u);
    const std::vector<Chunk> cs = chunks_of(file);
    ASSERT_EQ(cs.size(), 3u);
    // The row is 00 FF 00 00. Adler's a goes 1, 256, 256, 256 and b goes 1, 257, 513, 769, which
    // gives 0x03010100, the last four bytes.
    EXPECT_EQ(cs[1].data, (Bytes{0x78, 0x01, 0x01, 0x04, 0x00, 0xFB, 0xFF, 0x00, 0xFF, 0x00, 0x00, 0x03, 0x01, 0x01, 0x00}));
    EXPECT_EQ(Bytes(file.end() - 12, file.end()),
              (Bytes{0x00, 0x00, 0x00, 0x00, 0x49, 0x45, 0x4E, 0x44, 0xAE, 0x42, 0x60, 0x82}));
}

TEST(Png, BlockBoundaries) {
    struct Case {
        size_t w, h;
        std::vector<size_t> blocks;
    };
    // A stored block's length has 16 bits, so 65535 bytes is its limit. Data of exactly that size
    // must give one block with no empty one after it, and a single byte more must open a second.
    const Case cases[] = {
        {1456, 15, {65535}},              // (3 * 1456 + 1) * 15 = 65535
        {85, 256, {65535, 1}},            // 256 * 256 = 65536
        // 65536 bytes a row, six rows: six full blocks and one of 6 bytes.
        {21845, 6, {65535, 65535, 65535, 65535, 65535, 65535, 6}},
        {2, 3, {21}},
    };
    std::mt19937 rng(7);
    for (const Case& c : cases) {
        std::vector<Colour> px(c.w * c.h);
        for (Colour& p : px) p = rng() & 0xFFFFFF;
        const Bytes file = encode_png(c.w, c.h, px);
        const std::vector<Chunk> cs = chunks_of(file);
        ASSERT_EQ(cs.size(), 3u);
        const Stored s = inflate_stored(cs[1].data);
        size_t total = 0;
        for (size_t b : s.block_sizes) total += b;
        EXPECT_EQ(total, (3 * c.w + 1) * c.h);
        EXPECT_EQ(s.block_sizes, c.blocks) << c.w << " x " << c.h;
        for (size_t i = 0; i < s.finals.size(); ++i) EXPECT_EQ(s.finals[i], i + 1 == s.finals.size() ? 1 : 0);
        size_t w = 0, h = 0;
        EXPECT_EQ(decode(file, w, h), px);
    }
}

TEST(Png, FileSizesAndRoundTrip) {
    std::vector<Colour> px(1280 * 960);
    for (size_t i = 0; i < px.size(); ++i) px[i] = Colour((i * 2654435761u) & 0xFFFFFF) | (i % 7 == 0 ? 0xFF000000u : 0);
    const Bytes file = encode_png(1280, 960, px);
    // Rows take 3841 * 960 = 3687360 bytes, which need 57 blocks with 5 header bytes each (285).
    // The zlib header and checksum add 6, and the signature and chunk framing 57.
    EXPECT_EQ(file.size(), 3687708u);
    size_t w = 0, h = 0;
    const std::vector<Colour> back = decode(file, w, h);
    EXPECT_EQ(w, 1280u);
    EXPECT_EQ(h, 960u);
    ASSERT_EQ(back.size(), px.size());
    for (size_t i = 0; i < px.size(); ++i) ASSERT_EQ(back[i], px[i] & 0xFFFFFF) << i;
    EXPECT_EQ(encode_png(640, 480, std::vector<Colour>(640 * 480, 0x123456)).size(), 922218u);
}

// A standard decoder: python's zlib reads each file back and compares it
// with the RGB bytes of the canvas.
const char* const ZLIB_CHECK = R"(
import struct, sys, zlib
png, rgb = open(sys.argv[1], 'rb').read(), open(sys.argv[2], 'rb').read()
w, h = int(sys.argv[3]), int(sys.argv[4])
assert png[:8] == b'\x89PNG\r\n\x1a\n'
pos, idat, kinds = 8, b'', []
while pos < len(png):
    n, = struct.unpack('>I', png[pos:pos + 4])
    kind, body = png[pos + 4:pos + 8], png[pos + 8:pos + 8 + n]
    assert struct.unpack('>I', png[pos + 8 + n:pos + 12 + n])[0] == zlib.crc32(kind + body) & 0xFFFFFFFF
    kinds.append(kind)
    if kind == b'IHDR': assert body == struct.pack('>IIBBBBB', w, h, 8, 2, 0, 0, 0)
    if kind == b'IDAT': idat += body
    pos += 12 + n
assert kinds == [b'IHDR', b'IDAT', b'IEND'], kinds
raw = zlib.decompress(idat)
stride = 3 * w + 1
assert len(raw) == stride * h
assert all(raw[r * stride] == 0 for r in range(h))
assert b''.join(raw[r * stride + 1:(r + 1) * stride] for r in range(h)) == rgb
)";

TEST(Png, StandardDecoderReadsThePixels) {
    // The process id keeps test runs going on at the same time out of each other's files.
    const std::filesystem::path dir = std::filesystem::temp_directory_path() / ("tidewick-png-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    {
        // The temporary stream closes at the end of the statement, so the script is fully on disk
        // before Python opens it. The two data files below rely on the same.
        std::ofstream(dir / "check.py") << ZLIB_CHECK;
    }
    struct Size {
        size_t w, h;
    };
    std::mt19937 rng(11);
    for (Size sz : {Size{1, 1}, Size{3, 7}, Size{1456, 15}, Size{85, 256}, Size{21845, 6}}) {
        std::vector<Colour> px(sz.w * sz.h);
        for (Colour& p : px) p = rng();  // top bytes too: they must not reach the file
        const Bytes file = encode_png(sz.w, sz.h, px);
        std::string rgb;
        for (Colour p : px) rgb += {char(p >> 16), char(p >> 8), char(p)};
        std::ofstream(dir / "a.png", std::ios::binary).write(reinterpret_cast<const char*>(file.data()), std::streamsize(file.size()));
        std::ofstream(dir / "a.rgb", std::ios::binary) << rgb;
        const std::string cmd = "python3 '" + (dir / "check.py").string() + "' '" + (dir / "a.png").string() + "' '" +
                                (dir / "a.rgb").string() + "' " + std::to_string(sz.w) + " " + std::to_string(sz.h);
        // The result is a wait status, not an exit code, hence the macros. A failed assertion in
        // the script exits non-zero, and so does the shell when python3 cannot be found, so this
        // test needs it installed.
        const int status = std::system(cmd.c_str());
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << sz.w << " x " << sz.h;
    }
    std::filesystem::remove_all(dir);
}

TEST(Png, NoFileForImpossibleSizes) {
    const std::vector<Colour> px(4, 0);
    EXPECT_TRUE(encode_png(0, 1, px).empty());
    EXPECT_TRUE(encode_png(1, 0, px).empty());
    EXPECT_TRUE(encode_png(3, 2, px).empty());  // fewer pixels than the size
}

TEST(Checksums, AgreeWithTheirDefinitions) {
    // Fixed, well-known results, which do not depend on the slow versions being right.
    const std::string nine = "123456789";
    const auto* p = reinterpret_cast<const uint8_t*>(nine.data());
    EXPECT_EQ(crc32({p, 9}), 0xCBF43926u);
    const std::string wiki = "Wikipedia";
    EXPECT_EQ(adler32({reinterpret_cast<const uint8_t*>(wiki.data()), wiki.size()}), 0x11E60398u);
    EXPECT_EQ(crc32({}), 0u);
    EXPECT_EQ(adler32({}), 1u);
    // Every length around the 16-byte steps, from odd offsets; and long
    // runs of 0xFF, where deferred sums are largest.
    std::mt19937 rng(3);
    Bytes data(200000);
    for (uint8_t& b : data) b = uint8_t(rng());
    for (size_t off = 0; off < 3; ++off) {
        for (size_t n = 0; n < 70; ++n) {
            EXPECT_EQ(crc32({data.data() + off, n}), slow_crc(data.data() + off, n)) << n;
            EXPECT_EQ(adler32({data.data() + off, n}), slow_adler(data.data() + off, n)) << n;
        }
    }
    EXPECT_EQ(crc32(data), slow_crc(data.data(), data.size()));
    EXPECT_EQ(adler32(data), slow_adler(data.data(), data.size()));
    const Bytes ff(100000, 0xFF);
    EXPECT_EQ(adler32(ff), slow_adler(ff.data(), ff.size()));
    EXPECT_EQ(crc32(ff), slow_crc(ff.data(), ff.size()));
    // Continuing a CRC over two parts gives the CRC of the whole.
    EXPECT_EQ(crc32_update(crc32({data.data(), 1000}), {data.data() + 1000, 5000}), crc32({data.data(), 6000}));
}

TEST(Png, WriteChunk) {
    // The byte already present shows that the chunk is appended and shifts every offset below by
    // one.
    Bytes out = {0xAA};
    const Bytes data = {1, 2, 3};
    write_png_chunk(out, "abCD", data);
    ASSERT_EQ(out.size(), 1u + 4 + 4 + 3 + 4);
    EXPECT_EQ(Bytes(out.begin() + 1, out.begin() + 12), (Bytes{0, 0, 0, 3, 'a', 'b', 'C', 'D', 1, 2, 3}));
    // The CRC sits at 1 + 4 + 4 + 3 = 12 and covers the seven bytes of type and data from offset
    // 5.
    EXPECT_EQ(be32(out, 12), slow_crc(out.data() + 5, 7));
}

Canvas patterned(size_t w, size_t h) {
    Canvas c = Canvas::create(w, h);
    // Counting from 1 makes every pixel different and none of them black, so a shifted copy or a
    // bar drawn over the picture cannot pass.
    for (size_t i = 0; i < c.pixels.size(); ++i) c.pixels[i] = Colour(i + 1);
    return c;
}

TEST(BlitCentred, PlainCopyAndBars) {
    // Same size: a plain copy.
    {
        const Canvas c = patterned(640, 480);
        std::vector<uint32_t> buf(640 * 480, 0xDEAD);
        blit_centred(c, buf, 640, 480);
        EXPECT_EQ(buf, c.pixels);
    }
    struct Case {
        // x0 and y0 are where the canvas must start: half the spare room, rounded down. For 645
        // over 640 that is 2, leaving 3 columns on the right.
        size_t canvas_w, canvas_h, buf_w, buf_h, x0, y0;
    };
    const Case cases[] = {
        {800, 600, 1000, 600, 100, 0},  // bars left and right
        {640, 480, 640, 500, 0, 10},    // bars above and below
        {640, 480, 644, 480, 2, 0},     // 4 narrower
        {640, 480, 645, 480, 2, 0},     // 5 narrower: the extra column on the right
        {640, 480, 640, 485, 0, 2},
    };
    for (const Case& k : cases) {
        const Canvas c = patterned(k.canvas_w, k.canvas_h);
        ASSERT_EQ(c.width, k.canvas_w);
        // The non-zero filling shows whether the bars are really written as black rather than left
        // alone.
        std::vector<uint32_t> buf(k.buf_w * k.buf_h, 0xDEAD);
        blit_centred(c, buf, k.buf_w, k.buf_h);
        for (size_t y = 0; y < k.buf_h; ++y) {
            for (size_t x = 0; x < k.buf_w; ++x) {
                const bool inside = x >= k.x0 && x < k.x0 + k.canvas_w && y >= k.y0 && y < k.y0 + k.canvas_h;
                const uint32_t want = inside ? c.pixels[(y - k.y0) * k.canvas_w + (x - k.x0)] : 0u;
                ASSERT_EQ(buf[y * k.buf_w + x], want) << x << "," << y << " in " << k.buf_w << " x " << k.buf_h;
            }
        }
    }
}

TEST(BlitCentred, NeverPastEitherList) {
    // A canvas larger than the buffer shows its top-left part.
    const Canvas big = patterned(640, 480);
    std::vector<uint32_t> small(100 * 50, 0xDEAD);
    blit_centred(big, small, 100, 50);
    EXPECT_EQ(small[0], big.pixels[0]);
    // The last visible pixel is row 49, column 99 in both, but each list uses its own row width:
    // 100 in the buffer, 640 in the canvas.
    EXPECT_EQ(small[49 * 100 + 99], big.pixels[49 * 640 + 99]);
    // A buffer shorter than its stated size is only blackened.
    std::vector<uint32_t> short_buf(10, 0xDEAD);
    blit_centred(big, short_buf, 640, 480);
    EXPECT_EQ(short_buf, std::vector<uint32_t>(10, 0));
}

}  // namespace
