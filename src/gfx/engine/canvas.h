#pragma once
// The software canvas: 32-bit pixels in picture space, the scenery mask,
// the rasteriser's scratch rows, and the one blending operation through
// which every antialiased shape reaches a pixel.
#include <cstddef>
#include <algorithm>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "gfx/engine/tiles.h"

#if defined(__SSE2__)
#include <immintrin.h>
#endif

// 0x00RRGGBB; the pixel format and the form of every colour constant.
using Colour = uint32_t;

inline constexpr float LOGICAL_WIDTH = 640.0f;
inline constexpr float LOGICAL_HEIGHT = 480.0f;
inline constexpr float MIN_SCALE = 0.05f;

enum class MaskMode : uint8_t { Keep = 0, Add = 1, Erase = 2 };

struct Tint {
    float r = 1.0f;
    float g = 1.0f;
    float b = 1.0f;
    Colour haze_colour = 0;
    float haze_amount = 0.0f;  // no haze unless > 0; used up to 1
    bool raw = false;          // paint colours unchanged
};

struct Canvas {
    std::vector<Colour> pixels;         // width x height, row-major, row 0 at the top
    std::vector<uint8_t> mask;          // scenery coverage per pixel, 0..255
    std::vector<Colour> scenery_cache;  // pixels right after the scenery was painted
    std::vector<float> cover;           // rasteriser scratch, width + 2, zero between fills
    std::vector<float> area;            // rasteriser scratch, width + 2, zero between fills
    Tint tint;
    size_t width = 0;
    size_t height = 0;
    uint64_t scenery_key = 0;  // 0 = nothing cached; real keys are odd
    float scale = 1.0f;        // pixels per logical unit
    float clip_bottom = 480.0f;
    bool mask_test = false;
    MaskMode mask_mode = MaskMode::Keep;
    // The tiles painted since the frame began, and those the frame before
    // painted. Outside them the pixels equal the scenery cache, so a frame
    // restores only those, and a window copies only what either painted.
    // The rasteriser marks every fill; code that writes pixels another way
    // marks what it writes (mark_painted_rows, mark_painted_all).
    TileMap painted;
    TileMap painted_before;
    // Tiles where the scenery mask is 255 throughout, which no fill behind
    // the scenery changes; made with the mask.
    TileMap solid;
    uint64_t frame = 0;  // frames begun on this canvas

    // The canvas fitted to a target size in pixels. Aborts when the lists
    // cannot be allocated.
    static Canvas create(size_t target_width, size_t target_height);
    // The same, but nothing when a size computation overflows or the lists
    // cannot be allocated, so that a caller can report it.
    static std::optional<Canvas> try_create(size_t target_width, size_t target_height);
};

// The fitted picture size and scale for a target size (the fit rule),
// without allocating anything.
struct CanvasFit {
    size_t width = 0;
    size_t height = 0;
    float scale = 1.0f;
};
CanvasFit fit_canvas(size_t target_width, size_t target_height);

// Pixels written past the rasteriser: whole rows from r0 to r1 - 1, or
// the whole picture.
inline void mark_painted_rows(Canvas& canvas, size_t r0, size_t r1) {
    mark_tile_rect(canvas.painted, 0, r0, canvas.width, r1);
}
inline void mark_painted_all(Canvas& canvas) { mark_all_tiles(canvas.painted); }

// What a fill of the outline over pixel rows r0 to r1 - 1 can paint.
template <class P>
void mark_fill(Canvas& canvas, std::span<const P> points, size_t r0, size_t r1) {
    mark_outline(canvas.painted, points, canvas.scale, r0, r1, canvas.mask_test ? &canvas.solid : nullptr);
}

// Each channel (a * (256 - w) + b * w) >> 8, w in 0..256; top byte 0.
inline Colour mix_colour(Colour a, Colour b, uint32_t w) {
    const uint32_t iw = 256u - w;
    const uint32_t rb = (((a & 0xFF00FFu) * iw + (b & 0xFF00FFu) * w) >> 8) & 0xFF00FFu;
    const uint32_t gg = (((a & 0xFF00u) * iw + (b & 0xFF00u) * w) >> 8) & 0xFF00u;
    return rb | gg;
}

