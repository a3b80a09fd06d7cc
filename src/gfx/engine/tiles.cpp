#include "gfx/engine/tiles.h"

#include <algorithm>
#include <cstring>

#if defined(__SSE2__)
#include <immintrin.h>
#endif

namespace {

// Makes map the empty record of a width x height picture in tiles of side.
void shape_tiles(TileMap& map, size_t width, size_t height, size_t side) {
    map.width = width;
    map.height = height;
    map.side = side;
    map.cols = (width + side - 1) / side;
    map.rows = (height + side - 1) / side;
    map.words = (map.cols + 63) / 64;
    map.all = false;
    map.bits.assign(map.words * map.rows, 0);
}

}  // namespace

void reset_tiles(TileMap& map, size_t width, size_t height, bool all) {
    const size_t side = tile_side(width, height);
    if (!tiles_fit(map, width, height) || map.side != side || map.lo.size() != (height + side - 1) / side) {
        shape_tiles(map, width, height, side);
        map.lo.assign(map.rows, 0.0f);
        map.hi.assign(map.rows, 0.0f);
    } else {
        std::fill(map.bits.begin(), map.bits.end(), uint64_t(0));
    }
    map.all = all;
}

namespace {

// Sets the bits c0 to c1 (both included) of one row of tiles, except
// those set in the same row of skip.
void set_bits(uint64_t* row, size_t c0, size_t c1, const uint64_t* skip = nullptr) {
    const size_t w0 = c0 >> 6;
    const size_t w1 = c1 >> 6;
    const uint64_t first = ~uint64_t(0) << (c0 & 63);
    const uint64_t last = ~uint64_t(0) >> (63 - (c1 & 63));
    auto keep = [skip](size_t w) { return skip ? ~skip[w] : ~uint64_t(0); };
    if (w0 == w1) {
        row[w0] |= first & last & keep(w0);
        return;
    }
    row[w0] |= first & keep(w0);
    for (size_t w = w0 + 1; w < w1; ++w) row[w] |= keep(w);
    row[w1] |= last & keep(w1);
}

// A pixel column as a tile column: cut to the picture, not a number as 0.
size_t tile_col(float x, size_t width, size_t shift) {
    if (!(x > 0.0f)) return 0;
    if (!(x < float(width))) return (width - 1) >> shift;
    return std::min(size_t(x), width - 1) >> shift;
}

}  // namespace

void mark_tile_span(TileMap& map, size_t t, float lo, float hi, const TileMap* skip) {
    if (map.all || t >= map.rows || map.cols == 0) return;
    const size_t c0 = tile_col(lo, map.width, tile_shift(map));
    const size_t c1 = tile_col(hi, map.width, tile_shift(map));
    if (c0 > c1) return;
    const bool skipping = skip && !skip->all && tiles_fit(*skip, map.width, map.height);
    set_bits(map.bits.data() + t * map.words, c0, c1, skipping ? skip->bits.data() + t * map.words : nullptr);
}

void mark_solid_tiles(TileMap& map, const uint8_t* mask, size_t width, size_t height) {
    reset_tiles(map, width, height, false);
    const size_t side = map.side;
    for (size_t t = 0; t < map.rows; ++t) {
        for (size_t c = 0; c < map.cols; ++c) {
            const size_t x0 = c * side;
            const size_t n = std::min(side, width - x0);
            bool solid = true;
            for (size_t y = t * side; solid && y < std::min((t + 1) * side, height); ++y) {
                const uint8_t* m = mask + y * width + x0;
                solid = std::all_of(m, m + n, [](uint8_t v) { return v == 255; });
            }
            if (solid) map.bits[t * map.words + (c >> 6)] |= uint64_t(1) << (c & 63);
        }
    }
}

void mark_tile_rect(TileMap& map, size_t x0, size_t y0, size_t x1, size_t y1) {
    if (map.all) return;
    x1 = std::min(x1, map.width);
    y1 = std::min(y1, map.height);
    if (x0 >= x1 || y0 >= y1) return;
    const size_t shift = tile_shift(map);
    for (size_t t = y0 >> shift; t <= (y1 - 1) >> shift; ++t) {
        set_bits(map.bits.data() + t * map.words, x0 >> shift, (x1 - 1) >> shift);
    }
}

