#include "audio/synth.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <utility>

// The formulas are evaluated in f32 in the order they are written, with the
// single-precision sine and exponential, so that every build produces the
// same samples. The phase of a sweep is not accumulated: sin(2 pi f(t) t) is
// used as it stands.
namespace {

constexpr float PI = 3.14159265358979323846f;
constexpr float TWO_PI = static_cast<float>(2.0 * 3.14159265358979323846);
constexpr float FOUR_PI = static_cast<float>(4.0 * 3.14159265358979323846);
constexpr float THREE_PI = static_cast<float>(3.0 * 3.14159265358979323846);
constexpr float SIX_PI = static_cast<float>(6.0 * 3.14159265358979323846);
constexpr float EIGHT_PI = static_cast<float>(8.0 * 3.14159265358979323846);
constexpr float RATE = static_cast<float>(SAMPLE_RATE);

float seconds_at(uint32_t i) { return static_cast<float>(i) / RATE; }

// The linear fade over the last r seconds of a piece of n samples.
float release(uint32_t i, uint32_t n, float r) {
    return static_cast<float>(n - i) / RATE / r;
}

// min(t / a, 1, rel(r)): a linear attack, a plateau and a linear release.
float envelope(float t, uint32_t i, uint32_t n, float a, float r) {
    return std::min(std::min(t / a, 1.0f), release(i, n, r));
}

void apply_gain(std::vector<float>& buffer, float g) {
    for (float& s : buffer) s = s * g;
}

// A buffer of `seconds`, each sample value(i, t) in order; `value` may
// draw noise, since the calls are sequential.
template <typename Value>
std::vector<float> render(float seconds, Value value) {
    const uint32_t n = samples_for(seconds);
    std::vector<float> out;
    out.reserve(n);
    for (uint32_t i = 0; i < n; ++i) out.push_back(value(i, seconds_at(i), n));
    return out;
}

std::vector<float> foghorn() {
    return render(2.6f, [](uint32_t i, float t, uint32_t n) {
        const float w = TWO_PI * 92.0f * (1.0f + 0.004f * std::sin(TWO_PI * 5.0f * t));
        const float s = std::sin(w * t) + 0.6f * std::sin(2.0f * w * t) +
                        0.35f * std::sin(3.0f * w * t) + 0.2f * std::sin(4.0f * w * t);
        return 0.22f * s * std::min(std::min(4.0f * t, 1.0f), release(i, n, 0.6f));
    });
}

// Two falling cries, the second 120 Hz higher, each followed by a pause.
std::vector<float> gull() {
    const uint32_t cry = samples_for(0.32f);
    const uint32_t gap = samples_for(0.08f);
    std::vector<float> out;
    out.reserve(2 * (cry + gap));
    for (float lift : {0.0f, 120.0f}) {
        for (uint32_t i = 0; i < cry; ++i) {
            const float t = seconds_at(i);
            float f = 1900.0f + (-900.0f * t) / 0.32f;
            f = f + lift;
            const float s = std::sin(TWO_PI * f * t) + 0.4f * std::sin(FOUR_PI * f * t);
            out.push_back(0.12f * s * envelope(t, i, cry, 0.02f, 0.12f));
        }
        out.insert(out.end(), gap, 0.0f);
    }
    return out;
}

std::vector<float> chop() {
    Noise noise;
    return render(0.18f, [&](uint32_t, float t, uint32_t) {
        return (0.6f * std::sin(TWO_PI * 130.0f * t) + 0.6f * noise.next()) * 0.5f *
               std::exp(-30.0f * t);
    });
}

std::vector<float> splash() {
    Noise noise;
    auto out = render(0.5f, [&](uint32_t, float t, uint32_t) {
        return noise.next() * std::exp(-9.0f * t);
    });
    low_pass(out, 0.35f);
    apply_gain(out, 0.5f);
    return out;
}

std::vector<float> bell() {
    return render(2.2f, [](uint32_t, float t, uint32_t) {
        const float s = std::sin(TWO_PI * 880.0f * t) + 0.5f * std::sin(TWO_PI * 1203.0f * t) +
                        0.35f * std::sin(TWO_PI * 1680.0f * t) +
                        0.2f * std::sin(TWO_PI * 2310.0f * t);
        return 0.15f * s * std::exp(-2.2f * t) * std::min(t / 0.005f, 1.0f);
    });
}

std::vector<float> thunder() {
    Noise noise;
    auto out = render(3.2f, [&](uint32_t, float t, uint32_t) {
        return noise.next() * std::exp(-1.1f * t) *
               (0.6f + 0.4f * std::sin(TWO_PI * 1.7f * t) * std::sin(TWO_PI * 0.9f * t)) *
               std::min(t / 0.08f, 1.0f);
    });
    low_pass(out, 0.04f);
    low_pass(out, 0.08f);
    apply_gain(out, 3.0f);
    return out;
}

std::vector<float> horn() {
    return render(1.6f, [](uint32_t i, float t, uint32_t n) {
        const float s = std::sin(TWO_PI * 146.0f * t) + 0.5f * std::sin(TWO_PI * 219.0f * t) +
                        0.3f * std::sin(TWO_PI * 292.0f * t);
        return 0.16f * s * envelope(t, i, n, 0.1f, 0.3f);
    });
}

std::vector<float> wash() {
    Noise noise;
    auto out = render(2.4f, [&](uint32_t, float t, uint32_t) {
        const float swell = std::sin(PI * t / 2.4f);
        return noise.next() * (swell * swell);
    });
    low_pass(out, 0.12f);
    apply_gain(out, 0.18f);
    return out;
}

std::vector<float> splat() {
    Noise noise;
    auto out = render(0.22f, [&](uint32_t, float t, uint32_t) {
        return noise.next() * std::exp(-28.0f * t) +
               0.5f * std::sin(TWO_PI * (260.0f - 500.0f * t) * t) * std::exp(-18.0f * t);
    });
    low_pass(out, 0.3f);
    apply_gain(out, 0.6f);
    return out;
}

std::vector<float> pinch() {
    Noise noise;
    return render(0.1f, [&](uint32_t, float t, uint32_t) {
        return (std::sin(TWO_PI * 1400.0f * t) + 0.5f * noise.next()) * 0.4f *
               std::exp(-60.0f * t);
    });
}

std::vector<float> bark() {
    Noise noise;
    return render(0.28f, [&](uint32_t i, float t, uint32_t n) {
        const float f = 320.0f + (-160.0f * t) / 0.28f;
        const float s = std::sin(TWO_PI * f * t) + 0.5f * std::sin(FOUR_PI * f * t) +
                        0.3f * noise.next();
        return 0.2f * s * envelope(t, i, n, 0.02f, 0.1f);
    });
}

std::vector<float> meow() {
    return render(0.55f, [](uint32_t i, float t, uint32_t n) {
        const float p = t / 0.55f;
        const float f = 620.0f + 360.0f * std::sin(PI * p) - 120.0f * p;
        const float s = std::sin(TWO_PI * f * t) + 0.35f * std::sin(FOUR_PI * f * t) +
                        0.15f * std::sin(SIX_PI * f * t);
        return 0.11f * s * envelope(t, i, n, 0.06f, 0.2f);
    });
}

std::vector<float> boing() {
    return render(0.22f, [](uint32_t i, float t, uint32_t n) {
        const float f = 180.0f + 900.0f * t;
        return 0.14f * std::sin(TWO_PI * f * t) * envelope(t, i, n, 0.01f, 0.12f);
    });
}

// Fourteen notes of a melody over the same voice an octave lower; every
// seventh note is held twice as long.
std::vector<float> tune() {
    static constexpr std::array<float, 14> NOTES = {392, 440, 494, 587, 494, 440, 392,
                                                    330, 392, 440, 494, 440, 392, 392};
    std::vector<float> out;
    out.reserve(12 * samples_for(0.22f) + 2 * samples_for(0.44f));
    for (size_t k = 0; k < NOTES.size(); ++k) {
        const float f = NOTES[k];
        const uint32_t n = samples_for(k % 7 == 6 ? 0.44f : 0.22f);
        for (uint32_t i = 0; i < n; ++i) {
            const float t = seconds_at(i);
            // The low voice's second and fourth partials are the melody's
            // first and second: the same sines, computed once.
            const float s1 = std::sin(TWO_PI * f * t);
            const float s2 = std::sin(FOUR_PI * f * t);
            const float m = s1 + 0.5f * s2 + 0.33f * std::sin(SIX_PI * f * t) +
                            0.2f * std::sin(EIGHT_PI * f * t);
            const float h = std::sin(PI * f * t) + 0.5f * s1 +
                            0.33f * std::sin(THREE_PI * f * t) + 0.2f * s2;
            out.push_back(0.05f * (m + 0.6f * h) * envelope(t, i, n, 0.02f, 0.05f));
        }
    }
    return out;
}

std::vector<float> ufo() {
    return render(2.4f, [](uint32_t i, float t, uint32_t n) {
        const float w = TWO_PI * (520.0f + 180.0f * std::sin(TWO_PI * 3.0f * t));
        const float s = std::sin(w * t) + 0.5f * std::sin(1.5f * w * t);
        return 0.07f * s * envelope(t, i, n, 0.3f, 0.6f);
    });
}

// Two breaths of 0.8 s, each a swell of noise with a 38 Hz rattle.
std::vector<float> snore() {
    Noise noise;
    auto out = render(1.6f, [&](uint32_t, float t, uint32_t) {
        const float u = t / 0.8f;
        const float r = u - std::trunc(u);
        return noise.next() * std::sin(PI * r) * (0.5f + 0.5f * std::sin(TWO_PI * 38.0f * t));
    });
    low_pass(out, 0.07f);
    apply_gain(out, 0.8f);
    return out;
}

std::vector<float> sneeze() {
    Noise noise;
    auto out = render(0.35f, [&](uint32_t, float t, uint32_t) {
        return noise.next() * std::exp(-16.0f * std::abs(t - 0.05f));
    });
    low_pass(out, 0.5f);
    apply_gain(out, 0.4f);
    return out;
}

}  // namespace

