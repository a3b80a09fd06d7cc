#include "gfx/engine/png.h"

#include <algorithm>
#include <array>
#include <cstring>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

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

#if defined(__x86_64__) || defined(__i386__)
// Adler-32 sums over n blocks of 16 bytes (n at most 347, so no lane can
// overflow): s1 gains the byte sum, s2 the byte sums weighted 16 down to
// 1 plus 16 times every earlier s1.
__attribute__((target("ssse3"))) void adler_blocks(uint32_t& s1, uint32_t& s2, const uint8_t* p, size_t n) {
    const __m128i taps = _mm_setr_epi8(16, 15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1);
    const __m128i ones = _mm_set1_epi16(1);
    const __m128i zero = _mm_setzero_si128();
    __m128i v_ps = _mm_setr_epi32(int(s1 * uint32_t(n)), 0, 0, 0);
    __m128i v_s2 = _mm_setr_epi32(int(s2), 0, 0, 0);
    __m128i v_s1 = zero;
    // Two blocks per step with their own weighted sums, so that the two
    // multiply chains overlap.
    __m128i v_s2b = zero;
    size_t i = 0;
    for (; i + 2 <= n; i += 2) {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * i));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * i + 16));
        v_ps = _mm_add_epi32(v_ps, _mm_add_epi32(_mm_add_epi32(v_s1, v_s1), _mm_sad_epu8(a, zero)));
        v_s1 = _mm_add_epi32(v_s1, _mm_add_epi32(_mm_sad_epu8(a, zero), _mm_sad_epu8(b, zero)));
        v_s2 = _mm_add_epi32(v_s2, _mm_madd_epi16(_mm_maddubs_epi16(a, taps), ones));
        v_s2b = _mm_add_epi32(v_s2b, _mm_madd_epi16(_mm_maddubs_epi16(b, taps), ones));
    }
    for (; i < n; ++i) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * i));
        v_ps = _mm_add_epi32(v_ps, v_s1);
        v_s1 = _mm_add_epi32(v_s1, _mm_sad_epu8(bytes, zero));
        v_s2 = _mm_add_epi32(v_s2, _mm_madd_epi16(_mm_maddubs_epi16(bytes, taps), ones));
    }
    v_s2 = _mm_add_epi32(_mm_add_epi32(v_s2, v_s2b), _mm_slli_epi32(v_ps, 4));
    auto sum = [](__m128i v) {
        alignas(16) uint32_t lanes[4];
        _mm_store_si128(reinterpret_cast<__m128i*>(lanes), v);
        return lanes[0] + lanes[1] + lanes[2] + lanes[3];
    };
    s1 += sum(v_s1);
    s2 = sum(v_s2);
}

bool have_ssse3() {
    static const bool yes = __builtin_cpu_supports("ssse3");
    return yes;
}
#endif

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
#if defined(__x86_64__) || defined(__i386__)
            if (run >= 16 && have_ssse3()) {
                const size_t blocks = run / 16;
                adler_blocks(s1, s2, p, blocks);
                p += 16 * blocks;
                run -= 16 * blocks;
            }
#endif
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

// Writes R, G, B of each pixel.
void pixels_to_rgb_plain(const Colour* px, size_t n, uint8_t* d) {
    for (size_t x = 0; x < n; ++x) {
        const Colour c = px[x];
        d[0] = uint8_t(c >> 16);
        d[1] = uint8_t(c >> 8);
        d[2] = uint8_t(c);
        d += 3;
    }
}

#if defined(__x86_64__) || defined(__i386__)
// Four pixels at a time: one shuffle picks their twelve colour bytes, and
// each 16-byte store is overlapped by the next.
__attribute__((target("ssse3"))) void pixels_to_rgb_ssse3(const Colour* px, size_t n, uint8_t* d) {
    const __m128i pick = _mm_setr_epi8(2, 1, 0, 6, 5, 4, 10, 9, 8, 14, 13, 12, -1, -1, -1, -1);
    size_t x = 0;
    for (; x + 4 <= n; x += 4) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(px + x));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(d), _mm_shuffle_epi8(v, pick));
        d += 12;
    }
    pixels_to_rgb_plain(px + x, n - x, d);
}
#endif

// Writes R, G, B of each pixel; may write up to 4 bytes past the end.
void pixels_to_rgb(const Colour* px, size_t n, uint8_t* d) {
#if defined(__x86_64__) || defined(__i386__)
    if (have_ssse3()) {
        pixels_to_rgb_ssse3(px, n, d);
        return;
    }
#endif
    pixels_to_rgb_plain(px, n, d);
}

}  // namespace

