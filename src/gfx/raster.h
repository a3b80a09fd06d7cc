#pragma once
// The one coverage rasteriser behind every filled shape: exact coverage
// along x, four sample lines along y, even-odd fill, cut at clip_bottom.
// The per-pixel function is a template parameter so that the inner loop
// has no indirect call.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <vector>

#include "gfx/canvas.h"

struct Point {
    float x = 0.0f;
    float y = 0.0f;
};

namespace raster_detail {

// Float to unsigned with saturation: negative and not-a-number give 0.
inline size_t to_index(float v) {
    if (!(v > 0.0f)) return 0;
    if (v >= 18446744073709551616.0f) return SIZE_MAX;
    return size_t(v);
}

// Minimum and maximum that ignore a not-a-number argument.
inline float fmin_(float a, float b) { return std::fmin(a, b); }
inline float fmax_(float a, float b) { return std::fmax(a, b); }

// Key of the IEEE total order: -NaN < -inf < ... < -0 < +0 < ... < +inf < +NaN.
// Comparing these integers is a strict weak order for every bit pattern,
// so no NaN can upset a sort.
inline int32_t total_order_key(float f) {
    int32_t k;
    std::memcpy(&k, &f, sizeof k);
    return k ^ int32_t(uint32_t(k >> 31) >> 1);
}

inline void sort_crossings(float* xs, size_t n) {
    if (n < 21) {
        for (size_t i = 1; i < n; ++i) {
            const float v = xs[i];
            const int32_t kv = total_order_key(v);
            size_t j = i;
            while (j > 0 && total_order_key(xs[j - 1]) > kv) {
                xs[j] = xs[j - 1];
                --j;
            }
            xs[j] = v;
        }
    } else {
        std::sort(xs, xs + n, [](float a, float b) { return total_order_key(a) < total_order_key(b); });
    }
}

// A list of trivially copyable values that lives on the stack while it is
// small and on the heap only beyond that, so typical fills allocate nothing.
template <class T, size_t N>
struct SmallList {
    std::array<T, N> local;
    std::vector<T> heap;
    T* data_ = local.data();
    size_t size_ = 0;
    size_t cap_ = N;

    SmallList() = default;
    SmallList(const SmallList&) = delete;
    SmallList& operator=(const SmallList&) = delete;

    void clear() { size_ = 0; }
    size_t size() const { return size_; }
    T* data() { return data_; }
    void push_back(T v) {
        if (size_ == cap_) grow(cap_ * 2);
        data_[size_++] = v;
    }
    void resize_keep(size_t n) { size_ = n; }
    void resize_zeroed(size_t n) {
        if (n > cap_) grow(n);
        std::fill(data_, data_ + n, T{});
        size_ = n;
    }
    void grow(size_t want) {
        std::vector<T> bigger(want);
        std::copy(data_, data_ + size_, bigger.begin());
        heap.swap(bigger);
        data_ = heap.data();
        cap_ = want;
    }
};

// One edge of the scaled outline: its first end, its extent and its
// vertical range.
struct Edge {
    float x0, y0, y1, dx, dy, ylo, yhi;
};

template <class F>
concept HasRun = requires(F& f, size_t i, size_t x, size_t r, size_t n, float c) { f.run(i, x, r, n, c); };

}  // namespace raster_detail

