#pragma once
// A few lane types over the processor's vector registers, so that the
// painter's lane code reads as arithmetic: four floats (F4) and four
// 32-bit integers (I4), eight of each (F8, I8), sixteen (F16, I16), and
// per width a mask (M4, M8, M16) of the lanes where a test held. Each
// operation is the one instruction of its name (or the short fixed
// sequence noted), so every lane gets the IEEE result of the one-value
// operation. Here too: float keys in total order, sixteen bytes tested at
// once, pixel mixes, and the one choice of how many lanes this processor
// works at once.
#include <cstddef>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <immintrin.h>
#endif

// Every lane operation is inlined where it is used, so that splitting code
// into named helpers leaves the instructions as they were.
#define LANES_INLINE __attribute__((always_inline)) inline

// The eight- and sixteen-lane instructions exist on this processor family
// only, and are used only where lane_width() reports them.
#if defined(__SSE2__) && (defined(__x86_64__) || defined(__i386__))
#define TIDEWICK_WIDE_LANES 1
// Functions built for the eight-lane (or sixteen-lane) instructions; they
// may run only where the processor has them.
#define EIGHT_LANES __attribute__((target("avx2")))
#define SIXTEEN_LANES __attribute__((target("avx2,avx512f,avx512bw")))
#define LANES8_INLINE __attribute__((always_inline, target("avx2"))) inline
#define LANES16_INLINE __attribute__((always_inline, target("avx2,avx512f,avx512bw"))) inline
#endif

