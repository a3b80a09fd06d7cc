// The generator and the hash, checked against values worked out from their
// definitions with arbitrary-precision arithmetic.
#include <gtest/gtest.h>

#include "world/rng.h"

TEST(Rng, OneStepFromSeedOne) {
    // x = 1: 1 ^ (1 << 25) = 0x2000001, the right shifts leave it alone.
    Rng rng{1};
    EXPECT_EQ(rng.next(), 0x47E4CE4B896CDD1DULL);
    EXPECT_EQ(rng.x, 0x2000001ULL);
}

TEST(Rng, EachDrawTakesOneStepOfTheSameOutput) {
    // Output of seed 1: 0x47E4CE4B896CDD1D; >> 33 = 603088677, >> 40 = 4711630.
    Rng a{1};
    EXPECT_EQ(a.below(100), 77u);
    Rng b{1};
    EXPECT_FLOAT_EQ(b.unit(), 4711630.0f / 16777216.0f);
    Rng c{1};
    EXPECT_FALSE(c.one_in(2));  // 603088677 is odd
    EXPECT_EQ(a.x, b.x);
    EXPECT_EQ(b.x, c.x);
}

TEST(Rng, WideDrawMatchesNarrowDrawBelowTwoToThe32) {
    for (uint64_t total : {1ULL, 7ULL, 100ULL, 6000ULL, 0x80000000ULL, 0xFFFFFFFFULL}) {
        for (uint64_t seed : {1ULL, 9ULL, 0x123456789ABCDEFULL}) {
            Rng narrow{seed};
            Rng wide{seed};
            EXPECT_EQ(wide.below_wide(total), narrow.below(static_cast<uint32_t>(total)))
                << "total " << total << " seed " << seed;
            EXPECT_EQ(wide.x, narrow.x);
        }
    }
}

TEST(Rng, WideDrawReachesAboveTwoToThe31) {
    // Seed 6: output 0xD4A2CA5687FA0BCB mod 3 * 2^31 = 4428794827, beyond what a
    // 31-bit draw could ever give.
    Rng rng{6};
    EXPECT_EQ(rng.below_wide(3ULL << 31), 4428794827ULL);
}

TEST(Hash, KnownValues) {
    EXPECT_EQ(hash_bits(0), 0u);
    EXPECT_EQ(hash_bits(1), 0xED345605u);
    EXPECT_EQ(hash_bits(0x12345678), 0xA9356E05u);
    EXPECT_FLOAT_EQ(hash_unit(0x12345678), static_cast<float>(0xA9356E05u >> 8) / 16777216.0f);
    EXPECT_LT(hash_unit(0xFFFFFFFFu), 1.0f);
}