namespace {

// c is the running register (the complement of the CRC so far).
uint32_t crc_by_tables(uint32_t c, const uint8_t* p, size_t n) {
    const auto& t = crc_tables().t;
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
    return c;
}

#if defined(__x86_64__) || defined(__i386__)
// Folds the 128 bits a over the next 128 bits b with the constants k.
__attribute__((target("pclmul,sse4.1"))) inline __m128i fold_clmul(__m128i a, __m128i b, __m128i k) {
    const __m128i lo = _mm_clmulepi64_si128(a, k, 0x00);
    const __m128i hi = _mm_clmulepi64_si128(a, k, 0x11);
    return _mm_xor_si128(_mm_xor_si128(hi, b), lo);
}

// Carry-less multiplication folds 64 bytes at a time into four 128-bit
// lanes and reduces them with a Barrett step, giving the same CRC as the
// tables many times faster. n must be a multiple of 16 and at least 64.
__attribute__((target("pclmul,sse4.1"))) uint32_t crc_by_clmul(uint32_t c, const uint8_t* p, size_t n) {
    alignas(16) static const uint64_t k1k2[2] = {0x0154442bd4, 0x01c6e41596};
    alignas(16) static const uint64_t k3k4[2] = {0x01751997d0, 0x00ccaa009e};
    alignas(16) static const uint64_t k5k0[2] = {0x0163cd6124, 0x0000000000};
    alignas(16) static const uint64_t poly[2] = {0x01db710641, 0x01f7011641};
    auto load = [](const uint8_t* q) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(q)); };

    __m128i x1 = load(p + 0x00), x2 = load(p + 0x10), x3 = load(p + 0x20), x4 = load(p + 0x30);
    x1 = _mm_xor_si128(x1, _mm_cvtsi32_si128(int(c)));
    __m128i x0 = _mm_load_si128(reinterpret_cast<const __m128i*>(k1k2));
    p += 64;
    n -= 64;
    while (n >= 64) {
        const __m128i x5 = _mm_clmulepi64_si128(x1, x0, 0x00);
        const __m128i x6 = _mm_clmulepi64_si128(x2, x0, 0x00);
        const __m128i x7 = _mm_clmulepi64_si128(x3, x0, 0x00);
        const __m128i x8 = _mm_clmulepi64_si128(x4, x0, 0x00);
        x1 = _mm_clmulepi64_si128(x1, x0, 0x11);
        x2 = _mm_clmulepi64_si128(x2, x0, 0x11);
        x3 = _mm_clmulepi64_si128(x3, x0, 0x11);
        x4 = _mm_clmulepi64_si128(x4, x0, 0x11);
        x1 = _mm_xor_si128(_mm_xor_si128(x1, x5), load(p + 0x00));
        x2 = _mm_xor_si128(_mm_xor_si128(x2, x6), load(p + 0x10));
        x3 = _mm_xor_si128(_mm_xor_si128(x3, x7), load(p + 0x20));
        x4 = _mm_xor_si128(_mm_xor_si128(x4, x8), load(p + 0x30));
        p += 64;
        n -= 64;
    }
    x0 = _mm_load_si128(reinterpret_cast<const __m128i*>(k3k4));
    x1 = fold_clmul(x1, x2, x0);
    x1 = fold_clmul(x1, x3, x0);
    x1 = fold_clmul(x1, x4, x0);
    while (n >= 16) {
        x1 = fold_clmul(x1, load(p), x0);
        p += 16;
        n -= 16;
    }
    // 128 bits down to 64, then the Barrett reduction to 32.
    __m128i x2b = _mm_clmulepi64_si128(x1, x0, 0x10);
    const __m128i mask32 = _mm_setr_epi32(~0, 0, ~0, 0);
    x1 = _mm_srli_si128(x1, 8);
    x1 = _mm_xor_si128(x1, x2b);
    x0 = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(k5k0));
    x2b = _mm_srli_si128(x1, 4);
    x1 = _mm_and_si128(x1, mask32);
    x1 = _mm_clmulepi64_si128(x1, x0, 0x00);
    x1 = _mm_xor_si128(x1, x2b);
    x0 = _mm_load_si128(reinterpret_cast<const __m128i*>(poly));
    x2b = _mm_and_si128(x1, mask32);
    x2b = _mm_clmulepi64_si128(x2b, x0, 0x10);
    x2b = _mm_and_si128(x2b, mask32);
    x2b = _mm_clmulepi64_si128(x2b, x0, 0x00);
    x1 = _mm_xor_si128(x1, x2b);
    return uint32_t(_mm_extract_epi32(x1, 1));
}

bool have_clmul() {
    static const bool yes = __builtin_cpu_supports("pclmul") && __builtin_cpu_supports("sse4.1");
    return yes;
}
#endif

}  // namespace