namespace lanes {

// How many float lanes this processor works at once: 16 or 8 where it has
// the instructions for them, otherwise 4 (1 on other processor families
// without lanes). Detected once; every choice of a wider path starts
// from it.
int detect_lane_width();
inline int lane_width() {
    static const int width = detect_lane_width();
    return width;
}

#if defined(__SSE2__)

struct F4 {
    __m128 v;
};
struct I4 {
    __m128i v;
};
// All ones in the lanes where a test held, zero elsewhere.
struct M4 {
    __m128 v;
};

// Four floats.
LANES_INLINE F4 splat(float x) { return {_mm_set1_ps(x)}; }
LANES_INLINE F4 f4(float a, float b, float c, float d) { return {_mm_setr_ps(a, b, c, d)}; }
LANES_INLINE F4 load(const float* p) { return {_mm_loadu_ps(p)}; }
LANES_INLINE F4 load_aligned(const float* p) { return {_mm_load_ps(p)}; }
LANES_INLINE void store(float* p, F4 a) { _mm_storeu_ps(p, a.v); }
LANES_INLINE void store_aligned(float* p, F4 a) { _mm_store_ps(p, a.v); }
LANES_INLINE F4 operator+(F4 a, F4 b) { return {_mm_add_ps(a.v, b.v)}; }
LANES_INLINE F4 operator-(F4 a, F4 b) { return {_mm_sub_ps(a.v, b.v)}; }
LANES_INLINE F4 operator*(F4 a, F4 b) { return {_mm_mul_ps(a.v, b.v)}; }
LANES_INLINE F4 operator/(F4 a, F4 b) { return {_mm_div_ps(a.v, b.v)}; }
// Comparisons as in C: false where a value is not a number.
LANES_INLINE M4 operator<(F4 a, F4 b) { return {_mm_cmplt_ps(a.v, b.v)}; }
LANES_INLINE M4 operator<=(F4 a, F4 b) { return {_mm_cmple_ps(a.v, b.v)}; }
LANES_INLINE M4 operator>(F4 a, F4 b) { return {_mm_cmpgt_ps(a.v, b.v)}; }
LANES_INLINE M4 operator>=(F4 a, F4 b) { return {_mm_cmpge_ps(a.v, b.v)}; }
LANES_INLINE M4 operator==(F4 a, F4 b) { return {_mm_cmpeq_ps(a.v, b.v)}; }
// The smaller and the larger; where either is not a number, b.
LANES_INLINE F4 min(F4 a, F4 b) { return {_mm_min_ps(a.v, b.v)}; }
LANES_INLINE F4 max(F4 a, F4 b) { return {_mm_max_ps(a.v, b.v)}; }
// a where m holds, b elsewhere (three instructions).
LANES_INLINE F4 select(M4 m, F4 a, F4 b) { return {_mm_or_ps(_mm_and_ps(m.v, a.v), _mm_andnot_ps(m.v, b.v))}; }
// a where m holds, +0 elsewhere.
LANES_INLINE F4 keep(M4 m, F4 a) { return {_mm_and_ps(m.v, a.v)}; }

// Four 32-bit integers.
LANES_INLINE I4 splat(int32_t x) { return {_mm_set1_epi32(x)}; }
LANES_INLINE I4 i4(int32_t a, int32_t b, int32_t c, int32_t d) { return {_mm_setr_epi32(a, b, c, d)}; }
LANES_INLINE I4 load(const int32_t* p) { return {_mm_loadu_si128(reinterpret_cast<const __m128i*>(p))}; }
LANES_INLINE void store(int32_t* p, I4 a) { _mm_storeu_si128(reinterpret_cast<__m128i*>(p), a.v); }
LANES_INLINE void store_aligned(int32_t* p, I4 a) { _mm_store_si128(reinterpret_cast<__m128i*>(p), a.v); }
// As pixels, four colours.
LANES_INLINE I4 load(const uint32_t* p) { return {_mm_loadu_si128(reinterpret_cast<const __m128i*>(p))}; }
LANES_INLINE void store(uint32_t* p, I4 a) { _mm_storeu_si128(reinterpret_cast<__m128i*>(p), a.v); }
// The four bytes at p, each in the low byte of its lane (a load and two
// widenings); with to_f32 the floats 0..255.
LANES_INLINE I4 load_widened(const uint8_t* p) {
    uint32_t four;
    std::memcpy(&four, p, sizeof four);
    const __m128i zero = _mm_setzero_si128();
    return {_mm_unpacklo_epi16(_mm_unpacklo_epi8(_mm_cvtsi32_si128(int32_t(four)), zero), zero)};
}
LANES_INLINE I4 operator+(I4 a, I4 b) { return {_mm_add_epi32(a.v, b.v)}; }
LANES_INLINE I4 operator&(I4 a, I4 b) { return {_mm_and_si128(a.v, b.v)}; }
LANES_INLINE I4 operator^(I4 a, I4 b) { return {_mm_xor_si128(a.v, b.v)}; }
LANES_INLINE M4 operator==(I4 a, I4 b) { return {_mm_castsi128_ps(_mm_cmpeq_epi32(a.v, b.v))}; }
LANES_INLINE M4 operator>(I4 a, I4 b) { return {_mm_castsi128_ps(_mm_cmpgt_epi32(a.v, b.v))}; }
LANES_INLINE M4 operator<(I4 a, I4 b) { return {_mm_castsi128_ps(_mm_cmplt_epi32(a.v, b.v))}; }
LANES_INLINE I4 select(M4 m, I4 a, I4 b) {
    const __m128i k = _mm_castps_si128(m.v);
    return {_mm_or_si128(_mm_and_si128(k, a.v), _mm_andnot_si128(k, b.v))};
}
LANES_INLINE I4 keep(M4 m, I4 a) { return {_mm_and_si128(_mm_castps_si128(m.v), a.v)}; }
// count + 1 in the lanes where m holds.
LANES_INLINE I4 plus_one_where(M4 m, I4 count) { return {_mm_sub_epi32(count.v, _mm_castps_si128(m.v))}; }

// Truncation toward zero, and back.
LANES_INLINE I4 to_i32(F4 a) { return {_mm_cvttps_epi32(a.v)}; }
LANES_INLINE F4 to_f32(I4 a) { return {_mm_cvtepi32_ps(a.v)}; }

// Masks: the lanes where both or one of two tests held, or a but not b; the lanes
// as the low four bits (lane k as bit k); whether any lane holds.
LANES_INLINE M4 operator&(M4 a, M4 b) { return {_mm_and_ps(a.v, b.v)}; }
LANES_INLINE M4 operator^(M4 a, M4 b) { return {_mm_xor_ps(a.v, b.v)}; }
LANES_INLINE M4 but_not(M4 a, M4 b) { return {_mm_andnot_ps(b.v, a.v)}; }
LANES_INLINE M4 all_lanes() { return {_mm_castsi128_ps(_mm_set1_epi32(-1))}; }
LANES_INLINE unsigned bits(M4 m) { return unsigned(_mm_movemask_ps(m.v)); }
LANES_INLINE bool any(M4 m) { return _mm_movemask_epi8(_mm_castps_si128(m.v)) != 0; }

// Sixteen bytes. A comparison gives all ones in the bytes where it held,
// and bits takes each byte's top bit (byte k as bit k).
struct B16 {
    __m128i v;
};
LANES_INLINE B16 splat_bytes(uint8_t x) { return {_mm_set1_epi8(int8_t(x))}; }
LANES_INLINE B16 load_bytes(const uint8_t* p) { return {_mm_loadu_si128(reinterpret_cast<const __m128i*>(p))}; }
LANES_INLINE B16 operator==(B16 a, B16 b) { return {_mm_cmpeq_epi8(a.v, b.v)}; }
LANES_INLINE unsigned bits(B16 m) { return unsigned(_mm_movemask_epi8(m.v)); }

// Four colours' channels in sixteen-bit lanes, as a mix takes its paint:
// those of the first two, so for a colour in every lane that colour twice.
LANES_INLINE I4 channel_lanes(I4 colours) { return {_mm_unpacklo_epi8(colours.v, _mm_setzero_si128())}; }
// mix_colour(old[k], paint, w[k]) for four pixels with weights w of
// 0..256; paint as channel_lanes of a colour in every lane. The top byte
// gets weight 0 on both sides and so comes out 0; every channel sum stays
// below 2^16.
LANES_INLINE I4 mix_colours(I4 old, I4 paint, I4 w) {
    const __m128i zero = _mm_setzero_si128();
    // Each pixel's weight in the three sixteen-bit lanes of its channels.
    const __m128i w2 = _mm_or_si128(w.v, _mm_slli_epi32(w.v, 16));
    const __m128i channels = _mm_set_epi16(0, -1, -1, -1, 0, -1, -1, -1);
    const __m128i wlo = _mm_and_si128(_mm_unpacklo_epi32(w2, w2), channels);
    const __m128i whi = _mm_and_si128(_mm_unpackhi_epi32(w2, w2), channels);
    const __m128i full_weight = _mm_set_epi16(0, 256, 256, 256, 0, 256, 256, 256);
    const __m128i lo = _mm_srli_epi16(
        _mm_add_epi16(_mm_mullo_epi16(_mm_unpacklo_epi8(old.v, zero), _mm_sub_epi16(full_weight, wlo)),
                      _mm_mullo_epi16(paint.v, wlo)),
        8);
    const __m128i hi = _mm_srli_epi16(
        _mm_add_epi16(_mm_mullo_epi16(_mm_unpackhi_epi8(old.v, zero), _mm_sub_epi16(full_weight, whi)),
                      _mm_mullo_epi16(paint.v, whi)),
        8);
    return {_mm_packus_epi16(lo, hi)};
}

// Keys of the IEEE total order of four floats, as total_order_key:
// -NaN < -inf < ... < -0 < +0 < ... < +inf < +NaN compare as integers.
// The same function turns a key back into its float.
LANES_INLINE I4 key_bits(I4 bits) { return {_mm_xor_si128(bits.v, _mm_srli_epi32(_mm_srai_epi32(bits.v, 31), 1))}; }
LANES_INLINE I4 key_of(F4 a) { return key_bits(I4{_mm_castps_si128(a.v)}); }
LANES_INLINE F4 float_of_key(I4 key) { return {_mm_castsi128_ps(key_bits(key).v)}; }
// The smaller key into a and the larger into b, lane by lane.
LANES_INLINE void order_keys(I4& a, I4& b) {
    const I4 d = keep(a > b, a ^ b);
    a = a ^ d;
    b = b ^ d;
}

#endif  // __SSE2__

#ifdef TIDEWICK_WIDE_LANES

// The same four lanes by the one-instruction forms of the eight-lane
// processors, for functions built for them.
LANES8_INLINE I4 blend(M4 m, I4 a, I4 b) { return {_mm_blendv_epi8(b.v, a.v, _mm_castps_si128(m.v))}; }
LANES8_INLINE F4 blend(M4 m, F4 a, F4 b) { return {_mm_blendv_ps(b.v, a.v, m.v)}; }
// The smallest and the largest of the four lanes.
LANES8_INLINE int32_t least(I4 a) {
    __m128i v = _mm_min_epi32(a.v, _mm_shuffle_epi32(a.v, 0x4E));
    v = _mm_min_epi32(v, _mm_shuffle_epi32(v, 0xB1));
    return _mm_cvtsi128_si32(v);
}
LANES8_INLINE int32_t greatest(I4 a) {
    __m128i v = _mm_max_epi32(a.v, _mm_shuffle_epi32(a.v, 0x4E));
    v = _mm_max_epi32(v, _mm_shuffle_epi32(v, 0xB1));
    return _mm_cvtsi128_si32(v);
}

struct F8 {
    __m256 v;
};
struct I8 {
    __m256i v;
};
struct M8 {
    __m256 v;
};

// Eight floats.
LANES8_INLINE F8 splat8(float x) { return {_mm256_set1_ps(x)}; }
LANES8_INLINE F8 zero8() { return {_mm256_setzero_ps()}; }
LANES8_INLINE F8 load_aligned8(const float* p) { return {_mm256_load_ps(p)}; }
LANES8_INLINE void store_aligned(float* p, F8 a) { _mm256_store_ps(p, a.v); }
LANES8_INLINE F8 load8(const float* p) { return {_mm256_loadu_ps(p)}; }
LANES8_INLINE void store(float* p, F8 a) { _mm256_storeu_ps(p, a.v); }
LANES8_INLINE F8 operator+(F8 a, F8 b) { return {_mm256_add_ps(a.v, b.v)}; }
LANES8_INLINE F8 operator-(F8 a, F8 b) { return {_mm256_sub_ps(a.v, b.v)}; }
LANES8_INLINE F8 operator*(F8 a, F8 b) { return {_mm256_mul_ps(a.v, b.v)}; }
LANES8_INLINE F8 operator/(F8 a, F8 b) { return {_mm256_div_ps(a.v, b.v)}; }
// Bitwise: joins lanes of which one side holds +0.
LANES8_INLINE F8 operator|(F8 a, F8 b) { return {_mm256_or_ps(a.v, b.v)}; }
LANES8_INLINE M8 operator<(F8 a, F8 b) { return {_mm256_cmp_ps(a.v, b.v, _CMP_LT_OQ)}; }
LANES8_INLINE M8 operator>(F8 a, F8 b) { return {_mm256_cmp_ps(a.v, b.v, _CMP_GT_OQ)}; }
LANES8_INLINE M8 operator>=(F8 a, F8 b) { return {_mm256_cmp_ps(a.v, b.v, _CMP_GE_OQ)}; }
LANES8_INLINE F8 min(F8 a, F8 b) { return {_mm256_min_ps(a.v, b.v)}; }
LANES8_INLINE F8 keep(M8 m, F8 a) { return {_mm256_and_ps(m.v, a.v)}; }
LANES8_INLINE F8 select(M8 m, F8 a, F8 b) { return {_mm256_blendv_ps(b.v, a.v, m.v)}; }

// Eight 32-bit integers; as pixels, eight colours.
LANES8_INLINE I8 splat8(int32_t x) { return {_mm256_set1_epi32(x)}; }
LANES8_INLINE I8 izero8() { return {_mm256_setzero_si256()}; }
LANES8_INLINE I8 iota8() { return {_mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7)}; }
LANES8_INLINE I8 load8(const uint32_t* p) { return {_mm256_loadu_si256(reinterpret_cast<const __m256i*>(p))}; }
LANES8_INLINE void store(uint32_t* p, I8 a) { _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), a.v); }
// The eight bytes at p, each in its own lane; with to_f32 the floats 0..255.
LANES8_INLINE I8 load_widened8(const uint8_t* p) {
    return {_mm256_cvtepu8_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p)))};
}
LANES8_INLINE I8 operator+(I8 a, I8 b) { return {_mm256_add_epi32(a.v, b.v)}; }
LANES8_INLINE M8 operator==(I8 a, I8 b) { return {_mm256_castsi256_ps(_mm256_cmpeq_epi32(a.v, b.v))}; }
LANES8_INLINE M8 operator>(I8 a, I8 b) { return {_mm256_castsi256_ps(_mm256_cmpgt_epi32(a.v, b.v))}; }
LANES8_INLINE I8 select(M8 m, I8 a, I8 b) { return {_mm256_blendv_epi8(b.v, a.v, _mm256_castps_si256(m.v))}; }
// count + 1 (- 1) in the lanes where m holds.
LANES8_INLINE I8 plus_one_where(M8 m, I8 count) { return {_mm256_sub_epi32(count.v, _mm256_castps_si256(m.v))}; }
LANES8_INLINE I8 minus_one_where(M8 m, I8 count) { return {_mm256_add_epi32(count.v, _mm256_castps_si256(m.v))}; }
LANES8_INLINE I8 to_i32(F8 a) { return {_mm256_cvttps_epi32(a.v)}; }
LANES8_INLINE F8 to_f32(I8 a) { return {_mm256_cvtepi32_ps(a.v)}; }
LANES8_INLINE M8 operator&(M8 a, M8 b) { return {_mm256_and_ps(a.v, b.v)}; }
LANES8_INLINE bool any(M8 m) { return _mm256_movemask_ps(m.v) != 0; }
// The pixels at p in the lanes where m holds (0 elsewhere), and stored
// there; the others are neither read nor written.
LANES8_INLINE I8 load_where(M8 m, const uint32_t* p) {
    return {_mm256_maskload_epi32(reinterpret_cast<const int*>(p), _mm256_castps_si256(m.v))};
}
LANES8_INLINE void store_where(M8 m, uint32_t* p, I8 a) {
    _mm256_maskstore_epi32(reinterpret_cast<int*>(p), _mm256_castps_si256(m.v), a.v);
}

