#include "gfx/png.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace {

// Sixteen tables of the reflected polynomial 0xEDB88320: table 0 is the
// classic byte table; table k advances a byte by k further zero bytes, so
// sixteen bytes are folded in per step with the same result as one byte
// at a time.
struct CrcTables {
    std::array<std::array<uint32_t, 256>, 16> t{};
    CrcTables() {
        for (uint32_t n = 0; n < 256; ++n) {
            uint32_t c = n;
            for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[0][n] = c;
        }
        for (uint32_t n = 0; n < 256; ++n) {
            for (size_t k = 1; k < 16; ++k) t[k][n] = (t[k - 1][n] >> 8) ^ t[0][t[k - 1][n] & 0xFF];
        }
    }
};

const CrcTables& crc_tables() {
    static const CrcTables tables;
    return tables;
}

uint32_t load_le32(const uint8_t* p) {
    return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}

void put_be32(uint8_t* p, uint32_t v) {
    p[0] = uint8_t(v >> 24);
    p[1] = uint8_t(v >> 16);
    p[2] = uint8_t(v >> 8);
    p[3] = uint8_t(v);
}

void append_be32(std::vector<uint8_t>& out, uint32_t v) {
    uint8_t b[4];
    put_be32(b, v);
    out.insert(out.end(), b, b + 4);
}

constexpr size_t BLOCK = 65535;

// Adler-32 with the modulo deferred: after at most 5552 bytes the sums
// still fit in 32 bits, so the modulo is taken once per run instead of
// once per byte.
struct Adler {
    uint32_t s1 = 1;
    uint32_t s2 = 0;

    void update(const uint8_t* p, size_t n) {
        constexpr uint32_t MOD = 65521;
        while (n > 0) {
            size_t run = std::min<size_t>(n, 5552);
            n -= run;
            while (run >= 8) {
                s1 += p[0]; s2 += s1;
                s1 += p[1]; s2 += s1;
                s1 += p[2]; s2 += s1;
                s1 += p[3]; s2 += s1;
                s1 += p[4]; s2 += s1;
                s1 += p[5]; s2 += s1;
                s1 += p[6]; s2 += s1;
                s1 += p[7]; s2 += s1;
                p += 8;
                run -= 8;
            }
            while (run-- > 0) {
                s1 += *p++;
                s2 += s1;
            }
            s1 %= MOD;
            s2 %= MOD;
        }
    }
    uint32_t value() const { return (s2 << 16) | s1; }
};

}  // namespace

uint32_t crc32_update(uint32_t crc, std::span<const uint8_t> bytes) {
    const auto& t = crc_tables().t;
    uint32_t c = ~crc;
    const uint8_t* p = bytes.data();
    size_t n = bytes.size();
    while (n >= 16) {
        const uint32_t a = load_le32(p) ^ c;
        const uint32_t b = load_le32(p + 4);
        const uint32_t d = load_le32(p + 8);
        const uint32_t e = load_le32(p + 12);
        c = t[15][a & 0xFF] ^ t[14][(a >> 8) & 0xFF] ^ t[13][(a >> 16) & 0xFF] ^ t[12][a >> 24] ^
            t[11][b & 0xFF] ^ t[10][(b >> 8) & 0xFF] ^ t[9][(b >> 16) & 0xFF] ^ t[8][b >> 24] ^
            t[7][d & 0xFF] ^ t[6][(d >> 8) & 0xFF] ^ t[5][(d >> 16) & 0xFF] ^ t[4][d >> 24] ^
            t[3][e & 0xFF] ^ t[2][(e >> 8) & 0xFF] ^ t[1][(e >> 16) & 0xFF] ^ t[0][e >> 24];
        p += 16;
        n -= 16;
    }
    while (n-- > 0) c = t[0][(c ^ *p++) & 0xFF] ^ (c >> 8);
    return ~c;
}

uint32_t adler32(std::span<const uint8_t> bytes) {
    Adler a;
    a.update(bytes.data(), bytes.size());
    return a.value();
}

void write_png_chunk(std::vector<uint8_t>& out, const char type[4], std::span<const uint8_t> data) {
    append_be32(out, uint32_t(data.size()));
    const size_t start = out.size();
    out.insert(out.end(), type, type + 4);
    out.insert(out.end(), data.begin(), data.end());
    append_be32(out, crc32(std::span<const uint8_t>(out.data() + start, out.size() - start)));
}

