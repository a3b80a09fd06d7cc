#pragma once
// The world's one random generator and the stateless hash used for
// decorations that must look random yet repeat exactly from run to run.
#include <cstdint>

// xorshift64*. Every random decision of the world takes exactly one step,
// in a fixed order, so a run is reproducible from its seed.
struct Rng {
    uint64_t x = 0;

    // One step; returns the 64-bit output.
    uint64_t next() {
        x ^= x >> 12;
        x ^= x << 25;
        x ^= x >> 27;
        return x * 0x2545F4914F6CDD1DULL;
    }

    // "rand % n": the top 31 bits of the output, modulo n (n > 0).
    uint32_t below(uint32_t n) { return static_cast<uint32_t>(next() >> 33) % n; }

    // A chance of 1 in n.
    bool one_in(uint32_t n) { return below(n) == 0; }

    // A unit draw in [0, 1): the top 24 bits scaled by 2^-24.
    float unit() { return static_cast<float>(next() >> 40) * 5.9604645e-8f; }

    // A draw below a 64-bit total (total > 0). Totals that fit in 32 bits
    // give exactly what below() gives; larger ones use the whole output so
    // that the draw can reach every part of the total. One step either way.
    uint64_t below_wide(uint64_t total) {
        uint64_t out = next();
        if (total <= 0xFFFFFFFFULL) return (out >> 33) % total;
        return out % total;
    }
};

inline uint32_t hash_bits(uint32_t k) {
    uint32_t x = k;
    x ^= x >> 15;
    x *= 0x2C1B3C6DU;
    x ^= x >> 12;
    x *= 0x297A2D39U;
    x ^= x >> 15;
    return x;
}

inline float hash_unit(uint32_t k) { return static_cast<float>(hash_bits(k) >> 8) * 5.9604645e-8f; }
