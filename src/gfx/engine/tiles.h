#pragma once
// A record of which square tiles of a picture have been painted: so that a
// frame restores from the scenery cache, and a window copies and shows,
// only the parts that can differ from what is already there.
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

// Tile side in pixels of pictures that stay in the cache.
inline constexpr size_t TILE = 32;

// Pictures at least this large, too large for the cache to keep, stream
// their partial copies.
inline constexpr size_t STREAM_BYTES = size_t(16) << 20;

// The tile side of a width x height picture, a power of two. Finer tiles
// leave more of the pixels a frame did not change out of its copies, but
// split those into more, shorter runs: that pays only where every copied
// byte comes from memory anyway, on pictures too large for the cache
// (tiles of 8 there were slower again).
inline size_t tile_side(size_t width, size_t height) {
    return width * height * sizeof(uint32_t) >= STREAM_BYTES ? TILE / 2 : TILE;
}

struct TileMap {
    size_t width = 0;   // picture size in pixels the record is for
    size_t height = 0;
    size_t side = TILE;  // tile side in pixels, tile_side of the size
    size_t cols = 0;    // tiles across and down
    size_t rows = 0;
    size_t words = 0;   // 64-bit words per row of tiles
    bool all = true;    // every tile counts as painted, whatever the bits say
    std::vector<uint64_t> bits;
    // Scratch of mark_outline: per row of tiles, the x range met so far.
    std::vector<float> lo;
    std::vector<float> hi;
};

// The log2 of the tile side: a pixel's tile is pixel >> tile_shift(map).
inline size_t tile_shift(const TileMap& map) { return size_t(__builtin_ctzll(map.side)); }

// A rectangle of pixels [x, x + w) x [y, y + h).
struct TileRect {
    size_t x = 0;
    size_t y = 0;
    size_t w = 0;
    size_t h = 0;
    bool operator==(const TileRect&) const = default;
};

// The record for a width x height picture, with every tile painted or none.
void reset_tiles(TileMap& map, size_t width, size_t height, bool all);

// Whether the record was made for this picture size. One that was not
// counts as every tile painted.
inline bool tiles_fit(const TileMap& map, size_t width, size_t height) {
    return map.width == width && map.height == height;
}

inline void mark_all_tiles(TileMap& map) { map.all = true; }

// Marks the tiles that meet the pixels [x0, x1) x [y0, y1), cut to the picture.
void mark_tile_rect(TileMap& map, size_t x0, size_t y0, size_t x1, size_t y1);

// Marks, in the row of tiles t, the tiles that meet pixel columns lo to hi
// (both included; any float, cut to the picture), except those set in
// skip when it is given.
void mark_tile_span(TileMap& map, size_t t, float lo, float hi, const TileMap* skip = nullptr);

bool tile_painted(const TileMap& map, size_t col, size_t row);

