#pragma once
// Runs of neighbouring pixels of one row blended several at a time, each
// with exactly the effect of blend_pixel on every pixel of the run in
// turn, for mask_mode Keep. Behind the scenery the mask is looked at
// sixteen bytes at a time: over open sky and sea (all 0) the mask factor
// is exactly 1 and the run is blended as if there were no mask, under
// solid scenery (all 255) nothing can be painted and the pixels are not
// touched, and only a mixed block takes the factor pixel by pixel.
//
// The lane code sits in the small functions at the top, so that it can
// move onto shared lane types without touching the run logic below.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "gfx/engine/canvas.h"

namespace blend_runs {

// blend_pixel's mask factor at mask value 0, as it computes it, is 1:
// over an all-0 block the masked and the unmasked rule are one rule.
static_assert((255.0f - 0.0f) * 0.003921569f == 1.0f);

// The pixels' colour rule of blend_pixel with coverage a already tested
// against the mask: nothing below 0.004 (or for not a number), the colour
// stored above 0.996, else mix_colour with trunc(256 a).
inline void blend_one(Colour& px, Colour colour, float a) {
    if (!(a >= 0.004f)) return;
    px = a > 0.996f ? colour : mix_colour(px, colour, uint32_t(256.0f * a));
}

// blend_pixel's mask factor of one mask value.
inline float mask_factor(uint8_t m) { return (255.0f - float(m)) * 0.003921569f; }

enum class MaskBlock : uint8_t { open, covered, mixed };
inline constexpr size_t MASK_BLOCK = 16;  // pixels whose mask is tested at once

// How the scenery mask covers n <= 16 pixels: all 0, all 255 or neither.
inline MaskBlock mask_block(const uint8_t* m, size_t n) {
#if defined(__SSE2__)
    if (n == 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(m));
        if (_mm_movemask_epi8(_mm_cmpeq_epi8(v, _mm_setzero_si128())) == 0xFFFF) return MaskBlock::open;
        if (_mm_movemask_epi8(_mm_cmpeq_epi8(v, _mm_set1_epi8(-1))) == 0xFFFF) return MaskBlock::covered;
        return MaskBlock::mixed;
    }
#endif
    uint8_t any = 0;
    uint8_t all = 0xFF;
    for (size_t k = 0; k < n; ++k) {
        any |= m[k];
        all &= m[k];
    }
    return any == 0 ? MaskBlock::open : (all == 0xFF ? MaskBlock::covered : MaskBlock::mixed);
}

#if defined(__SSE2__)
// The mask factors of four pixels, each as mask_factor computes it.
inline __m128 mask_factor4(const uint8_t* m) {
    uint32_t four;
    std::memcpy(&four, m, sizeof four);
    const __m128i zero = _mm_setzero_si128();
    const __m128i b = _mm_unpacklo_epi16(_mm_unpacklo_epi8(_mm_cvtsi32_si128(int32_t(four)), zero), zero);
    return _mm_mul_ps(_mm_sub_ps(_mm_set1_ps(255.0f), _mm_cvtepi32_ps(b)), _mm_set1_ps(0.003921569f));
}

// The paint of blend4: its channels in sixteen-bit lanes and the colour
// itself in every pixel lane.
struct Paint4 {
    __m128i channels;
    __m128i colour;
    explicit Paint4(Colour c) : channels(colour_lanes(c)), colour(_mm_set1_epi32(int32_t(c))) {}
};