std::vector<uint8_t> encode_png(size_t width, size_t height, std::span<const Colour> pixels) {
    if (width == 0 || height == 0 || width > 0xFFFFFFFFu || height > 0xFFFFFFFFu) return {};
    size_t count = 0;
    size_t row_bytes = 0;
    size_t raw_size = 0;
    if (__builtin_mul_overflow(width, height, &count) || pixels.size() < count ||
        __builtin_mul_overflow(width, size_t(3), &row_bytes) || __builtin_add_overflow(row_bytes, 1, &row_bytes) ||
        __builtin_mul_overflow(row_bytes, height, &raw_size)) {
        return {};
    }
    const size_t blocks = raw_size / BLOCK + (raw_size % BLOCK != 0 ? 1 : 0);
    const size_t zlib_size = 2 + blocks * 5 + raw_size + 4;
    // PNG chunks are limited to 2^31 - 1 bytes of data.
    if (zlib_size > 0x7FFFFFFFu) return {};

    static const uint8_t SIGNATURE[8] = {0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A};
    std::vector<uint8_t> out;
    out.reserve(8 + 25 + 12 + zlib_size + 12);
    out.insert(out.end(), SIGNATURE, SIGNATURE + 8);

    uint8_t ihdr[13] = {0, 0, 0, 0, 0, 0, 0, 0, 8, 2, 0, 0, 0};
    put_be32(ihdr, uint32_t(width));
    put_be32(ihdr + 4, uint32_t(height));
    write_png_chunk(out, "IHDR", ihdr);

    // The IDAT chunk is written in place: the stored blocks are filled
    // straight from the pixels, so the image data is never held twice.
    append_be32(out, uint32_t(zlib_size));
    const size_t chunk_start = out.size();
    out.resize(chunk_start + 4 + zlib_size);
    uint8_t* q = out.data() + chunk_start;
    std::memcpy(q, "IDAT", 4);
    q += 4;
    *q++ = 0x78;
    *q++ = 0x01;

    Adler adler;
    size_t block_left = 0;  // bytes still to write into the current block
    size_t raw_left = raw_size;
    // Writes n image bytes from src into the blocks, opening a new block
    // header whenever one is full.
    auto emit = [&](const uint8_t* src, size_t n) {
        while (n > 0) {
            if (block_left == 0) {
                const size_t len = std::min(raw_left, BLOCK);
                q[0] = raw_left <= BLOCK ? 1 : 0;
                q[1] = uint8_t(len);
                q[2] = uint8_t(len >> 8);
                q[3] = uint8_t(~len);
                q[4] = uint8_t(~len >> 8);
                q += 5;
                block_left = len;
            }
            const size_t k = std::min(n, block_left);
            std::memcpy(q, src, k);
            q += k;
            src += k;
            n -= k;
            block_left -= k;
            raw_left -= k;
        }
    };

    // One row at a time through a small buffer that stays in cache: the
    // Adler-32 of the row is taken there, before it is spread into blocks.
    std::vector<uint8_t> row(row_bytes);
    const Colour* px = pixels.data();
    for (size_t r = 0; r < height; ++r) {
        uint8_t* d = row.data();
        *d++ = 0;
        for (size_t x = 0; x < width; ++x) {
            const Colour c = px[x];
            d[0] = uint8_t(c >> 16);
            d[1] = uint8_t(c >> 8);
            d[2] = uint8_t(c);
            d += 3;
        }
        px += width;
        adler.update(row.data(), row_bytes);
        emit(row.data(), row_bytes);
    }
    put_be32(q, adler.value());
    q += 4;

    const uint32_t crc = crc32(std::span<const uint8_t>(out.data() + chunk_start, 4 + zlib_size));
    append_be32(out, crc);
    write_png_chunk(out, "IEND", {});
    return out;
}

void blit_centred(const Canvas& canvas, std::span<uint32_t> buffer, size_t width, size_t height) {
    size_t needed = 0;
    if (__builtin_mul_overflow(width, height, &needed) || buffer.size() < needed) {
        std::fill(buffer.begin(), buffer.end(), 0u);
        return;
    }
    if (canvas.width == width && canvas.height == height && buffer.size() == canvas.pixels.size()) {
        std::copy(canvas.pixels.begin(), canvas.pixels.end(), buffer.begin());
        return;
    }
    std::fill(buffer.begin(), buffer.end(), 0u);
    const size_t w = std::min(canvas.width, width);
    const size_t h = std::min(canvas.height, height);
    if (h == 0 || w == 0) return;
    const size_t x0 = (width - w) / 2;
    const size_t y0 = (height - h) / 2;
    for (size_t r = 0; r < h; ++r) {
        const Colour* src = canvas.pixels.data() + r * canvas.width;
        std::copy(src, src + w, buffer.data() + (y0 + r) * width + x0);
    }
}
