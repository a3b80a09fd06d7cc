/*
 * Turns a minute and a weather into the colours of a frame. The two keyframes around the minute
 * are blended, and rain, fog and storm then grey the blend. frame_tint takes its light and haze
 * from that finished palette, so the palette has to come first. The scenery key hashes palette,
 * weather and the two lights into one number. No function keeps state, so equal inputs give equal
 * results.
 */
#include "gfx/picture/palette.h"

#include <cmath>

namespace {

// Stands at both ends of the table, so the colours do not jump at midnight.
constexpr Palette NIGHT{0x2C3654, 0x161C34, 0x04060E, 0x0A1430, 0x182A52, 0x14284C, 0x0A1836, 0x050A1C,
                        0.36f, 0.44f, 0.62f, 1.0f};

}  // namespace

// clang-format off
const std::array<PaletteKeyframe, 10> PALETTE_KEYFRAMES = {{
    //        cloud_light cloud_shade sky_top   sky_mid   sky_horiz sea_top   sea_mid   sea_deep   r      g      b      night
    {   0.0f, NIGHT},
    { 270.0f, NIGHT},
    { 330.0f, {0xE8A8A0, 0x705C84, 0x1C2858, 0x5A4F88, 0xE08868, 0x58608E, 0x26386A, 0x0E1A3C, 0.66f, 0.62f, 0.74f, 0.45f}},
    { 385.0f, {0xFFE4C4, 0xDC9484, 0x3C6CAC, 0x9CB4D4, 0xFAC878, 0x86A8CC, 0x2E64A0, 0x123A6C, 1.0f,  0.88f, 0.76f, 0.0f }},
    { 470.0f, {0xFFFFFF, 0xC2D0E0, 0x3A8AD0, 0x72B6E8, 0xC4E4F6, 0x5AA6D8, 0x1E66A4, 0x0C2C5A, 1.0f,  1.0f,  1.0f,  0.0f }},
    {1040.0f, {0xFFFFFF, 0xC2D0E0, 0x3A8AD0, 0x72B6E8, 0xC4E4F6, 0x5AA6D8, 0x1E66A4, 0x0C2C5A, 1.0f,  1.0f,  1.0f,  0.0f }},
    {1120.0f, {0xFFC890, 0xB05C70, 0x304A88, 0xC47478, 0xFAB458, 0xB88470, 0x36508A, 0x0E1A3C, 1.0f,  0.8f,  0.64f, 0.0f }},
    {1180.0f, {0x846284, 0x322A4C, 0x0E1634, 0x3C3468, 0xA85460, 0x44426E, 0x1A244E, 0x070C20, 0.56f, 0.52f, 0.68f, 0.55f}},
    {1235.0f, NIGHT},
    {1440.0f, NIGHT},
}};

const std::array<WeatherGrey, 3> WEATHER_GREY = {{
    // grey_amount  grey_colour  dim_factor
    {0.74f,         0x8C949E,    0.84f},  // Rain
    {0.82f,         0xB6BABE,    0.94f},  // Fog
    {0.86f,         0x4A505A,    0.66f},  // Storm
}};
// clang-format on

namespace {

float clampf(float v, float lo, float hi) { return v < lo ? lo : (v > hi ? hi : v); }

// trunc(clamp(v, 0, 255)) with a value that is not a number giving 0.
uint32_t byte_of(float v) {
    if (!(v > 0.0f)) return 0;
    return uint32_t(v > 255.0f ? 255.0f : v);
}

uint32_t channel(Colour c, int shift) { return (c >> shift) & 0xFFu; }

Colour pack(uint32_t r, uint32_t g, uint32_t b) { return (r << 16) | (g << 8) | b; }

Palette palette_of_minute(float minute) {
    // NaN is the one value unequal to itself. It has to leave here, because the clamp lets it
    // through and the weight below could not be converted.
    if (!(minute == minute)) return PALETTE_KEYFRAMES[0].palette;
    const float m = clampf(minute, 0.0f, 1440.0f);
    // Finds the first keyframe at or after m, starting at row 1 so that a row before it exists.
    // Minute 300 lies between 270 and 330, giving t = 0.5, w = 128 and a night_level of 0.725. The
    // table's minutes must keep rising, or the division below could be by zero.
    size_t k1 = 1;
    while (k1 + 1 < PALETTE_KEYFRAMES.size() && PALETTE_KEYFRAMES[k1].minute < m) ++k1;
    const PaletteKeyframe& a = PALETTE_KEYFRAMES[k1 - 1];
    const PaletteKeyframe& b = PALETTE_KEYFRAMES[k1];
    const float t = (m - a.minute) / (b.minute - a.minute);
    const uint32_t w = uint32_t(clampf(t, 0.0f, 1.0f) * 256.0f);
    auto lerp = [t](float x, float y) { return (y - x) * t + x; };
    const Palette& p = a.palette;
    const Palette& q = b.palette;
    return Palette{
        mix_colour(p.cloud_light, q.cloud_light, w), mix_colour(p.cloud_shade, q.cloud_shade, w),
        mix_colour(p.sky_top, q.sky_top, w),         mix_colour(p.sky_mid, q.sky_mid, w),
        mix_colour(p.sky_horizon, q.sky_horizon, w), mix_colour(p.sea_top, q.sea_top, w),
        mix_colour(p.sea_mid, q.sea_mid, w),         mix_colour(p.sea_deep, q.sea_deep, w),
        lerp(p.light_r, q.light_r),                  lerp(p.light_g, q.light_g),
        lerp(p.light_b, q.light_b),                  lerp(p.night_level, q.night_level),
    };
}

bool greyed(Weather w) { return w == Weather::Rain || w == Weather::Fog || w == Weather::Storm; }

// Mixes the palette towards a grey that is itself lit by the hour. W averages the row's grey under
// the coloured light and under the neutral lum, whose 0.12 keeps some grey even without light. At
// full light (1, 1, 1) lum is 1 and W is the row's grey unchanged.
void grey_out(Palette& p, const WeatherGrey& g) {
    const float L = (p.light_r + p.light_g + p.light_b) / 3.0f;
    const float lum = 0.88f * L + 0.12f;
    const float lights[3] = {p.light_r, p.light_g, p.light_b};
    uint32_t wc[3];
    for (int i = 0; i < 3; ++i) {
        const float gc = float(channel(g.grey_colour, 16 - 8 * i));
        wc[i] = (byte_of(gc * lights[i]) + byte_of(gc * lum)) >> 1;
    }
    const Colour W = pack(wc[0], wc[1], wc[2]);
    auto S = [&wc](float f) {
        uint32_t o[3];
        for (int i = 0; i < 3; ++i) {
            const float v = f * float(wc[i]);
            o[i] = uint32_t(v < 255.0f ? v : 255.0f);
        }
        return pack(o[0], o[1], o[2]);
    };
    const float A = g.grey_amount;
    // Storm has A = 0.86, which gives sky weight 220 and sea weight 187 of 256, so the sea keeps
    // more of its own colour.
    const uint32_t wB = uint32_t(256.0f * A);
    const float a85 = 0.85f * A;
    const uint32_t wA = uint32_t((a85 < 1.0f ? a85 : 1.0f) * 256.0f);

    p.cloud_light = mix_colour(p.cloud_light, W, 179);
    p.cloud_shade = S(0.72f);
    p.sky_top = mix_colour(p.sky_top, S(0.76f), wB);
    p.sky_mid = mix_colour(p.sky_mid, S(0.88f), wB);
    p.sky_horizon = mix_colour(p.sky_horizon, W, wB);
    p.sea_top = mix_colour(p.sea_top, S(0.62f), wA);
    p.sea_mid = mix_colour(p.sea_mid, S(0.48f), wA);
    p.sea_deep = mix_colour(p.sea_deep, S(0.34f), wA);

    const float pull = 0.6f * A;
    // Pulls a light towards the mean L, then dims it. L was fixed before the first light changed,
    // so the order of the three does not matter. Storm at night takes light_r from 0.36 to about
    // 0.276.
    auto dim = [&](float x) { return ((L - x) * pull + x) * g.dim_factor; };
    p.light_r = dim(p.light_r);
    p.light_g = dim(p.light_g);
    p.light_b = dim(p.light_b);
}

}  // namespace