// Eight colours' channels in sixteen-bit lanes, as a mix takes its paint.
LANES8_INLINE I8 channel_lanes(I8 colours) { return {_mm256_unpacklo_epi8(colours.v, _mm256_setzero_si256())}; }
// mix_colour(old[k], paint, w[k]) for eight pixels with weights w of
// 0..256; paint as channel_lanes of a colour in every lane. Every
// channel sum stays below 2^16.
LANES8_INLINE I8 mix_colours(I8 old, I8 paint, I8 w) {
    const __m256i zero = _mm256_setzero_si256();
    const __m256i full_weight = _mm256_set1_epi16(256);
    // Each pixel's weight in the four sixteen-bit lanes of its bytes.
    const __m256i w2 = _mm256_or_si256(w.v, _mm256_slli_epi32(w.v, 16));
    const __m256i wlo = _mm256_unpacklo_epi32(w2, w2);
    const __m256i whi = _mm256_unpackhi_epi32(w2, w2);
    const __m256i lo = _mm256_srli_epi16(
        _mm256_add_epi16(_mm256_mullo_epi16(_mm256_unpacklo_epi8(old.v, zero), _mm256_sub_epi16(full_weight, wlo)),
                         _mm256_mullo_epi16(paint.v, wlo)),
        8);
    const __m256i hi = _mm256_srli_epi16(
        _mm256_add_epi16(_mm256_mullo_epi16(_mm256_unpackhi_epi8(old.v, zero), _mm256_sub_epi16(full_weight, whi)),
                         _mm256_mullo_epi16(paint.v, whi)),
        8);
    return {_mm256_and_si256(_mm256_packus_epi16(lo, hi), _mm256_set1_epi32(0x00FFFFFF))};
}

