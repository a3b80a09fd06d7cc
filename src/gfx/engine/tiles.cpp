#include "gfx/engine/tiles.h"

#include <algorithm>
#include <cstring>

void reset_tiles(TileMap& map, size_t width, size_t height, bool all) {
    if (!tiles_fit(map, width, height) || map.lo.size() != (height + TILE - 1) / TILE) {
        map.width = width;
        map.height = height;
        map.cols = (width + TILE - 1) / TILE;
        map.rows = (height + TILE - 1) / TILE;
        map.words = (map.cols + 63) / 64;
        map.bits.assign(map.words * map.rows, 0);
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
size_t tile_col(float x, size_t width) {
    if (!(x > 0.0f)) return 0;
    if (!(x < float(width))) return (width - 1) / TILE;
    return std::min(size_t(x), width - 1) / TILE;
}

}  // namespace

void mark_tile_span(TileMap& map, size_t t, float lo, float hi, const TileMap* skip) {
    if (map.all || t >= map.rows || map.cols == 0) return;
    const size_t c0 = tile_col(lo, map.width);
    const size_t c1 = tile_col(hi, map.width);
    if (c0 > c1) return;
    const bool skipping = skip && !skip->all && tiles_fit(*skip, map.width, map.height);
    set_bits(map.bits.data() + t * map.words, c0, c1, skipping ? skip->bits.data() + t * map.words : nullptr);
}

void mark_solid_tiles(TileMap& map, const uint8_t* mask, size_t width, size_t height) {
    reset_tiles(map, width, height, false);
    for (size_t t = 0; t < map.rows; ++t) {
        for (size_t c = 0; c < map.cols; ++c) {
            const size_t x0 = c * TILE;
            const size_t n = std::min(TILE, width - x0);
            bool solid = true;
            for (size_t y = t * TILE; solid && y < std::min((t + 1) * TILE, height); ++y) {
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
    for (size_t t = y0 / TILE; t <= (y1 - 1) / TILE; ++t) {
        set_bits(map.bits.data() + t * map.words, x0 / TILE, (x1 - 1) / TILE);
    }
}

bool tile_painted(const TileMap& map, size_t col, size_t row) {
    if (map.all) return true;
    if (col >= map.cols || row >= map.rows) return false;
    return (map.bits[row * map.words + (col >> 6)] >> (col & 63)) & 1u;
}

std::vector<TileRect> tile_rects(const TileMap& a, const TileMap& b, size_t width, size_t height) {
    std::vector<TileRect> out;
    if (width == 0 || height == 0) return out;
    if (a.all || b.all || !tiles_fit(a, width, height) || !tiles_fit(b, width, height)) {
        out.push_back(TileRect{0, 0, width, height});
        return out;
    }
    // The runs of the row of tiles before, as indices into out; a run of
    // this row with the same columns makes that rectangle taller.
    std::vector<size_t> before;
    std::vector<size_t> now;
    const size_t words = a.words;
    for (size_t t = 0; t < a.rows; ++t) {
        const uint64_t* ra = a.bits.data() + t * words;
        const uint64_t* rb = b.bits.data() + t * words;
        const size_t y = t * TILE;
        const size_t h = std::min(TILE, height - y);
        now.clear();
        size_t k = 0;  // next run of the row before to compare with
        size_t c = 0;
        while (c < a.cols) {
            // The next set bit from c, then the next clear one after it.
            size_t w = c >> 6;
            uint64_t v = (ra[w] | rb[w]) & (~uint64_t(0) << (c & 63));
            while (v == 0 && ++w < words) v = ra[w] | rb[w];
            if (v == 0) break;
            const size_t c0 = (w << 6) + size_t(__builtin_ctzll(v));
            if (c0 >= a.cols) break;
            v = ~(ra[w] | rb[w]) & (~uint64_t(0) << (c0 & 63));
            while (v == 0 && ++w < words) v = ~(ra[w] | rb[w]);
            const size_t c1 = std::min(v == 0 ? words << 6 : (w << 6) + size_t(__builtin_ctzll(v)), a.cols);
            const size_t x = c0 * TILE;
            const size_t x_end = std::min(c1 * TILE, width);
            while (k < before.size() && out[before[k]].x < x) ++k;
            if (k < before.size() && out[before[k]].x == x && out[before[k]].w == x_end - x) {
                out[before[k]].h += h;
                now.push_back(before[k]);
            } else {
                now.push_back(out.size());
                out.push_back(TileRect{x, y, x_end - x, h});
            }
            c = c1;
        }
        before.swap(now);
    }
    return out;
}

void copy_tile_rects(std::span<const TileRect> rects, const uint32_t* from, uint32_t* to, size_t width) {
    for (const TileRect& r : rects) {
        for (size_t y = r.y; y < r.y + r.h; ++y) {
            const size_t at = y * width + r.x;
            std::memcpy(to + at, from + at, r.w * sizeof(uint32_t));
        }
    }
}