bool tile_painted(const TileMap& map, size_t col, size_t row) {
    if (map.all) return true;
    if (col >= map.cols || row >= map.rows) return false;
    return (map.bits[row * map.words + (col >> 6)] >> (col & 63)) & 1u;
}

double painted_share(const TileMap& a, const TileMap& b, size_t width, size_t height) {
    if (a.all || b.all || !tiles_fit(a, width, height) || !tiles_fit(b, width, height)) return 1.0;
    size_t n = 0;
    for (size_t i = 0; i < a.bits.size(); ++i) n += size_t(__builtin_popcountll(a.bits[i] | b.bits[i]));
    return a.cols * a.rows == 0 ? 1.0 : double(n) / double(a.cols * a.rows);
}

TileCopyWork tile_copy_work(const TileMap& a, const TileMap& b) {
    TileCopyWork work;
    for_each_tile_run(a, b, [&](size_t t, size_t c0, size_t c1) {
        const size_t y0 = t * a.side;
        const size_t y1 = std::min(y0 + a.side, a.height);
        const size_t x0 = c0 * a.side;
        const size_t x1 = std::min(c1 * a.side, a.width);
        if (x0 >= x1 || y0 >= y1) return;
        work.pixels += (y1 - y0) * (x1 - x0);
        work.pieces += x0 == 0 && x1 == a.width ? 1 : y1 - y0;
    });
    return work;
}

bool whole_copy_cheaper(const TileMap& a, const TileMap& b, size_t width, size_t height) {
    if (a.all || b.all || !tiles_fit(a, width, height) || !tiles_fit(b, width, height) || a.side != b.side) {
        return true;
    }
    // A piece's start costs about as much as copying this many pixels more
    // (measured on both kinds of picture).
    const size_t pixels = width * height;
    const size_t piece = pixels * sizeof(uint32_t) >= STREAM_BYTES ? 128 : 32;
    const TileCopyWork work = tile_copy_work(a, b);
    return work.pixels + piece * work.pieces >= pixels;
}

namespace {

// The tiles painted in a or b (fitting the same picture) on tiles of the
// larger side, a power of two: each is painted where any of its own is.
TileMap joined_tiles(const TileMap& a, const TileMap& b, size_t side) {
    TileMap m;
    shape_tiles(m, a.width, a.height, side);
    const size_t k = tile_shift(m) - tile_shift(a);
    for (size_t t = 0; t < a.rows; ++t) {
        uint64_t* to = m.bits.data() + (t >> k) * m.words;
        for (size_t w = 0; w < a.words; ++w) {
            uint64_t v = a.bits[t * a.words + w] | b.bits[t * a.words + w];
            while (v != 0) {
                const size_t c = ((w << 6) + size_t(__builtin_ctzll(v))) >> k;
                to[c >> 6] |= uint64_t(1) << (c & 63);
                v &= v - 1;
            }
        }
    }
    return m;
}

// tile_rects of records that fit the picture.
std::vector<TileRect> rects_of_runs(const TileMap& a, const TileMap& b, size_t width, size_t height) {
    std::vector<TileRect> out;
    // The runs of the row of tiles before, as indices into out; a run of
    // this row with the same columns makes that rectangle taller.
    std::vector<size_t> before;
    std::vector<size_t> now;
    size_t row = SIZE_MAX;
    size_t k = 0;  // next run of the row before to compare with
    for_each_tile_run(a, b, [&](size_t t, size_t c0, size_t c1) {
        if (t != row) {
            if (row != SIZE_MAX && t != row + 1) now.clear();  // a row without runs between
            before.swap(now);
            now.clear();
            row = t;
            k = 0;
        }
        const size_t y = t * a.side;
        const size_t h = std::min(a.side, height - y);
        const size_t x = c0 * a.side;
        const size_t w = std::min(c1 * a.side, width) - x;
        while (k < before.size() && out[before[k]].x < x) ++k;
        const bool below = k < before.size() && out[before[k]].x == x && out[before[k]].w == w &&
                           out[before[k]].y + out[before[k]].h == y;
        if (below) {
            out[before[k]].h += h;
            now.push_back(before[k]);
        } else {
            now.push_back(out.size());
            out.push_back(TileRect{x, y, w, h});
        }
    });
    return out;
}

}  // namespace