struct F16 {
    __m512 v;
};
struct I16 {
    __m512i v;
};
// One bit per lane.
struct M16 {
    __mmask16 v;
};

// Sixteen floats.
LANES16_INLINE F16 splat16(float x) { return {_mm512_set1_ps(x)}; }
LANES16_INLINE F16 load16(const float* p) { return {_mm512_loadu_ps(p)}; }
LANES16_INLINE void store(float* p, F16 a) { _mm512_storeu_ps(p, a.v); }
LANES16_INLINE F16 operator+(F16 a, F16 b) { return {_mm512_add_ps(a.v, b.v)}; }
LANES16_INLINE F16 operator-(F16 a, F16 b) { return {_mm512_sub_ps(a.v, b.v)}; }
LANES16_INLINE F16 operator*(F16 a, F16 b) { return {_mm512_mul_ps(a.v, b.v)}; }
LANES16_INLINE F16 operator/(F16 a, F16 b) { return {_mm512_div_ps(a.v, b.v)}; }
LANES16_INLINE M16 operator<(F16 a, F16 b) { return {_mm512_cmp_ps_mask(a.v, b.v, _CMP_LT_OQ)}; }
LANES16_INLINE M16 operator>(F16 a, F16 b) { return {_mm512_cmp_ps_mask(a.v, b.v, _CMP_GT_OQ)}; }
LANES16_INLINE M16 operator>=(F16 a, F16 b) { return {_mm512_cmp_ps_mask(a.v, b.v, _CMP_GE_OQ)}; }
LANES16_INLINE F16 min(F16 a, F16 b) { return {_mm512_min_ps(a.v, b.v)}; }
LANES16_INLINE F16 select(M16 m, F16 a, F16 b) { return {_mm512_mask_mov_ps(b.v, m.v, a.v)}; }
LANES16_INLINE F16 keep(M16 m, F16 a) { return {_mm512_maskz_mov_ps(m.v, a.v)}; }