Palette compute_palette(float minute, Weather weather) {
    Palette p = palette_of_minute(minute);
    // The test also keeps the index within 0 to 2.
    if (greyed(weather)) grey_out(p, WEATHER_GREY[size_t(weather) - 2]);
    return p;
}

Tint frame_tint(const Palette& palette, Weather weather) {
    Tint t;
    t.r = palette.light_r;
    t.g = palette.light_g;
    t.b = palette.light_b;
    t.raw = false;
    switch (weather) {
        case Weather::Calm:
        case Weather::Breezy:
            t.haze_colour = 0;
            t.haze_amount = 0.0f;
            break;
        case Weather::Rain:
            t.haze_colour = palette.sky_horizon;
            t.haze_amount = 0.12f;
            break;
        case Weather::Fog:
            // Averaged channel by channel, so that no carry spills into the neighbouring colour.
            t.haze_colour = pack((channel(palette.sky_mid, 16) + channel(palette.sky_horizon, 16)) >> 1,
                                 (channel(palette.sky_mid, 8) + channel(palette.sky_horizon, 8)) >> 1,
                                 (channel(palette.sky_mid, 0) + channel(palette.sky_horizon, 0)) >> 1);
            t.haze_amount = 0.44f;
            break;
        case Weather::Storm:
            t.haze_colour = palette.sky_horizon;
            t.haze_amount = 0.18f;
            break;
    }
    return t;
}

// Rain by day leaves the lamp dark, while window_lit does count rain, though only with the keeper
// in the cottage.
bool lamp_lit(TimeOfDay time_of_day, Weather weather) {
    return time_of_day != TimeOfDay::Day || weather == Weather::Fog || weather == Weather::Storm;
}

bool window_lit(TimeOfDay time_of_day, Weather weather, bool keeper_in_cottage) {
    return time_of_day != TimeOfDay::Day || (keeper_in_cottage && greyed(weather));
}

// The cloud colours and night_level are not hashed, so palettes that differ only there share a
// key. Lights count in steps of 1/255: 0.5 and 0.501 both become 127.
uint64_t scenery_key_for(size_t canvas_width, size_t canvas_height, const Palette& palette, Weather weather,
                         bool lamp, bool window) {
    auto light = [](float v) -> uint64_t {
        const float x = v * 255.0f;
        // Converting a negative, NaN or too large float to uint32_t is undefined in C++, so those
        // are caught first.
        if (!(x > 0.0f)) return 0;
        if (x >= 4294967296.0f) return 0xFFFFFFFFu;
        return uint32_t(x);
    };
    const uint64_t words[14] = {
        uint32_t(canvas_width), uint32_t(canvas_height), palette.sky_top, palette.sky_mid, palette.sky_horizon,
        palette.sea_top,        palette.sea_mid,         palette.sea_deep, light(palette.light_r),
        light(palette.light_g), light(palette.light_b),  uint64_t(weather), lamp ? 1u : 0u, window ? 1u : 0u,
    };
    uint64_t h = 0xCBF29CE484222325ull;
    for (uint64_t v : words) h = (h ^ v) * 0x100000001B3ull;
    return h | 1;
}
