#include "audio/synth.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <numeric>
#include <string>
#include <vector>

namespace {

constexpr double PI = 3.14159265358979323846;
constexpr double RATE = 22050.0;

double rms_of(const std::vector<float>& v) {
    double sum = 0;
    for (float s : v) sum += double(s) * s;
    return std::sqrt(sum / double(v.size()));
}

double peak_of(const std::vector<float>& v) {
    double p = 0;
    for (float s : v) p = std::max(p, std::fabs(double(s)));
    return p;
}

// Largest value of a periodic waveform, by a fine walk over one period.
double max_over(double period, const std::function<double(double)>& wave) {
    double best = 0;
    const int steps = 200000;
    for (int k = 0; k < steps; ++k) best = std::max(best, wave(period * k / steps));
    return best;
}

// Mean square of an attack-plateau-release envelope of `total` seconds: a
// linear ramp contributes a third of its length.
double mean_square_ramps(double attack, double release, double total) {
    return (attack / 3 + (total - attack - release) + release / 3) / total;
}

// Power passed by one-pole low-passes in series, for white noise in.
double low_pass_power(std::vector<double> ks) {
    std::vector<double> h(4000, 0.0);
    h[0] = 1;
    for (double k : ks) {
        double y = 0;
        for (double& s : h) {
            y += (s - y) * k;
            s = y;
        }
    }
    double sum = 0;
    for (double s : h) sum += s * s;
    return sum;
}

// Mean of g(t)^2 over `seconds`, sampled at the sound's rate.
double mean_square(double seconds, const std::function<double(double)>& g) {
    const int n = int(seconds * RATE);
    double sum = 0;
    for (int i = 0; i < n; ++i) sum += g(i / RATE) * g(i / RATE);
    return sum / n;
}

TEST(SoundBank, EverySoundHasItsLengthAndTheBankHoldsThemAllUnderTheirWords) {
    struct Case {
        SoundKind kind;
        const char* word;
        size_t samples;
    };
    const Case cases[] = {
        {SoundKind::foghorn, "foghorn", 57329}, {SoundKind::gull, "gull", 17640},
        {SoundKind::chop, "chop", 3969},        {SoundKind::splash, "splash", 11025},
        {SoundKind::bell, "bell", 48510},       {SoundKind::thunder, "thunder", 70560},
        {SoundKind::horn, "horn", 35280},       {SoundKind::wash, "wash", 52920},
        {SoundKind::splat, "splat", 4851},      {SoundKind::pinch, "pinch", 2205},
        {SoundKind::bark, "bark", 6174},        {SoundKind::meow, "meow", 12127},
        {SoundKind::boing, "boing", 4851},      {SoundKind::tune, "tune", 77616},
        {SoundKind::ufo, "ufo", 52920},         {SoundKind::snore, "snore", 35280},
        {SoundKind::sneeze, "sneeze", 7717},
    };
    const SoundBank bank = build_sound_bank();
    ASSERT_EQ(bank.entries.size(), 17u);
    size_t total = 0;
    for (const Case& c : cases) {
        const std::vector<float>* stored = find_sound(bank, c.word);
        ASSERT_NE(stored, nullptr) << c.word;
        EXPECT_EQ(stored->size(), c.samples) << c.word;
        EXPECT_EQ(*stored, synthesize(c.kind)) << c.word;
        total += stored->size();
    }
    EXPECT_EQ(total, 500974u);
    EXPECT_EQ(find_sound(bank, "Foghorn"), nullptr);
}

TEST(SoundBank, InsertingAWordAgainReplacesItsSamples) {
    SoundBank bank;
    insert_sound(bank, "bell", {1.0f, 2.0f});
    insert_sound(bank, "bell", {3.0f});
    ASSERT_EQ(bank.entries.size(), 1u);
    EXPECT_EQ(*find_sound(bank, "bell"), std::vector<float>{3.0f});
}

TEST(SoundLengths, TheProductIsFormedInSinglePrecision) {
    EXPECT_EQ(samples_for(2.6f), 57329u);  // 57,330 in exact arithmetic
    EXPECT_EQ(samples_for(0.55f), 12127u);
    EXPECT_EQ(samples_for(0.35f), 7717u);
    EXPECT_EQ(samples_for(0.5f), 11025u);
}

TEST(Noise, FirstDrawsFromTheSeed) {
    // x ^= x << 13, x ^= x >> 17, x ^= x << 5 from 0x12345678 gives
    // 0x87985aa5, 0x155b24a3, 0x4820f4c4, 0x81b3ac98.
    const double expected[] = {0.059336977545, -0.833156032953, -0.436494259164,
                               0.013295721263};
    Noise noise;
    for (double e : expected) EXPECT_NEAR(noise.next(), e, 1e-7);
}

// The recipes' own arithmetic, one sample at a time: f32 throughout, the
// library's single-precision sine and exponential, left to right.
float sin32(float x) { return std::sin(x); }
float tone(float f, float t) { return sin32(2.0f * float(PI) * f * t); }
float rel32(float i, float n, float r) { return (n - i) / 22050.0f / r; }
float env32(float t, float i, float n, float a, float r) {
    return std::min(std::min(t / a, 1.0f), rel32(i, n, r));
}

TEST(Recipes, EverySampleIsItsFormulaInSinglePrecision) {
    // The swept and modulated sounds carry the sine's last bit into their
    // phase, so only the single-precision sine itself gives these values.
    const float pi = float(PI);
    struct Case {
        SoundKind kind;
        size_t piece_start;  // where the piece of the formula begins
        float n;             // the piece's length
        std::function<float(float i, float t, float n)> value;
    };
    const Case cases[] = {
        {SoundKind::foghorn, 0, 57329,
         [pi](float i, float t, float n) {
             const float w = 2.0f * pi * 92.0f * (1.0f + 0.004f * tone(5.0f, t));
             const float s = sin32(w * t) + 0.6f * sin32(2.0f * w * t) +
                             0.35f * sin32(3.0f * w * t) + 0.2f * sin32(4.0f * w * t);
             return 0.22f * s * std::min(std::min(4.0f * t, 1.0f), rel32(i, n, 0.6f));
         }},
        {SoundKind::gull, 8820, 7056,  // the second cry, 120 Hz higher
         [pi](float i, float t, float n) {
             const float f = 1900.0f + (-900.0f * t) / 0.32f + 120.0f;
             const float s = tone(f, t) + 0.4f * sin32(4.0f * pi * f * t);
             return 0.12f * s * env32(t, i, n, 0.02f, 0.12f);
         }},
        {SoundKind::bell, 0, 48510,
         [](float, float t, float) {
             const float s = tone(880.0f, t) + 0.5f * tone(1203.0f, t) +
                             0.35f * tone(1680.0f, t) + 0.2f * tone(2310.0f, t);
             return 0.15f * s * std::exp(-2.2f * t) * std::min(t / 0.005f, 1.0f);
         }},
        {SoundKind::meow, 0, 12127,
         [pi](float i, float t, float n) {
             const float p = t / 0.55f;
             const float f = 620.0f + 360.0f * sin32(pi * p) - 120.0f * p;
             const float s = tone(f, t) + 0.35f * sin32(4.0f * pi * f * t) +
                             0.15f * sin32(6.0f * pi * f * t);
             return 0.11f * s * env32(t, i, n, 0.06f, 0.2f);
         }},
        {SoundKind::tune, 29106, 9702,  // the seventh note, 392 Hz held long
         [pi](float i, float t, float n) {
             const float f = 392.0f;
             const float m = tone(f, t) + 0.5f * sin32(4.0f * pi * f * t) +
                             0.33f * sin32(6.0f * pi * f * t) + 0.2f * sin32(8.0f * pi * f * t);
             const float h = sin32(pi * f * t) + 0.5f * tone(f, t) +
                             0.33f * sin32(3.0f * pi * f * t) + 0.2f * sin32(4.0f * pi * f * t);
             return 0.05f * (m + 0.6f * h) * env32(t, i, n, 0.02f, 0.05f);
         }},
        {SoundKind::ufo, 0, 52920,
         [pi](float i, float t, float n) {
             const float w = 2.0f * pi * (520.0f + 180.0f * tone(3.0f, t));
             const float s = sin32(w * t) + 0.5f * sin32(1.5f * w * t);
             return 0.07f * s * env32(t, i, n, 0.3f, 0.6f);
         }},
    };
    for (const Case& c : cases) {
        const std::vector<float> v = synthesize(c.kind);
        const size_t last = size_t(c.n) - 1;
        // Every lane of a group of four, an odd place late in the piece, and
        // the piece's last sample.
        for (size_t i : {size_t(1), size_t(2), size_t(3), size_t(4), size_t(5), size_t(6),
                         size_t(7), last * 3 / 5 + 1, last - 2, last - 1, last}) {
            const float fi = float(i);
            const float expected = c.value(fi, fi / 22050.0f, c.n);
            EXPECT_EQ(v[c.piece_start + i], expected) << word_of(c.kind) << " sample " << i;
        }
    }
}

TEST(LowPass, SecondPassStartsAgainFromZero) {
    std::vector<float> buffer = {1, 1, 1};
    low_pass(buffer, 0.5f);
    EXPECT_EQ(buffer, (std::vector<float>{0.5f, 0.75f, 0.875f}));
    low_pass(buffer, 0.5f);
    EXPECT_EQ(buffer, (std::vector<float>{0.25f, 0.5f, 0.6875f}));
}

TEST(Recipes, SoundsWithAnAttackOrASineFactorStartAtZero) {
    for (SoundKind kind : {SoundKind::foghorn, SoundKind::gull, SoundKind::bell,
                           SoundKind::thunder, SoundKind::horn, SoundKind::wash, SoundKind::bark,
                           SoundKind::meow, SoundKind::boing, SoundKind::tune, SoundKind::ufo,
                           SoundKind::snore}) {
        EXPECT_EQ(synthesize(kind)[0], 0.0f) << word_of(kind);
    }
}

TEST(Recipes, EveryNoiseSoundDrawsTheSameNoiseFromItsFirstSample) {
    const double n1 = 0.059336977545, n2 = -0.833156032953;
    const double t = 1 / RATE;  // the second sample
    struct Case {
        SoundKind kind;
        size_t index;
        double expected;
    };
    const Case cases[] = {
        // Noise sounds whose first sample is made from the first draw,
        // then filtered and scaled.
        {SoundKind::chop, 0, 0.6 * n1 * 0.5},
        {SoundKind::splash, 0, n1 * 0.35 * 0.5},
        {SoundKind::splat, 0, n1 * 0.3 * 0.6},
        {SoundKind::pinch, 0, 0.5 * n1 * 0.4},
        {SoundKind::sneeze, 0, n1 * std::exp(-0.8) * 0.5 * 0.4},
        // Sounds that are silent at the first sample still spend the first
        // draw there: their second sample holds the second.
        {SoundKind::bark, 1,
         0.2 *
             (std::sin(2 * PI * (320 - 160 * t / 0.28) * t) +
              0.5 * std::sin(4 * PI * (320 - 160 * t / 0.28) * t) + 0.3 * n2) *
             (t / 0.02)},
        {SoundKind::thunder, 1,
         // both filters pass k of their first input on, then the gain of 3
         n2 * std::exp(-1.1 * t) *
             (0.6 + 0.4 * std::sin(2 * PI * 1.7 * t) * std::sin(2 * PI * 0.9 * t)) * (t / 0.08) *
             0.04 * 0.08 * 3},
        {SoundKind::wash, 1, n2 * std::pow(std::sin(PI * t / 2.4), 2) * 0.12 * 0.18},
        {SoundKind::snore, 1,
         n2 * std::sin(PI * t / 0.8) * (0.5 + 0.5 * std::sin(2 * PI * 38 * t)) * 0.07 * 0.8},
    };
    for (const Case& c : cases) {
        const double got = synthesize(c.kind)[c.index];
        EXPECT_NEAR(got, c.expected, 1e-6 * std::fabs(c.expected) + 1e-12) << word_of(c.kind);
    }
}

TEST(Recipes, GullCriesAreSeparatedAndFollowedBySilence) {
    const std::vector<float> gull = synthesize(SoundKind::gull);
    ASSERT_EQ(gull.size(), 17640u);
    for (size_t i = 7056; i < 8820; ++i) ASSERT_EQ(gull[i], 0.0f) << i;
    for (size_t i = 15876; i < 17640; ++i) ASSERT_EQ(gull[i], 0.0f) << i;
    // Each cry ends at the foot of its release and starts from nothing.
    for (size_t end : {7055u, 15875u}) {
        EXPECT_NE(gull[end], 0.0f);
        EXPECT_LT(std::fabs(gull[end]), 0.12 * 1.4 / (RATE * 0.12));
    }
    EXPECT_EQ(gull[8820], 0.0f);
    EXPECT_NE(gull[8821], 0.0f);
    // The second cry is 120 Hz higher than the first at the same moment.
    for (double lift : {0.0, 120.0}) {
        const size_t start = lift == 0 ? 0 : 8820;
        const int i = 3000;
        const double t = i / RATE;
        const double f = 1900 - 900 * t / 0.32 + lift;
        const double expected = 0.12 * (std::sin(2 * PI * f * t) + 0.4 * std::sin(4 * PI * f * t));
        EXPECT_NEAR(gull[start + i], expected, 1e-4) << lift;
    }
}

TEST(Recipes, TuneNotesStartWhereTheirPredecessorsEnd) {
    const std::vector<float> tune = synthesize(SoundKind::tune);
    ASSERT_EQ(tune.size(), 77616u);
    const double notes[] = {392, 440, 494, 587, 494, 440, 392, 330, 392, 440, 494, 440, 392, 392};
    size_t start = 0;
    for (int k = 0; k < 14; ++k) {
        const size_t length = k % 7 == 6 ? 9702 : 4851;
        if (k == 6) {
            EXPECT_EQ(start, 29106u);
            EXPECT_EQ(start + length - 1, 38807u);
        }
        EXPECT_EQ(tune[start], 0.0f) << "note " << k;
        EXPECT_NE(tune[start + 1], 0.0f) << "note " << k;
        if (start > 0) {
            EXPECT_LT(std::fabs(tune[start - 1]), 0.05 * 3.3 / (RATE * 0.05));
        }
        // A sample in the note's plateau: melody and low voice at its pitch.
        const double f = notes[k];
        const double t = 2000 / RATE;
        const double m = std::sin(2 * PI * f * t) + 0.5 * std::sin(4 * PI * f * t) +
                         0.33 * std::sin(6 * PI * f * t) + 0.2 * std::sin(8 * PI * f * t);
        const double h = std::sin(PI * f * t) + 0.5 * std::sin(2 * PI * f * t) +
                         0.33 * std::sin(3 * PI * f * t) + 0.2 * std::sin(4 * PI * f * t);
        EXPECT_NEAR(tune[start + 2000], 0.05 * (m + 0.6 * h), 1e-4) << "note " << k;
        start += length;
    }
    EXPECT_EQ(start, tune.size());
}

TEST(Recipes, ReleasesEndNearSilenceButTheBellOnlyDecays) {
    struct Case {
        SoundKind kind;
        double release;  // seconds
        std::function<double(double)> wave;  // the value before the envelope
    };
    const Case cases[] = {
        {SoundKind::foghorn, 0.6,
         [](double t) {
             const double w = 2 * PI * 92 * (1 + 0.004 * std::sin(2 * PI * 5 * t));
             return 0.22 * (std::sin(w * t) + 0.6 * std::sin(2 * w * t) +
                            0.35 * std::sin(3 * w * t) + 0.2 * std::sin(4 * w * t));
         }},
        {SoundKind::horn, 0.3,
         [](double t) {
             return 0.16 * (std::sin(2 * PI * 146 * t) + 0.5 * std::sin(2 * PI * 219 * t) +
                            0.3 * std::sin(2 * PI * 292 * t));
         }},
        {SoundKind::boing, 0.12,
         [](double t) { return 0.14 * std::sin(2 * PI * (180 + 900 * t) * t); }},
    };
    for (const Case& c : cases) {
        const std::vector<float> v = synthesize(c.kind);
        const size_t last = v.size() - 1;
        // The release is 1 / (22050 r) at the last sample.
        const double expected = c.wave(last / RATE) / (RATE * c.release);
        EXPECT_NEAR(v[last], expected, 1e-7) << word_of(c.kind);
        // Halfway through the release the level is halved.
        const size_t mid = v.size() - size_t(RATE * c.release / 2);
        EXPECT_NEAR(v[mid], c.wave(mid / RATE) * 0.5, 2e-4) << word_of(c.kind);
    }
    const std::vector<float> bell = synthesize(SoundKind::bell);
    const double t = (bell.size() - 1) / RATE;
    const double s = std::sin(2 * PI * 880 * t) + 0.5 * std::sin(2 * PI * 1203 * t) +
                     0.35 * std::sin(2 * PI * 1680 * t) + 0.2 * std::sin(2 * PI * 2310 * t);
    EXPECT_NEAR(bell.back(), 0.15 * s * std::exp(-2.2 * t), 5e-6);
    // e^(-4.84) of the start: still far above a release's last sample.
    EXPECT_GT(std::fabs(bell.back()), 1e-4);
}

TEST(Recipes, LevelsOfTheTonalSounds) {
    struct Case {
        SoundKind kind;
        double peak;
        double rms;
    };
    const double tau = 2 * PI;
    // Mean square of a sum of sines of distinct frequencies: half the sum of
    // the squared amplitudes.
    const double foghorn_power = (1 + 0.36 + 0.1225 + 0.04) / 2;
    const double horn_power = (1 + 0.25 + 0.09) / 2;
    const double bell_power = (1 + 0.25 + 0.1225 + 0.04) / 2;
    const double ufo_power = (1 + 0.25) / 2;
    // The low voice's partials at f and 2f add to the melody's in phase:
    // amplitudes 0.6 (f/2), 1.3 (f), 0.198 (3f/2), 0.62 (2f), 0.33, 0.2.
    const double tune_power = (0.36 + 1.69 + 0.198 * 0.198 + 0.62 * 0.62 + 0.1089 + 0.04) / 2;
    const double tune_env =
        (12 * 0.22 * mean_square_ramps(0.02, 0.05, 0.22) +
         2 * 0.44 * mean_square_ramps(0.02, 0.05, 0.44)) / 3.52;
    const double bell_decay = (1 - std::exp(-4.4 * 2.2)) / (4.4 * 2.2);

    const Case cases[] = {
        {SoundKind::foghorn,
         0.22 * max_over(tau, [](double x) {
             return std::sin(x) + 0.6 * std::sin(2 * x) + 0.35 * std::sin(3 * x) +
                    0.2 * std::sin(4 * x);
         }),
         0.22 * std::sqrt(foghorn_power * mean_square_ramps(0.25, 0.6, 2.6))},
        {SoundKind::horn,
         0.16 * max_over(tau, [](double x) {
             return std::sin(2 * x) + 0.5 * std::sin(3 * x) + 0.3 * std::sin(4 * x);
         }),
         0.16 * std::sqrt(horn_power * mean_square_ramps(0.1, 0.3, 1.6))},
        {SoundKind::bell,
         // the loudest moment falls within the first tenth of a second
         max_over(0.1,
                  [](double t) {
                      const double s = std::sin(2 * PI * 880 * t) +
                                       0.5 * std::sin(2 * PI * 1203 * t) +
                                       0.35 * std::sin(2 * PI * 1680 * t) +
                                       0.2 * std::sin(2 * PI * 2310 * t);
                      return std::fabs(0.15 * s * std::exp(-2.2 * t) * std::min(t / 0.005, 1.0));
                  }),
         0.15 * std::sqrt(bell_power * bell_decay)},
        {SoundKind::ufo,
         0.07 * max_over(2 * tau, [](double x) { return std::sin(x) + 0.5 * std::sin(1.5 * x); }),
         0.07 * std::sqrt(ufo_power * mean_square_ramps(0.3, 0.6, 2.4))},
        {SoundKind::tune,
         0.05 * max_over(2 * tau,
                         [](double x) {
                             return 0.6 * std::sin(x / 2) + 1.3 * std::sin(x) +
                                    0.198 * std::sin(1.5 * x) + 0.62 * std::sin(2 * x) +
                                    0.33 * std::sin(3 * x) + 0.2 * std::sin(4 * x);
                         }),
         0.05 * std::sqrt(tune_power * tune_env)},
        {SoundKind::boing, 0.14, 0.14 * std::sqrt(0.5 * mean_square_ramps(0.01, 0.12, 0.22))},
    };
    for (const Case& c : cases) {
        const std::vector<float> v = synthesize(c.kind);
        EXPECT_NEAR(peak_of(v), c.peak, 0.02 * c.peak) << word_of(c.kind);
        EXPECT_NEAR(rms_of(v), c.rms, 0.02 * c.rms) << word_of(c.kind);
    }
}

TEST(Recipes, LevelsOfTheNoiseSounds) {
    // Uniform noise in -1..1 has a mean square of 1/3; a filter passes the
    // power of its impulse response; a slow envelope scales by its mean
    // square. The noise is one fixed sequence, so its level lies within a few
    // percent of the expectation; the thunder's two slow filters leave so
    // few independent values that it may stray twice as far.
    struct Case {
        SoundKind kind;
        double rms;
        double tolerance = 0.05;
    };
    const Case cases[] = {
        {SoundKind::chop,
         0.5 * std::sqrt((0.36 / 2 + 0.36 / 3) *
                         mean_square(0.18, [](double t) { return std::exp(-30 * t); }))},
        {SoundKind::splash,
         0.5 * std::sqrt(low_pass_power({0.35}) / 3 *
                         mean_square(0.5, [](double t) { return std::exp(-9 * t); }))},
        {SoundKind::thunder,
         3 * std::sqrt(low_pass_power({0.04, 0.08}) / 3 * mean_square(3.2, [](double t) {
             return std::exp(-1.1 * t) *
                    (0.6 + 0.4 * std::sin(2 * PI * 1.7 * t) * std::sin(2 * PI * 0.9 * t)) *
                    std::min(t / 0.08, 1.0);
         })),
         0.1},
        {SoundKind::wash, 0.18 * std::sqrt(low_pass_power({0.12}) / 3 * 3.0 / 8)},
        {SoundKind::snore,
         0.8 * std::sqrt(low_pass_power({0.07}) / 3 * mean_square(1.6, [](double t) {
             const double u = t / 0.8;
             return std::sin(PI * (u - std::trunc(u))) * (0.5 + 0.5 * std::sin(2 * PI * 38 * t));
         }))},
        {SoundKind::sneeze,
         0.4 * std::sqrt(low_pass_power({0.5}) / 3 *
                         mean_square(0.35, [](double t) { return std::exp(-16 * std::fabs(t - 0.05)); }))},
    };
    for (const Case& c : cases) {
        EXPECT_NEAR(rms_of(synthesize(c.kind)), c.rms, c.tolerance * c.rms) << word_of(c.kind);
    }
}

}  // namespace
