#include "audio/synth.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <utility>

// The formulas are evaluated in f32 in the order they are written, with the
// library's single-precision sine and exponential. The phase of a sweep is not
// accumulated: sin(2 pi f(t) t) is used as it stands.
//
// Samples are computed four at a time; each lane gets exactly the value its
// own sample would get alone.
namespace {

using Lanes = float __attribute__((vector_size(16)));
using LaneInts = int32_t __attribute__((vector_size(16)));
constexpr uint32_t WIDTH = 4;

constexpr float PI = 3.14159265358979323846f;
constexpr float TWO_PI = static_cast<float>(2.0 * 3.14159265358979323846);
constexpr float FOUR_PI = static_cast<float>(4.0 * 3.14159265358979323846);
constexpr float THREE_PI = static_cast<float>(3.0 * 3.14159265358979323846);
constexpr float SIX_PI = static_cast<float>(6.0 * 3.14159265358979323846);
constexpr float EIGHT_PI = static_cast<float>(8.0 * 3.14159265358979323846);
constexpr float RATE = static_cast<float>(SAMPLE_RATE);

// Lane by lane through the library functions: the frequency-modulated sounds
// carry the sine's last bit into their phase, so any other sine, however
// close, would give other samples.
Lanes sine(Lanes x) {
    Lanes out;
    for (uint32_t k = 0; k < WIDTH; ++k) out[k] = std::sin(x[k]);
    return out;
}

Lanes expo(Lanes x) {
    Lanes out;
    for (uint32_t k = 0; k < WIDTH; ++k) out[k] = std::exp(x[k]);
    return out;
}

// std::min lane by lane: the first unless the second is smaller.
Lanes lesser(Lanes a, Lanes b) { return b < a ? b : a; }

Lanes truncated(Lanes x) {
    return __builtin_convertvector(__builtin_convertvector(x, LaneInts), Lanes);
}

Lanes magnitude(Lanes x) { return x < 0.0f ? -x : x; }

// The linear fade over the last r seconds of a piece of n samples.
Lanes release(Lanes i, float n, float r) { return (n - i) / RATE / r; }

// min(t / a, 1, rel(r)): a linear attack, a plateau and a linear release.
Lanes envelope(Lanes t, Lanes i, float n, float a, float r) {
    return lesser(lesser(t / a, Lanes{} + 1.0f), release(i, n, r));
}

void apply_gain(std::vector<float>& buffer, float g) {
    for (float& s : buffer) s = s * g;
}

// The buffer's noise, one draw per sample in sample order, padded to whole
// lanes.
std::vector<float> noise_for(uint32_t n) {
    Noise noise;
    std::vector<float> out((n + WIDTH - 1) / WIDTH * WIDTH, 0.0f);
    for (uint32_t i = 0; i < n; ++i) out[i] = noise.next();
    return out;
}

// Appends a piece of n samples, each value(i, t, n, noise) with i counted
// from the piece's start and t = i / 22050.
template <typename Value>
void render_into(std::vector<float>& out, uint32_t n, const std::vector<float>* noise,
                 Value value) {
    const size_t base = out.size();
    out.resize(base + n);
    const float count = static_cast<float>(n);
    for (uint32_t i0 = 0; i0 < n; i0 += WIDTH) {
        const float f0 = static_cast<float>(i0);
        const Lanes i = {f0, f0 + 1.0f, f0 + 2.0f, f0 + 3.0f};
        const Lanes t = i / RATE;
        Lanes drawn{};
        if (noise != nullptr) {
            for (uint32_t k = 0; k < WIDTH; ++k) drawn[k] = (*noise)[i0 + k];
        }
        const Lanes v = value(i, t, count, drawn);
        for (uint32_t k = 0; k < WIDTH && i0 + k < n; ++k) out[base + i0 + k] = v[k];
    }
}

template <typename Value>
std::vector<float> render(float seconds, Value value) {
    std::vector<float> out;
    render_into(out, samples_for(seconds), nullptr, value);
    return out;
}

template <typename Value>
std::vector<float> render_noisy(float seconds, Value value) {
    const uint32_t n = samples_for(seconds);
    const std::vector<float> noise = noise_for(n);
    std::vector<float> out;
    render_into(out, n, &noise, value);
    return out;
}

std::vector<float> foghorn() {
    return render(2.6f, [](Lanes i, Lanes t, float n, Lanes) {
        const Lanes w = TWO_PI * 92.0f * (1.0f + 0.004f * sine(TWO_PI * 5.0f * t));
        const Lanes s = sine(w * t) + 0.6f * sine(2.0f * w * t) + 0.35f * sine(3.0f * w * t) +
                        0.2f * sine(4.0f * w * t);
        return 0.22f * s * lesser(lesser(4.0f * t, Lanes{} + 1.0f), release(i, n, 0.6f));
    });
}

// Two falling cries, the second 120 Hz higher, each followed by a pause.
std::vector<float> gull() {
    const uint32_t cry = samples_for(0.32f);
    const uint32_t gap = samples_for(0.08f);
    std::vector<float> out;
    out.reserve(2 * (cry + gap));
    for (float lift : {0.0f, 120.0f}) {
        render_into(out, cry, nullptr, [lift](Lanes i, Lanes t, float n, Lanes) {
            Lanes f = 1900.0f + (-900.0f * t) / 0.32f;
            f = f + lift;
            const Lanes s = sine(TWO_PI * f * t) + 0.4f * sine(FOUR_PI * f * t);
            return 0.12f * s * envelope(t, i, n, 0.02f, 0.12f);
        });
        out.insert(out.end(), gap, 0.0f);
    }
    return out;
}

std::vector<float> chop() {
    return render_noisy(0.18f, [](Lanes, Lanes t, float, Lanes noise) {
        return (0.6f * sine(TWO_PI * 130.0f * t) + 0.6f * noise) * 0.5f * expo(-30.0f * t);
    });
}

std::vector<float> splash() {
    auto out = render_noisy(0.5f, [](Lanes, Lanes t, float, Lanes noise) {
        return noise * expo(-9.0f * t);
    });
    low_pass(out, 0.35f);
    apply_gain(out, 0.5f);
    return out;
}

std::vector<float> bell() {
    return render(2.2f, [](Lanes, Lanes t, float, Lanes) {
        const Lanes s = sine(TWO_PI * 880.0f * t) + 0.5f * sine(TWO_PI * 1203.0f * t) +
                        0.35f * sine(TWO_PI * 1680.0f * t) + 0.2f * sine(TWO_PI * 2310.0f * t);
        return 0.15f * s * expo(-2.2f * t) * lesser(t / 0.005f, Lanes{} + 1.0f);
    });
}

std::vector<float> thunder() {
    auto out = render_noisy(3.2f, [](Lanes, Lanes t, float, Lanes noise) {
        return noise * expo(-1.1f * t) *
               (0.6f + 0.4f * sine(TWO_PI * 1.7f * t) * sine(TWO_PI * 0.9f * t)) *
               lesser(t / 0.08f, Lanes{} + 1.0f);
    });
    low_pass(out, 0.04f);
    low_pass(out, 0.08f);
    apply_gain(out, 3.0f);
    return out;
}

std::vector<float> horn() {
    return render(1.6f, [](Lanes i, Lanes t, float n, Lanes) {
        const Lanes s = sine(TWO_PI * 146.0f * t) + 0.5f * sine(TWO_PI * 219.0f * t) +
                        0.3f * sine(TWO_PI * 292.0f * t);
        return 0.16f * s * envelope(t, i, n, 0.1f, 0.3f);
    });
}

std::vector<float> wash() {
    auto out = render_noisy(2.4f, [](Lanes, Lanes t, float, Lanes noise) {
        const Lanes swell = sine(PI * t / 2.4f);
        return noise * (swell * swell);
    });
    low_pass(out, 0.12f);
    apply_gain(out, 0.18f);
    return out;
}

std::vector<float> splat() {
    auto out = render_noisy(0.22f, [](Lanes, Lanes t, float, Lanes noise) {
        return noise * expo(-28.0f * t) +
               0.5f * sine(TWO_PI * (260.0f - 500.0f * t) * t) * expo(-18.0f * t);
    });
    low_pass(out, 0.3f);
    apply_gain(out, 0.6f);
    return out;
}

std::vector<float> pinch() {
    return render_noisy(0.1f, [](Lanes, Lanes t, float, Lanes noise) {
        return (sine(TWO_PI * 1400.0f * t) + 0.5f * noise) * 0.4f * expo(-60.0f * t);
    });
}

std::vector<float> bark() {
    return render_noisy(0.28f, [](Lanes i, Lanes t, float n, Lanes noise) {
        const Lanes f = 320.0f + (-160.0f * t) / 0.28f;
        const Lanes s = sine(TWO_PI * f * t) + 0.5f * sine(FOUR_PI * f * t) + 0.3f * noise;
        return 0.2f * s * envelope(t, i, n, 0.02f, 0.1f);
    });
}

std::vector<float> meow() {
    return render(0.55f, [](Lanes i, Lanes t, float n, Lanes) {
        const Lanes p = t / 0.55f;
        const Lanes f = 620.0f + 360.0f * sine(PI * p) - 120.0f * p;
        const Lanes s = sine(TWO_PI * f * t) + 0.35f * sine(FOUR_PI * f * t) +
                        0.15f * sine(SIX_PI * f * t);
        return 0.11f * s * envelope(t, i, n, 0.06f, 0.2f);
    });
}

std::vector<float> boing() {
    return render(0.22f, [](Lanes i, Lanes t, float n, Lanes) {
        const Lanes f = 180.0f + 900.0f * t;
        return 0.14f * sine(TWO_PI * f * t) * envelope(t, i, n, 0.01f, 0.12f);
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
        render_into(out, n, nullptr, [f](Lanes i, Lanes t, float count, Lanes) {
            // The low voice's second and fourth partials are the melody's
            // first and second: the same sines, computed once.
            const Lanes s1 = sine(TWO_PI * f * t);
            const Lanes s2 = sine(FOUR_PI * f * t);
            const Lanes m = s1 + 0.5f * s2 + 0.33f * sine(SIX_PI * f * t) +
                            0.2f * sine(EIGHT_PI * f * t);
            const Lanes h = sine(PI * f * t) + 0.5f * s1 + 0.33f * sine(THREE_PI * f * t) +
                            0.2f * s2;
            return 0.05f * (m + 0.6f * h) * envelope(t, i, count, 0.02f, 0.05f);
        });
    }
    return out;
}

std::vector<float> ufo() {
    return render(2.4f, [](Lanes i, Lanes t, float n, Lanes) {
        const Lanes w = TWO_PI * (520.0f + 180.0f * sine(TWO_PI * 3.0f * t));
        const Lanes s = sine(w * t) + 0.5f * sine(1.5f * w * t);
        return 0.07f * s * envelope(t, i, n, 0.3f, 0.6f);
    });
}

// Two breaths of 0.8 s, each a swell of noise with a 38 Hz rattle.
std::vector<float> snore() {
    auto out = render_noisy(1.6f, [](Lanes, Lanes t, float, Lanes noise) {
        const Lanes u = t / 0.8f;
        const Lanes r = u - truncated(u);
        return noise * sine(PI * r) * (0.5f + 0.5f * sine(TWO_PI * 38.0f * t));
    });
    low_pass(out, 0.07f);
    apply_gain(out, 0.8f);
    return out;
}

std::vector<float> sneeze() {
    auto out = render_noisy(0.35f, [](Lanes, Lanes t, float, Lanes noise) {
        return noise * expo(-16.0f * magnitude(t - 0.05f));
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
    // Made on the main thread like everything else of the program's own;
    // only the audio output keeps a thread.
    SoundBank bank;
    bank.entries.reserve(SOUND_KIND_COUNT);
    for (int k = 0; k < SOUND_KIND_COUNT; ++k) {
        const auto kind = static_cast<SoundKind>(k);
        insert_sound(bank, word_of(kind), synthesize(kind));
    }
    return bank;
}