#if defined(__SSE2__)
// A pixel's bytes in sixteen-bit lanes, in both halves.
inline __m128i colour_lanes(Colour c) {
    const __m128i p = _mm_unpacklo_epi8(_mm_cvtsi32_si128(int32_t(c)), _mm_setzero_si128());
    return _mm_unpacklo_epi64(p, p);
}

// uint32_t(weight) for 0 <= weight < 257 in the lanes of the three colour
// channels of both halves, 0 in those of the top byte: the lane after each
// w holds its zero top half.
inline __m128i weight_lanes(float weight) {
    const __m128i w = _mm_cvttps_epi32(_mm_set1_ps(weight));
    return _mm_shufflehi_epi16(_mm_shufflelo_epi16(w, 0x40), 0x40);
}

// The factors of mix_colour in sixteen-bit lanes: 256 - w and paint * w
// for the colour channels, 0 for the top byte, which so comes out 0.
struct MixLanes {
    __m128i iw;
    __m128i pw;
    MixLanes(__m128i paint, __m128i w)
        : iw(_mm_sub_epi16(_mm_set_epi16(0, 256, 256, 256, 0, 256, 256, 256), w)), pw(_mm_mullo_epi16(paint, w)) {}
    MixLanes(Colour paint, uint32_t w) : MixLanes(colour_lanes(paint), weight_lanes(float(w))) {}
    // mix_colour of four pixels. Every channel sum stays below 2^16.
    __m128i mix4(__m128i v) const {
        const __m128i zero = _mm_setzero_si128();
        const __m128i lo = _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(_mm_unpacklo_epi8(v, zero), iw), pw), 8);
        const __m128i hi = _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(_mm_unpackhi_epi8(v, zero), iw), pw), 8);
        return _mm_packus_epi16(lo, hi);
    }
};

// mix_colour(old, paint, uint32_t(weight)) for 0 <= weight < 257, the
// paint given by colour_lanes.
inline Colour mix_one(Colour old, __m128i paint, float weight) {
    const __m128i w = _mm_shufflelo_epi16(_mm_cvttps_epi32(_mm_set1_ps(weight)), 0x40);
    const __m128i iw = _mm_sub_epi16(_mm_set_epi16(0, 0, 0, 0, 0, 256, 256, 256), w);
    const __m128i v = _mm_unpacklo_epi8(_mm_cvtsi32_si128(int32_t(old)), _mm_setzero_si128());
    const __m128i m = _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(v, iw), _mm_mullo_epi16(paint, w)), 8);
    return Colour(_mm_cvtsi128_si32(_mm_packus_epi16(m, m)));
}

// mix_run with the factors given, count at least 4.
inline void mix_run(Colour* px, size_t count, const MixLanes& lanes) {
    // The last four read before any is written, so that a block
    // overlapping the one before it gets the same values.
    const __m128i last = _mm_loadu_si128(reinterpret_cast<const __m128i*>(px + count - 4));
    size_t k = 0;
    for (; k + 4 <= count; k += 4) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(px + k));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(px + k), lanes.mix4(v));
    }
    if (k < count) _mm_storeu_si128(reinterpret_cast<__m128i*>(px + count - 4), lanes.mix4(last));
}

// mix_run for 1 <= count <= 4 pixels when the four pixels ending at
// px + count lie in the picture: one block, the pixels before px written
// back as they were.
inline void mix_run_back(Colour* px, size_t count, const MixLanes& lanes) {
    alignas(16) static constexpr uint32_t keep[8] = {~0u, ~0u, ~0u, ~0u, 0, 0, 0, 0};
    __m128i* at = reinterpret_cast<__m128i*>(px + count - 4);
    const __m128i v = _mm_loadu_si128(at);
    const __m128i k = _mm_loadu_si128(reinterpret_cast<const __m128i*>(keep + count));
    _mm_storeu_si128(at, _mm_or_si128(_mm_and_si128(k, v), _mm_andnot_si128(k, lanes.mix4(v))));
}
#endif

// mix_colour(px[k], paint, w) for count pixels.
inline void mix_run(Colour* px, size_t count, Colour paint, uint32_t w) {
#if defined(__SSE2__)
    if (count >= 4) {
        mix_run(px, count, MixLanes(paint, w));
        return;
    }
#endif
    for (size_t k = 0; k < count; ++k) px[k] = mix_colour(px[k], paint, w);
}