// Calls per_pixel(index, column, row, coverage) for every pixel whose
// coverage exceeds 0.004, rows top to bottom and columns left to right,
// with 0.004 < coverage <= 1. A per-pixel function may also offer
// run(index, column, row, count, coverage) for a run of pixels of equal
// coverage; it must have the same effect as calling it per pixel.
// The per-pixel function may read and write the canvas pixels and mask
// but must not start another fill on the same canvas.
template <class PerPixel>
void rasterise_polygon(Canvas& canvas, std::span<const Point> points, PerPixel&& per_pixel) {
    using namespace raster_detail;
    const size_t n = points.size();
    if (n < 3) return;

    const float scale = canvas.scale;
    SmallList<Point, 160> pts;
    float min_y = 3.4028235e38f;
    float max_y = -3.4028235e38f;
    for (const Point& p : points) {
        const Point q{p.x * scale, p.y * scale};
        pts.push_back(q);
        if (q.y == q.y) {
            if (q.y < min_y) min_y = q.y;
            if (q.y > max_y) max_y = q.y;
        }
    }
    if (std::isinf(min_y) || std::isinf(max_y)) return;

    const size_t width = canvas.width;
    const size_t height = canvas.height;
    const float fheight = float(height);
    const float fwidth = float(width);
    const float c = fmin_(scale * canvas.clip_bottom, fheight);
    const size_t r0 = to_index(std::floor(min_y));
    const size_t r1 = std::min(height, to_index(fmax_(0.0f, fmin_(std::ceil(max_y), std::ceil(c)))));
    if (r0 >= r1) return;

    float* cover = canvas.cover.data();
    float* area = canvas.area.data();
    const Point* pp = pts.data();

    // The edges that can cross a sample line, in order of their upper end,
    // so that each line tests only the edges spanning it. Horizontal edges
    // never cross. An edge with an end that is not a number is tested on
    // every line by the plain rule (a comparison with it is false).
    SmallList<Edge, 160> edges;
    SmallList<Edge, 8> odd_edges;
    for (size_t e = 0; e < n; ++e) {
        const Point& a = pp[e];
        const Point& b = pp[e + 1 == n ? 0 : e + 1];
        const Edge edge{a.x, a.y, b.y, b.x - a.x, b.y - a.y, a.y < b.y ? a.y : b.y, a.y < b.y ? b.y : a.y};
        if (!(a.y == a.y) || !(b.y == b.y)) {
            odd_edges.push_back(edge);
        } else if (a.y != b.y) {
            edges.push_back(edge);
        }
    }
    Edge* ev = edges.data();
    const size_t ne = edges.size();
    if (ne < 24) {
        for (size_t i = 1; i < ne; ++i) {
            const Edge v = ev[i];
            size_t j = i;
            while (j > 0 && ev[j - 1].ylo > v.ylo) {
                ev[j] = ev[j - 1];
                --j;
            }
            ev[j] = v;
        }
    } else {
        std::sort(ev, ev + ne, [](const Edge& a, const Edge& b) { return a.ylo < b.ylo; });
    }
    SmallList<uint32_t, 160> active;
    size_t next_edge = 0;

    // One bit per scratch cell written during the current row: between two
    // written cells the coverage is constant, so those runs are handed on
    // without reading the scratch rows cell by cell.
    SmallList<uint64_t, 128> touched;
    touched.resize_zeroed((width + 2 + 63) / 64);
    uint64_t* bits = touched.data();
    auto mark = [bits](size_t x) { bits[x >> 6] |= uint64_t(1) << (x & 63); };

    SmallList<float, 64> crossings;

    for (size_t r = r0; r < r1; ++r) {
        bool any = false;
        size_t min_col = SIZE_MAX;
        size_t max_col = 0;
        const float fr = float(r);
        for (int k = 0; k < 4; ++k) {
            const float y = (float(k) + 0.5f) * 0.25f + fr;
            if (y >= c) break;
            crossings.clear();
            while (next_edge < ne && ev[next_edge].ylo <= y) active.push_back(uint32_t(next_edge++));
            // Sample lines only move down, so an edge whose lower end is
            // passed never comes back.
            uint32_t* act = active.data();
            size_t na = active.size();
            for (size_t i = 0; i < na;) {
                const Edge& e = ev[act[i]];
                if (e.yhi <= y) {
                    act[i] = act[--na];
                    continue;
                }
                crossings.push_back(e.x0 + e.dx * ((y - e.y0) / e.dy));
                ++i;
            }
            active.resize_keep(na);
            for (size_t i = 0; i < odd_edges.size(); ++i) {
                const Edge& e = odd_edges.data()[i];
                if ((e.y0 <= y) != (e.y1 <= y)) crossings.push_back(e.x0 + e.dx * ((y - e.y0) / e.dy));
            }
            const size_t nc = crossings.size();
            if (nc < 2) continue;
            float* xs = crossings.data();
            sort_crossings(xs, nc);
            for (size_t j = 0; j + 1 < nc; j += 2) {
                // Not a number gives 0 and the width.
                const float xa = xs[j] > 0.0f ? xs[j] : 0.0f;
                const float xb = xs[j + 1] < fwidth ? xs[j + 1] : fwidth;
                if (!(xa < xb)) continue;
                const size_t ia = size_t(xa);
                const size_t ib = size_t(xb);
                if (ia == ib) {
                    area[ia] += (xb - xa) * 0.25f;
                    mark(ia);
                } else {
                    area[ia] += ((float(ia) + 1.0f) - xa) * 0.25f;
                    cover[ia + 1] += 0.25f;
                    cover[ib] += -0.25f;
                    area[ib] += (xb - float(ib)) * 0.25f;
                    mark(ia);
                    mark(ia + 1);
                    mark(ib);
                }
                any = true;
                if (ia < min_col) min_col = ia;
                if (ib > max_col) max_col = ib;
            }
        }
        if (!any) continue;

        const size_t row_base = r * width;
        float acc = 0.0f;
        size_t prev = SIZE_MAX;  // last written cell visited
        for (size_t w = min_col >> 6; w <= (max_col >> 6); ++w) {
            uint64_t word = bits[w];
            bits[w] = 0;
            while (word != 0) {
                const size_t x = (w << 6) + size_t(__builtin_ctzll(word));
                word &= word - 1;
                // The untouched cells since the previous written one all
                // hold zero, so their coverage is the running sum.
                if (prev != SIZE_MAX && x > prev + 1 && acc > 0.004f) {
                    const size_t x0 = prev + 1;
                    const size_t x1 = std::min(x, width);
                    if (x0 < x1) {
                        const float v = acc < 1.0f ? acc : 1.0f;
                        if constexpr (HasRun<PerPixel>) {
                            per_pixel.run(row_base + x0, x0, r, x1 - x0, v);
                        } else {
                            for (size_t xi = x0; xi < x1; ++xi) per_pixel(row_base + xi, xi, r, v);
                        }
                    }
                }
                acc += cover[x];
                const float v = area[x] + acc;
                cover[x] = 0.0f;
                area[x] = 0.0f;
                if (x < width && v > 0.004f) per_pixel(row_base + x, x, r, v < 1.0f ? v : 1.0f);
                prev = x;
            }
        }
        cover[max_col + 1] = 0.0f;
    }
}

// The polygon in one colour, shaded by the canvas tint and blended with
// the given alpha.
void fill_polygon(Canvas& canvas, std::span<const Point> points, Colour colour, float alpha);

// The rectangle with corners (x, y) and (x + w, y + h), alpha 1.
void fill_rect(Canvas& canvas, float x, float y, float w, float h, Colour colour);