// blend_one of the four pixels at px with coverages a, one weight per
// pixel: mix_colour's products in sixteen-bit lanes, where every channel
// sum stays below 2^16, and the three outcomes chosen per pixel.
inline void blend4(Colour* px, __m128 a, const Paint4& paint) {
    const __m128 on = _mm_cmpge_ps(a, _mm_set1_ps(0.004f));
    if (_mm_movemask_ps(on) == 0) return;
    const __m128 full = _mm_cmpgt_ps(a, _mm_set1_ps(0.996f));
    const __m128i mixing = _mm_castps_si128(_mm_andnot_ps(full, on));
    // 1..254 where mixing, 0 elsewhere (where the conversion may overflow).
    const __m128i w = _mm_and_si128(_mm_cvttps_epi32(_mm_mul_ps(a, _mm_set1_ps(256.0f))), mixing);
    const __m128i w2 = _mm_or_si128(w, _mm_slli_epi32(w, 16));
    const __m128i channels = _mm_set_epi16(0, -1, -1, -1, 0, -1, -1, -1);
    const __m128i w_lo = _mm_and_si128(_mm_unpacklo_epi32(w2, w2), channels);
    const __m128i w_hi = _mm_and_si128(_mm_unpackhi_epi32(w2, w2), channels);
    const __m128i base = _mm_set_epi16(0, 256, 256, 256, 0, 256, 256, 256);
    const __m128i zero = _mm_setzero_si128();
    const __m128i old = _mm_loadu_si128(reinterpret_cast<const __m128i*>(px));
    const __m128i lo = _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(_mm_unpacklo_epi8(old, zero), _mm_sub_epi16(base, w_lo)),
                                                    _mm_mullo_epi16(paint.channels, w_lo)),
                                      8);
    const __m128i hi = _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(_mm_unpackhi_epi8(old, zero), _mm_sub_epi16(base, w_hi)),
                                                    _mm_mullo_epi16(paint.channels, w_hi)),
                                      8);
    const __m128i mixed = _mm_packus_epi16(lo, hi);
    const __m128i stored = _mm_castps_si128(full);
    __m128i out = _mm_or_si128(_mm_and_si128(mixing, mixed), _mm_andnot_si128(mixing, old));
    out = _mm_or_si128(_mm_and_si128(stored, paint.colour), _mm_andnot_si128(stored, out));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(px), out);
}
#endif

// blend_pixel with mask_test as given (mask non-null) or off (null) for
// n pixels with coverages a.
inline void blend_coverages(Colour* px, const uint8_t* mask, const float* a, size_t n, Colour colour) {
    size_t k = 0;
#if defined(__SSE2__)
    if (n >= 4) {
        const Paint4 paint(colour);
        for (; k + 4 <= n; k += 4) {
            __m128 v = _mm_loadu_ps(a + k);
            if (mask) v = _mm_mul_ps(v, mask_factor4(mask + k));
            blend4(px + k, v, paint);
        }
    }
#endif
    for (; k < n; ++k) blend_one(px[k], colour, mask ? a[k] * mask_factor(mask[k]) : a[k]);
}

// The same with one coverage a for all n pixels.
inline void blend_coverage(Colour* px, const uint8_t* mask, float a, size_t n, Colour colour) {
    size_t k = 0;
#if defined(__SSE2__)
    if (n >= 4) {
        const Paint4 paint(colour);
        const __m128 v = _mm_set1_ps(a);
        for (; k + 4 <= n; k += 4) blend4(px + k, mask ? _mm_mul_ps(v, mask_factor4(mask + k)) : v, paint);
    }
#endif
    for (; k < n; ++k) blend_one(px[k], colour, mask ? a * mask_factor(mask[k]) : a);
}

// blend_one of count pixels at one coverage a, without a mask.
inline void blend_solid(Colour* px, size_t count, Colour colour, float a) {
    if (!(a >= 0.004f)) return;
    if (a > 0.996f) {
        std::fill(px, px + count, colour);
    } else {
        mix_run(px, count, colour, uint32_t(256.0f * a));
    }
}

// blend_pixel (canvas, i + k, colour, coverage k) for the count pixels
// from i, mask_mode Keep, the mask tested as the canvas says. coverages
// (from, n, out) writes the coverages of the run's pixels from .. from +
// n - 1 (n <= 16) to out; it is not asked for pixels under solid
// scenery, which nothing reaches.
template <class Coverages>
void blend_run_by_pixel(Canvas& canvas, size_t i, size_t count, Colour colour, Coverages&& coverages) {
    Colour* px = canvas.pixels.data() + i;
    const uint8_t* mask = canvas.mask.data() + i;
    const bool tested = canvas.mask_test;
    alignas(16) float a[MASK_BLOCK];
    for (size_t k = 0; k < count; k += MASK_BLOCK) {
        const size_t n = std::min(MASK_BLOCK, count - k);
        const MaskBlock b = tested ? mask_block(mask + k, n) : MaskBlock::open;
        if (b == MaskBlock::covered) continue;
        coverages(k, n, a);
        blend_coverages(px + k, b == MaskBlock::mixed ? mask + k : nullptr, a, n, colour);
    }
}

// blend_pixel (canvas, i + k, colour, a) for the count pixels from i, with
// mask_test on and mask_mode Keep.
void blend_masked_run(Canvas& canvas, size_t i, size_t count, Colour colour, float a);

// blend_pixel (canvas, i + k, colours[k], a) for the count pixels from i,
// with mask_test on and mask_mode Keep.
void blend_masked_colours(Canvas& canvas, size_t i, const Colour* colours, size_t count, float a);

}  // namespace blend_runs