uint32_t crc32_update(uint32_t crc, std::span<const uint8_t> bytes) {
    uint32_t c = ~crc;
    const uint8_t* p = bytes.data();
    size_t n = bytes.size();
#if defined(__x86_64__) || defined(__i386__)
    if (n >= 64 && have_clmul()) {
        const size_t bulk = n & ~size_t(15);
        c = crc_by_clmul(c, p, bulk);
        p += bulk;
        n -= bulk;
    }
#endif
    return ~crc_by_tables(c, p, n);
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

    // The IDAT chunk is appended piece by piece into the reserved space:
    // the stored blocks are filled straight from the rows, so the image
    // data is never held twice nor cleared first.
    append_be32(out, uint32_t(zlib_size));
    static const uint8_t IDAT_START[6] = {'I', 'D', 'A', 'T', 0x78, 0x01};
    out.insert(out.end(), IDAT_START, IDAT_START + 6);
    // The chunk's CRC is taken piece by piece as the pieces are appended,
    // while each row is still in the cache.
    uint32_t crc = crc32(IDAT_START);

    Adler adler;
    size_t block_left = 0;  // bytes still to write into the current block
    size_t raw_left = raw_size;
    // Appends n image bytes, opening a new block header whenever one is
    // full.
    auto emit = [&](const uint8_t* src, size_t n) {
        while (n > 0) {
            if (block_left == 0) {
                const size_t len = std::min(raw_left, BLOCK);
                const uint8_t header[5] = {uint8_t(raw_left <= BLOCK ? 1 : 0), uint8_t(len), uint8_t(len >> 8),
                                           uint8_t(~len), uint8_t(~len >> 8)};
                out.insert(out.end(), header, header + 5);
                crc = crc32_update(crc, header);
                block_left = len;
            }
            const size_t k = std::min(n, block_left);
            out.insert(out.end(), src, src + k);
            crc = crc32_update(crc, {src, k});
            src += k;
            n -= k;
            block_left -= k;
            raw_left -= k;
        }
    };

    // One row at a time through a small buffer that stays in cache: the
    // Adler-32 of the row is taken there, before it is spread into blocks.
    // The buffer has room for the last wide store of the conversion.
    std::vector<uint8_t> row(row_bytes + 16);
    const Colour* px = pixels.data();
    for (size_t r = 0; r < height; ++r) {
        row[0] = 0;
        pixels_to_rgb(px, width, row.data() + 1);
        px += width;
        adler.update(row.data(), row_bytes);
        emit(row.data(), row_bytes);
    }
    uint8_t check[4];
    put_be32(check, adler.value());
    out.insert(out.end(), check, check + 4);
    crc = crc32_update(crc, check);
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

std::vector<TileRect> blit_changed(const Canvas& canvas, std::span<uint32_t> buffer, size_t width, size_t height) {
    size_t needed = 0;
    if (__builtin_mul_overflow(width, height, &needed) || buffer.size() < needed) {
        blit_centred(canvas, buffer, width, height);  // only blackens
        return {};
    }
    if (canvas.pixels.size() != canvas.width * canvas.height) {
        blit_centred(canvas, buffer, width, height);
        return {TileRect{0, 0, width, height}};
    }
    const size_t w = std::min(canvas.width, width);
    const size_t h = std::min(canvas.height, height);
    if (h == 0 || w == 0) return {};
    const size_t x0 = (width - w) / 2;
    const size_t y0 = (height - h) / 2;
    const TileMap& now = canvas.painted;
    const TileMap& before = canvas.painted_before;
    if (whole_copy_cheaper(now, before, canvas.width, canvas.height)) {
        // The bars stay as they are.
        if (w == width && w == canvas.width) {
            std::copy(canvas.pixels.begin(), canvas.pixels.begin() + long(w * h), buffer.begin() + long(y0 * width));
            return {TileRect{x0, y0, w, h}};
        }
        for (size_t y = 0; y < h; ++y) {
            const Colour* src = canvas.pixels.data() + y * canvas.width;
            std::copy(src, src + w, buffer.data() + (y0 + y) * width + x0);
        }
        return {TileRect{x0, y0, w, h}};
    }
    copy_tile_runs(now, before, PixelCopy{canvas.pixels.data(), canvas.width, buffer.data() + y0 * width + x0, width, w, h});
    std::vector<TileRect> rects;
    for (const TileRect& r : tile_rects(now, before, canvas.width, canvas.height)) {
        if (r.x >= w || r.y >= h) continue;
        rects.push_back(TileRect{x0 + r.x, y0 + r.y, std::min(r.w, w - r.x), std::min(r.h, h - r.y)});
    }
    return rects;
}