std::vector<TileRect> tile_rects(const TileMap& a, const TileMap& b, size_t width, size_t height) {
    if (width == 0 || height == 0) return {};
    if (a.all || b.all || !tiles_fit(a, width, height) || !tiles_fit(b, width, height) || a.side != b.side) {
        return {TileRect{0, 0, width, height}};
    }
    if (a.side >= TILE) return rects_of_runs(a, b, width, height);
    const TileMap m = joined_tiles(a, b, TILE);
    if (painted_share(m, m, width, height) > whole_share(width * height)) return {TileRect{0, 0, width, height}};
    return rects_of_runs(m, m, width, height);
}

void copy_pixels(uint32_t* to, const uint32_t* from, size_t n, bool stream) {
#if defined(__SSE2__)
    if (stream && n >= 64) {
        size_t k = 0;
        for (; k < n && (reinterpret_cast<uintptr_t>(to + k) & 15) != 0; ++k) to[k] = from[k];
        for (; k + 4 <= n; k += 4) {
            _mm_stream_si128(reinterpret_cast<__m128i*>(to + k),
                             _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + k)));
        }
        for (; k < n; ++k) to[k] = from[k];
        return;
    }
#else
    (void)stream;
#endif
    // In pieces below the size from which the C library streams its stores.
    constexpr size_t PIECE = 16384;
    for (size_t k = 0; k < n; k += PIECE) std::memcpy(to + k, from + k, std::min(PIECE, n - k) * sizeof(uint32_t));
}

void end_streamed_copies() {
#if defined(__SSE2__)
    _mm_sfence();
#endif
}

void copy_tile_runs(const TileMap& a, const TileMap& b, const PixelCopy& copy) {
    const size_t width = copy.width;
    const size_t height = copy.height;
    // The runs of one row of tiles are gathered first, so that the copy goes
    // through memory pixel row by pixel row.
    size_t runs[2 * 64];
    size_t n = 0;
    size_t row = SIZE_MAX;
    // Short runs on rows far apart in memory each wait for memory when
    // read; their starts are fetched a few rows ahead.
    constexpr size_t AHEAD = 4;
    const bool stream = !copy.read_soon && copy.to_stride * height * sizeof(uint32_t) >= STREAM_BYTES;
    const bool blocks = copy.from_stride == width && copy.to_stride == width;
    auto flush = [&] {
        if (n == 0) return;
        const size_t y0 = row * a.side;
        const size_t y1 = std::min((row + 1) * a.side, height);
        if (blocks && n == 2 && runs[0] == 0 && runs[1] == width) {
            // The whole row of tiles: one block.
            copy_pixels(copy.to + y0 * width, copy.from + y0 * width, (y1 - y0) * width, stream);
            n = 0;
            return;
        }
        auto fetch = [&](size_t y) {
            for (size_t i = 0; i < n; i += 2) {
                for (size_t k = 0; k < std::min<size_t>(runs[i + 1], 64); k += 16) {
                    __builtin_prefetch(copy.from + y * copy.from_stride + runs[i] + k, 0, 3);
                    // Streamed writes need not read their target first.
                    if (!stream) __builtin_prefetch(copy.to + y * copy.to_stride + runs[i] + k, 1, 3);
                }
            }
        };
        for (size_t y = y0; y < std::min(y0 + AHEAD, y1); ++y) fetch(y);
        for (size_t y = y0; y < y1; ++y) {
            if (y + AHEAD < y1) fetch(y + AHEAD);
            for (size_t i = 0; i < n; i += 2) {
                copy_pixels(copy.to + y * copy.to_stride + runs[i], copy.from + y * copy.from_stride + runs[i],
                            runs[i + 1], stream);
            }
        }
        n = 0;
    };
    for_each_tile_run(a, b, [&](size_t t, size_t c0, size_t c1) {
        const size_t x = c0 * a.side;
        if (x >= width || t * a.side >= height) return;
        if (t != row || n == sizeof runs / sizeof runs[0]) {
            flush();
            row = t;
        }
        runs[n++] = x;
        runs[n++] = std::min(c1 * a.side, width) - x;
    });
    flush();
    if (stream) end_streamed_copies();
}