// Marks every tile that pixel rows r0 to r1 - 1 of a filled outline can
// reach: per row of tiles, the x range of the outline's edges within it
// (scaled by scale), widened by a pixel on each side for the rounding of
// the crossings. An outline with a coordinate that is not finite marks
// those rows whole, since its crossings can land anywhere along them.
// Tiles set in skip (of the same size) are left unmarked: the caller
// knows the fill cannot change them.
template <class P>
void mark_outline(TileMap& map, std::span<const P> points, float scale, size_t r0, size_t r1,
                  const TileMap* skip = nullptr) {
    if (map.all || r0 >= r1 || points.empty()) return;
    if (r1 > map.height) {
        map.all = true;
        return;
    }
    if (skip && (skip->all || !tiles_fit(*skip, map.width, map.height))) skip = nullptr;
    const size_t shift = tile_shift(map);
    const size_t t0 = r0 >> shift;
    const size_t t1 = (r1 - 1) >> shift;
    constexpr float BIG = 1.0e30f;
    auto finite = [](float v) { return v > -BIG && v < BIG; };
    if (t0 == t1) {
        // Within one row of tiles the range of all the points will do.
        float lo = BIG;
        float hi = -BIG;
        for (const P& p : points) {
            const float x = p.x * scale;
            const float y = p.y * scale;
            if (!finite(x) || !finite(y)) {
                mark_tile_span(map, t0, 0.0f, float(map.width), skip);
                return;
            }
            lo = x < lo ? x : lo;
            hi = x > hi ? x : hi;
        }
        mark_tile_span(map, t0, lo - 1.0f, hi + 1.0f, skip);
        return;
    }
    float* lo = map.lo.data();
    float* hi = map.hi.data();
    for (size_t t = t0; t <= t1; ++t) {
        lo[t] = BIG;
        hi[t] = -BIG;
    }
    const float top = float(t0 << shift);
    const float bottom = float((t1 + 1) << shift);
    const size_t n = points.size();
    float ax = points[n - 1].x * scale;
    float ay = points[n - 1].y * scale;
    for (size_t k = 0; k < n; ++k) {
        const float bx = points[k].x * scale;
        const float by = points[k].y * scale;
        if (!finite(bx) || !finite(by) || !finite(ax) || !finite(ay)) {
            for (size_t t = t0; t <= t1; ++t) mark_tile_span(map, t, 0.0f, float(map.width), skip);
            return;
        }
        const float ylo = ay < by ? ay : by;
        const float yhi = ay < by ? by : ay;
        if (yhi >= top && ylo < bottom) {
            const size_t ta = ylo <= top ? t0 : size_t(ylo) >> shift;
            const size_t tb = yhi >= bottom ? t1 : size_t(yhi) >> shift;
            if (ta == tb) {
                const float xl = ax < bx ? ax : bx;
                const float xh = ax < bx ? bx : ax;
                lo[ta] = xl < lo[ta] ? xl : lo[ta];
                hi[ta] = xh > hi[ta] ? xh : hi[ta];
            } else {
                // The edge's x where it enters and leaves each row of tiles.
                const float dx = bx - ax;
                const float dy = by - ay;
                for (size_t t = ta; t <= tb; ++t) {
                    const float y0 = float(t << shift) > ylo ? float(t << shift) : ylo;
                    const float y1 = float((t + 1) << shift) < yhi ? float((t + 1) << shift) : yhi;
                    const float x0 = ax + dx * ((y0 - ay) / dy);
                    const float x1 = ax + dx * ((y1 - ay) / dy);
                    const float xl = x0 < x1 ? x0 : x1;
                    const float xh = x0 < x1 ? x1 : x0;
                    lo[t] = xl < lo[t] ? xl : lo[t];
                    hi[t] = xh > hi[t] ? xh : hi[t];
                }
            }
        }
        ax = bx;
        ay = by;
    }
    for (size_t t = t0; t <= t1; ++t) {
        if (lo[t] <= hi[t]) mark_tile_span(map, t, lo[t] - 1.0f, hi[t] + 1.0f, skip);
    }
}

// Unpainted tiles between painted ones of a row that are joined into one
// run: copying a tile or two more costs less than a copy split in two on
// each of its rows.
inline constexpr size_t TILE_GAP = 2;

// Calls f(t, c0, c1) for each run of tiles c0 to c1 - 1 of the row of
// tiles t painted in a or b (both fitting the same picture), runs with at
// most TILE_GAP unpainted tiles between them joined, rows top to bottom.
// A row whose runs take more than half of it is one run, the whole row:
// rows of the picture follow each other in memory, so that is one copy.
template <class F>
void for_each_tile_run(const TileMap& a, const TileMap& b, F&& f) {
    size_t runs[2 * 64];
    for (size_t t = 0; t < a.rows; ++t) {
        const uint64_t* ra = a.bits.data() + t * a.words;
        const uint64_t* rb = b.bits.data() + t * a.words;
        auto set = [&](size_t c) { return ((ra[c >> 6] | rb[c >> 6]) >> (c & 63)) & 1u; };
        size_t n = 0;
        size_t covered = 0;
        bool whole = false;
        size_t c = 0;
        while (c < a.cols) {
            if (!set(c)) {
                ++c;
                continue;
            }
            const size_t c0 = c;
            size_t end = c + 1;  // one past the last painted tile of the run
            for (size_t k = end; k < a.cols && k <= end + TILE_GAP; ++k) {
                if (set(k)) end = k + 1;
            }
            covered += end - c0;
            if (n == sizeof runs / sizeof runs[0] || 2 * covered > a.cols) {
                whole = true;
                break;
            }
            runs[n++] = c0;
            runs[n++] = end;
            c = end;
        }
        if (whole) {
            f(t, size_t(0), a.cols);
            continue;
        }
        for (size_t i = 0; i < n; i += 2) f(t, runs[i], runs[i + 1]);
    }
}

