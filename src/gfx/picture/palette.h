#pragma once
// The colours of the minute, interpolated between keyframes and greyed by
// rain, fog and storm; the frame tint that follows from them; and the key
// under which the painted scenery is cached.
#include <array>
#include <cstddef>
#include <cstdint>

#include "gfx/engine/canvas.h"
#include "script/words.h"

struct Palette {
    Colour cloud_light = 0;
    Colour cloud_shade = 0;
    Colour sky_top = 0;
    Colour sky_mid = 0;
    Colour sky_horizon = 0;
    Colour sea_top = 0;
    Colour sea_mid = 0;
    Colour sea_deep = 0;
    float light_r = 0.0f;
    float light_g = 0.0f;
    float light_b = 0.0f;
    float night_level = 0.0f;
    bool operator==(const Palette&) const = default;
};

struct PaletteKeyframe {
    float minute = 0.0f;
    Palette palette;
};

extern const std::array<PaletteKeyframe, 10> PALETTE_KEYFRAMES;

struct WeatherGrey {
    float grey_amount = 0.0f;
    Colour grey_colour = 0;
    float dim_factor = 0.0f;
};

// Rows for Rain, Fog and Storm, indexed by weather - 2.
extern const std::array<WeatherGrey, 3> WEATHER_GREY;

// The palette of the minute (clamped to 0..1440; not a number gives the
// night of the first row), greyed out for rain, fog and storm.
Palette compute_palette(float minute, Weather weather);

// The tint of a frame: the palette's light multipliers and the haze of the
// weather.
Tint frame_tint(const Palette& palette, Weather weather);

// The two scenery inputs. keeper_in_cottage: the keeper's place is the
// cottage.
bool lamp_lit(TimeOfDay time_of_day, Weather weather);
bool window_lit(TimeOfDay time_of_day, Weather weather, bool keeper_in_cottage);

// The key of the scenery for these inputs; always odd, never 0.
uint64_t scenery_key_for(size_t canvas_width, size_t canvas_height, const Palette& palette, Weather weather,
                         bool lamp, bool window);