// Sixteen 32-bit integers; as pixels, sixteen colours.
LANES16_INLINE I16 splat16(int32_t x) { return {_mm512_set1_epi32(x)}; }
// The sixteen bytes at p, each in its own lane.
LANES16_INLINE I16 load_widened16(const uint8_t* p) {
    return {_mm512_cvtepu8_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)))};
}
LANES16_INLINE I16 izero16() { return {_mm512_setzero_si512()}; }
LANES16_INLINE I16 iota16() { return {_mm512_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15)}; }
LANES16_INLINE I16 operator+(I16 a, I16 b) { return {_mm512_add_epi32(a.v, b.v)}; }
LANES16_INLINE M16 operator==(I16 a, I16 b) { return {_mm512_cmpeq_epi32_mask(a.v, b.v)}; }
LANES16_INLINE M16 operator>(I16 a, I16 b) { return {_mm512_cmpgt_epi32_mask(a.v, b.v)}; }
LANES16_INLINE I16 select(M16 m, I16 a, I16 b) { return {_mm512_mask_mov_epi32(b.v, m.v, a.v)}; }
LANES16_INLINE I16 plus_one_where(M16 m, I16 count) {
    return {_mm512_mask_add_epi32(count.v, m.v, count.v, _mm512_set1_epi32(1))};
}
LANES16_INLINE I16 minus_one_where(M16 m, I16 count) {
    return {_mm512_mask_sub_epi32(count.v, m.v, count.v, _mm512_set1_epi32(1))};
}
LANES16_INLINE I16 to_i32(F16 a) { return {_mm512_cvttps_epi32(a.v)}; }
LANES16_INLINE F16 to_f32(I16 a) { return {_mm512_cvtepi32_ps(a.v)}; }
LANES16_INLINE M16 operator&(M16 a, M16 b) { return {__mmask16(a.v & b.v)}; }
// The first n lanes (n at most 16).
LANES16_INLINE M16 first_lanes16(size_t n) { return {n >= 16 ? __mmask16(0xFFFF) : __mmask16((1u << n) - 1u)}; }
LANES16_INLINE bool any(M16 m) { return m.v != 0; }
LANES16_INLINE I16 load_where(M16 m, const uint32_t* p) { return {_mm512_maskz_loadu_epi32(m.v, p)}; }
LANES16_INLINE void store_where(M16 m, uint32_t* p, I16 a) { _mm512_mask_storeu_epi32(p, m.v, a.v); }