// The share of the picture's tiles painted in a or b: 1 for a record that
// does not fit the picture or has all set.
double painted_share(const TileMap& a, const TileMap& b, size_t width, size_t height);

// Above this share of its tiles a frame's changes are shown as the whole
// picture of this many pixels (see tile_rects).
inline double whole_share(size_t pixels) { return pixels * sizeof(uint32_t) >= STREAM_BYTES ? 0.25 : 0.45; }

// What copy_tile_runs of a and b copies: its pixels, and the pieces it
// copies them in (a run on one row of pixels, or a whole row of tiles).
struct TileCopyWork {
    size_t pixels = 0;
    size_t pieces = 0;
};
TileCopyWork tile_copy_work(const TileMap& a, const TileMap& b);

// Whether one whole copy of the width x height picture costs less than
// copy_tile_runs of a and b (and for a record that does not fit the
// picture or has all set). Each piece of a partial copy waits for memory
// as it starts, the more so on a picture too large for the cache, so
// scattered runs (rain all over) cost as much as one long copy long
// before they cover the picture, while a compact band (the aurora) is
// copied at about a whole copy's rate per pixel.
bool whole_copy_cheaper(const TileMap& a, const TileMap& b, size_t width, size_t height);

// The painted tiles of a and b together as rectangles of pixels cut to
// the picture, for a window to show: the runs of each row, and runs of
// the same columns in consecutive rows joined into one. Finer tiles than
// TILE are joined into tiles of TILE first, and above whole_share of
// those the whole picture is given: each rectangle is a request of its
// own to the window system, so the finer tiles would multiply them while
// saving little of what is shown. A record that does not fit the
// picture, or has all set, gives the whole picture.
std::vector<TileRect> tile_rects(const TileMap& a, const TileMap& b, size_t width, size_t height);

// Copies n pixels. With stream set, long copies write past the cache: it
// saves reading in what is about to be overwritten, which pays where
// nothing reads the copy soon. Without it they go through the cache, also
// where the C library would write a very long copy past it: a frame
// paints over its restore at once, and would wait for memory again.
void copy_pixels(uint32_t* to, const uint32_t* from, size_t n, bool stream);
// Ends the streamed writes of copy_pixels before anything reads them.
void end_streamed_copies();

// Where copy_tile_runs copies from and to: rows of from_stride and
// to_stride pixels, of which the first width x height are copied (the
// picture, or the part of it a smaller target shows).
struct PixelCopy {
    const uint32_t* from = nullptr;
    size_t from_stride = 0;
    uint32_t* to = nullptr;
    size_t to_stride = 0;
    size_t width = 0;
    size_t height = 0;
    // The copy is read again at once: it goes through the cache however
    // large the picture (otherwise a picture too large for the cache is
    // written past it).
    bool read_soon = false;
};

// Copies the pixels of the runs of tiles painted in a or b (fitting the
// picture), row after row through memory.
void copy_tile_runs(const TileMap& a, const TileMap& b, const PixelCopy& copy);

// The tiles whose mask values (one byte a pixel, width x height) are all
// 255: no fill tested against the mask changes a pixel there.
void mark_solid_tiles(TileMap& map, const uint8_t* mask, size_t width, size_t height);
