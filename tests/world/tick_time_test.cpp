// The tick as the periodic motions of the world and the picture take it:
// the plain float tick for the first 2^20 ticks, then reduced by whole
// periods, so that every motion moves as finely after months as on its
// first day.
#include "world/tick_time.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

namespace {

// One tick-driven term of the program, as the world or a painter writes
// it: rate x the tick's angle (a sine's argument), factor x the tick
// reduced by a period, or the reduced tick divided by a divisor; and the
// length at which what takes the term repeats.
struct Term {
    const char* what;
    enum Kind { Angle, Times, Over } kind;
    float factor;   // the rate, the factor or the divisor
    double period;  // for Times and Over
    double repeats;
};

float value(const Term& k, uint32_t tick) {
    switch (k.kind) {
    case Term::Angle: return tick_angle(tick, k.factor);
    case Term::Times: return k.factor * tick_time(tick, k.period);
    case Term::Over: return tick_time(tick, k.period) / k.factor;
    }
    return 0.0f;
}

// The same term from the float tick, as it was always written.
float plain(const Term& k, uint32_t tick) {
    const float t = float(tick);
    return k.kind == Term::Over ? t / k.factor : k.factor * t;
}

constexpr double A_TURN = 6.283185307179586;

std::vector<Term> terms() {
    std::vector<Term> out = {
        {"star twinkle", Term::Angle, 0.07f, 0, A_TURN},
        {"aurora t1", Term::Angle, 0.013f, 0, A_TURN},
        {"aurora t2", Term::Angle, 0.008f, 0, A_TURN},
        {"aurora t3", Term::Angle, 0.03f, 0, A_TURN},
        {"aurora t5", Term::Angle, 0.05f, 0, A_TURN},
        {"penguins hopping on the iceberg", Term::Angle, 0.1f, 0, A_TURN},
        {"serpent", Term::Angle, 0.08f, 0, A_TURN},
        {"bottle", Term::Angle, 0.125f, 0, A_TURN},
        {"vane", Term::Angle, 0.02f, 0, A_TURN},
        {"flag", Term::Angle, 0.35f, 0, A_TURN},
        {"washing", Term::Angle, 0.2f, 0, A_TURN},
        {"cat's tail", Term::Angle, 0.12f, 0, A_TURN},
        {"cat's raised paw", Term::Angle, 0.5f, 0, A_TURN},
        {"cat walking", Term::Angle, 0.7f, 0, A_TURN},
        {"crab", Term::Angle, 0.9f, 0, A_TURN},
        {"seal's sway", Term::Angle, 0.08f, 0, A_TURN},
        {"seal's clap", Term::Angle, 1.1f, 0, A_TURN},
        {"cup's steam, sideways", Term::Angle, 0.1f, 0, A_TURN},
        {"rod's float", Term::Angle, 0.2f, 0, A_TURN},
        {"kite across", Term::Angle, 0.07f, 0, A_TURN},
        {"kite up and down", Term::Angle, 0.11f, 0, A_TURN},
        {"squeezebox", Term::Angle, 0.3f, 0, A_TURN},
        {"broom", Term::Angle, 0.25f, 0, A_TURN},
        {"flag in his hand", Term::Angle, 0.4f, 0, A_TURN},
        {"balloon", Term::Angle, 0.1f, 0, A_TURN},
        {"boat's bow wave", Term::Angle, 0.3f, 0, A_TURN},
        {"albatross's head", Term::Angle, 0.05f, 0, A_TURN},
        {"albatross's wings", Term::Angle, 0.25f, 0, A_TURN},
        {"circling gulls", Term::Angle, 0.5f, 0, A_TURN},
        {"bombing gull", Term::Angle, 0.6f, 0, A_TURN},
        {"thieving gull", Term::Angle, 0.7f, 0, A_TURN},
        {"dance", Term::Angle, 0.8f, 0, A_TURN},
        {"kite's tail", Term::Times, 0.2f, A_TURN / double(0.2f), A_TURN},
        {"ship's smoke", Term::Times, 0.02f, 50.0, 1.0},
        {"cup's steam, rising", Term::Times, 0.08f, 12.5, 1.0},
        {"boat bobbing", Term::Over, 9.0f, 9.0 * A_TURN, A_TURN},
        {"albatross flying past", Term::Over, 30.0f, 30.0 * A_TURN, A_TURN},
        {"bombing gull's height", Term::Over, 9.0f, 9.0 * A_TURN, A_TURN},
        {"sea dash showing", Term::Over, 6.0f, 54.0, 9.0},
    };
    // The drift of a sea dash: (d + 0.3) x the wind strength, from the
    // slowest (fog, d = 0) to the fastest (storm, d near 1), either way.
    for (const float drift : {0.3f * 0.04f, -0.3f * 0.08f, 0.7f * 0.3f, -1.2f * 0.4f, 1.3f * 0.9f}) {
        out.push_back({"sea dash drifting", Term::Times, drift, 640.0 / std::fabs(double(drift)), 640.0});
    }
    return out;
}

// How far the term moves from `tick` to the next tick, modulo the length
// at which it repeats.
double step(const Term& k, uint32_t tick) {
    return std::remainder(double(value(k, tick + 1)) - double(value(k, tick)), k.repeats);
}

}  // namespace

TEST(TickTime, TheFirstTwoToTheTwentyTicksAreThePlainFloatTick) {
    std::vector<uint32_t> ticks = {0, 1, 2, 999, 1000, 1001, 65535, 72000, PLAIN_TICKS - 1};
    for (uint32_t t = 3; t < PLAIN_TICKS; t += 7919) ticks.push_back(t);
    for (const Term& k : terms()) {
        for (const uint32_t t : ticks) {
            const float got = value(k, t), want = plain(k, t);
            ASSERT_EQ(std::memcmp(&got, &want, sizeof got), 0) << k.what << " at tick " << t;
        }
    }
}

TEST(TickTime, MonthsIntoARunEveryTermMovesEachTickAsAtTick1000) {
    // A float tick is 4 apart at 6 x 10^7 ticks (five weeks), 32 apart at
    // 3 x 10^8 and 256 apart near the end of the counter. Each window is
    // longer than the term's period, so that it wraps there at least once.
    for (const Term& k : terms()) {
        const double first_day = step(k, 1000);
        const uint32_t window = uint32_t(std::max(2000.0, 1.1 * (k.kind == Term::Angle ? A_TURN / k.factor : k.period)));
        for (const uint32_t from : {60000000u, 300000000u, 4294000000u}) {
            for (uint32_t t = from; t < from + window; ++t) {
                ASSERT_NEAR(step(k, t), first_day, 0.01 * std::fabs(first_day)) << k.what << " at tick " << t;
            }
        }
    }
}

TEST(TickTime, MovesAt2ToThe20ByNoMoreThanThePlainTermRoundsThere) {
    for (const Term& k : terms()) {
        const float last_plain = plain(k, PLAIN_TICKS - 1);
        const float rounding = std::nextafter(std::fabs(last_plain), INFINITY) - std::fabs(last_plain);
        EXPECT_NEAR(step(k, PLAIN_TICKS - 1), step(k, 1000), rounding) << k.what;
    }
}