// mix_colour(px[k], colours[k], w) for count pixels.
inline void mix_run(Colour* px, const Colour* colours, size_t count, uint32_t w) {
    size_t k = 0;
#if defined(__SSE2__)
    if (count >= 4) {
        const __m128i zero = _mm_setzero_si128();
        const __m128i iw = _mm_set1_epi16(int16_t(256u - w));
        const __m128i ww = _mm_set1_epi16(int16_t(w));
        const __m128i rgb = _mm_set1_epi32(0x00FFFFFF);
        for (; k + 4 <= count; k += 4) {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(px + k));
            const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(colours + k));
            const __m128i lo = _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(_mm_unpacklo_epi8(v, zero), iw),
                                                            _mm_mullo_epi16(_mm_unpacklo_epi8(c, zero), ww)),
                                              8);
            const __m128i hi = _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(_mm_unpackhi_epi8(v, zero), iw),
                                                            _mm_mullo_epi16(_mm_unpackhi_epi8(c, zero), ww)),
                                              8);
            _mm_storeu_si128(reinterpret_cast<__m128i*>(px + k), _mm_and_si128(_mm_packus_epi16(lo, hi), rgb));
        }
    }
#endif
    for (; k < count; ++k) px[k] = mix_colour(px[k], colours[k], w);
}

// The colour as painted under the canvas tint (unchanged when raw).
Colour shade_colour(const Canvas& canvas, Colour colour);

// Blends one pixel with the given coverage and updates the mask by the
// canvas mask mode. i must lie below width x height.
inline void blend_pixel(Canvas& canvas, size_t i, Colour colour, float a) {
    uint8_t* mask = canvas.mask.data();
    if (canvas.mask_test) a = a * ((255.0f - float(mask[i])) * 0.003921569f);
    // Written this way round so that a coverage that is not a number
    // paints nothing either.
    if (!(a >= 0.004f)) return;
    Colour* px = canvas.pixels.data();
    if (a > 0.996f) {
        px[i] = colour;
    } else {
        px[i] = mix_colour(px[i], colour, uint32_t(256.0f * a));
    }
    if (canvas.mask_mode == MaskMode::Keep) return;
    const float a1 = a < 1.0f ? a : 1.0f;
    const float m = float(mask[i]);
    float v = canvas.mask_mode == MaskMode::Add ? m + a1 * (255.0f - m) : (1.0f - a1) * m;
    v = v < 0.0f ? 0.0f : (v > 255.0f ? 255.0f : v);
    mask[i] = uint8_t(v);
}

// The mask change of blend_pixel for count pixels from i at one coverage a
// (already at least 0.004), mask_mode Add or Erase.
inline void update_mask_run(Canvas& canvas, size_t i, size_t count, float a) {
    uint8_t* mask = canvas.mask.data() + i;
    const float a1 = a < 1.0f ? a : 1.0f;
    const bool add = canvas.mask_mode == MaskMode::Add;
    if (a1 == 1.0f) {
        // m + (255 - m) and 0 * m are exact for every m.
        std::fill(mask, mask + count, uint8_t(add ? 255 : 0));
        return;
    }
    for (size_t k = 0; k < count; ++k) {
        const float m = float(mask[k]);
        float v = add ? m + a1 * (255.0f - m) : (1.0f - a1) * m;
        v = v < 0.0f ? 0.0f : (v > 255.0f ? 255.0f : v);
        mask[k] = uint8_t(v);
    }
}

// blend_pixel for count pixels from i, each with its own colour and all
// with coverage a, without the mask test.
inline void blend_run_untested(Canvas& canvas, size_t i, const Colour* colours, size_t count, float a) {
    if (!(a >= 0.004f)) return;
    Colour* px = canvas.pixels.data() + i;
    if (a > 0.996f) {
        std::copy(colours, colours + count, px);
    } else {
        mix_run(px, colours, count, uint32_t(256.0f * a));
    }
    if (canvas.mask_mode != MaskMode::Keep) update_mask_run(canvas, i, count, a);
}
