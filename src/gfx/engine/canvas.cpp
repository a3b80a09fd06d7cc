#include "gfx/engine/canvas.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <stdexcept>
#include <utility>

#if defined(__linux__)
#include <sys/mman.h>
#include <unistd.h>
#endif

namespace {

// Rounds to nearest with halves away from zero and converts with
// saturation (negative and not-a-number give 0).
size_t round_to_size(float v) {
    const float r = std::round(v);
    if (!(r > 0.0f)) return 0;
    if (r >= 18446744073709551616.0f) return SIZE_MAX;
    return size_t(r);
}

bool checked_mul(size_t a, size_t b, size_t& out) { return !__builtin_mul_overflow(a, b, &out); }

// Fills walk the picture down its rows, each a long stride from the last,
// so a large picture held in small pages spends much of a fill on page
// table look-ups. Before the list is first written, ask for large pages
// for it; a refusal changes nothing.
template <class T>
void assign_in_large_pages(std::vector<T>& list, size_t count, T value) {
    list.reserve(count);
#if defined(__linux__) && defined(MADV_HUGEPAGE)
    const size_t bytes = count * sizeof(T);
    const long page_size = sysconf(_SC_PAGESIZE);
    if (bytes >= (size_t(4) << 20) && page_size > 0) {
        const uintptr_t page = uintptr_t(page_size);
        const uintptr_t begin = (reinterpret_cast<uintptr_t>(list.data()) + page - 1) & ~(page - 1);
        const uintptr_t end = (reinterpret_cast<uintptr_t>(list.data()) + bytes) & ~(page - 1);
        if (begin < end) madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
    }
#endif
    list.assign(count, value);
}

}  // namespace

CanvasFit fit_canvas(size_t target_width, size_t target_height) {
    const float sw = float(target_width) / 640.0f;
    const float sh = float(target_height) / 480.0f;
    float s = sw < sh ? sw : sh;
    const float scale = s > MIN_SCALE ? s : MIN_SCALE;
    const size_t pw = round_to_size(640.0f * scale);
    const size_t ph = round_to_size(480.0f * scale);
    CanvasFit fit;
    fit.scale = scale;
    fit.width = pw == 0 ? 1 : (pw < target_width ? pw : target_width);
    fit.height = ph == 0 ? 1 : (ph < target_height ? ph : target_height);
    return fit;
}

std::optional<Canvas> Canvas::try_create(size_t target_width, size_t target_height) {
    const CanvasFit fit = fit_canvas(target_width, target_height);
    size_t count = 0;
    size_t bytes = 0;
    size_t row = 0;
    // Every list size, in elements and in bytes, must be representable
    // before anything is asked of the allocator.
    if (!checked_mul(fit.width, fit.height, count) || !checked_mul(count, sizeof(Colour), bytes) ||
        __builtin_add_overflow(fit.width, size_t(2), &row) || !checked_mul(row, sizeof(float), bytes)) {
        return std::nullopt;
    }
    try {
        Canvas c;
        assign_in_large_pages<Colour>(c.pixels, count, 0);
        assign_in_large_pages<uint8_t>(c.mask, count, 0);
        c.cover.assign(row, 0.0f);
        c.area.assign(row, 0.0f);
        c.width = fit.width;
        c.height = fit.height;
        c.scale = fit.scale;
        // Nothing is known about what was shown before.
        reset_tiles(c.painted, c.width, c.height, true);
        reset_tiles(c.painted_before, c.width, c.height, true);
        reset_tiles(c.solid, c.width, c.height, false);
        return c;
    } catch (const std::bad_alloc&) {
        return std::nullopt;
    } catch (const std::length_error&) {
        return std::nullopt;
    }
}

Canvas Canvas::create(size_t target_width, size_t target_height) {
    std::optional<Canvas> c = try_create(target_width, target_height);
    if (!c) {
        // Like any failed allocation: an out-of-memory end.
        std::fputs("error: out of memory\n", stderr);
        std::abort();
    }
    return std::move(*c);
}

Colour shade_colour(const Canvas& canvas, Colour colour) {
    const Tint& t = canvas.tint;
    if (t.raw) return colour;
    auto channel = [](uint32_t c, float m) -> uint32_t {
        float v = float(c) * m;
        if (!(v > 0.0f)) return 0;  // negative or not a number
        if (v > 255.0f) v = 255.0f;
        return uint32_t(v);
    };
    const Colour shaded = (channel((colour >> 16) & 0xFF, t.r) << 16) | (channel((colour >> 8) & 0xFF, t.g) << 8) |
                          channel(colour & 0xFF, t.b);
    if (t.haze_amount > 0.0f) {
        const float amount = t.haze_amount < 1.0f ? t.haze_amount : 1.0f;
        return mix_colour(shaded, t.haze_colour & 0xFFFFFFu, uint32_t(amount * 256.0f));
    }
    return shaded;
}