LANES16_INLINE I16 channel_lanes(I16 colours) { return {_mm512_unpacklo_epi8(colours.v, _mm512_setzero_si512())}; }
// mix_colours in sixteen lanes.
LANES16_INLINE I16 mix_colours(I16 old, I16 paint, I16 w) {
    const __m512i zero = _mm512_setzero_si512();
    const __m512i full_weight = _mm512_set1_epi16(256);
    const __m512i w2 = _mm512_or_si512(w.v, _mm512_slli_epi32(w.v, 16));
    const __m512i wlo = _mm512_unpacklo_epi32(w2, w2);
    const __m512i whi = _mm512_unpackhi_epi32(w2, w2);
    const __m512i old_lo = _mm512_unpacklo_epi8(old.v, zero);
    const __m512i old_hi = _mm512_unpackhi_epi8(old.v, zero);
    const __m512i mlo = _mm512_srli_epi16(
        _mm512_add_epi16(_mm512_mullo_epi16(old_lo, _mm512_sub_epi16(full_weight, wlo)), _mm512_mullo_epi16(paint.v, wlo)),
        8);
    const __m512i mhi = _mm512_srli_epi16(
        _mm512_add_epi16(_mm512_mullo_epi16(old_hi, _mm512_sub_epi16(full_weight, whi)), _mm512_mullo_epi16(paint.v, whi)),
        8);
    return {_mm512_and_si512(_mm512_packus_epi16(mlo, mhi), _mm512_set1_epi32(0x00FFFFFF))};
}

// Sixteen pixels.
LANES16_INLINE I16 load16(const uint32_t* p) { return {_mm512_loadu_si512(p)}; }
LANES16_INLINE void store(uint32_t* p, I16 a) { _mm512_storeu_si512(p, a.v); }

#endif  // TIDEWICK_WIDE_LANES

}  // namespace lanes