float Noise::next() {
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    return static_cast<float>(x) / 4294967296.0f * 2.0f - 1.0f;
}

void insert_sound(SoundBank& bank, std::string_view word, std::vector<float> samples) {
    for (SoundEntry& e : bank.entries) {
        if (e.word == word) {
            e.samples = std::move(samples);
            return;
        }
    }
    bank.entries.push_back(SoundEntry{std::string(word), std::move(samples)});
}

const std::vector<float>* find_sound(const SoundBank& bank, std::string_view word) {
    for (const SoundEntry& e : bank.entries) {
        if (e.word == word) return &e.samples;
    }
    return nullptr;
}

uint32_t samples_for(float seconds) {
    return static_cast<uint32_t>(seconds * RATE);
}

void low_pass(std::vector<float>& buffer, float k) {
    float y = 0.0f;
    for (float& s : buffer) {
        y = y + (s - y) * k;
        s = y;
    }
}

std::vector<float> synthesize(SoundKind kind) {
    switch (kind) {
        case SoundKind::foghorn: return foghorn();
        case SoundKind::gull: return gull();
        case SoundKind::chop: return chop();
        case SoundKind::splash: return splash();
        case SoundKind::bell: return bell();
        case SoundKind::thunder: return thunder();
        case SoundKind::horn: return horn();
        case SoundKind::wash: return wash();
        case SoundKind::splat: return splat();
        case SoundKind::pinch: return pinch();
        case SoundKind::bark: return bark();
        case SoundKind::meow: return meow();
        case SoundKind::boing: return boing();
        case SoundKind::tune: return tune();
        case SoundKind::ufo: return ufo();
        case SoundKind::snore: return snore();
        case SoundKind::sneeze: return sneeze();
    }
    return {};
}

SoundBank build_sound_bank() {
    SoundBank bank;
    bank.entries.reserve(SOUND_KIND_COUNT);
    for (int k = 0; k < SOUND_KIND_COUNT; ++k) {
        const auto kind = static_cast<SoundKind>(k);
        insert_sound(bank, word_of(kind), synthesize(kind));
    }
    return bank;
}
