#pragma once
// The pieces of the sea stage that tests and benchmarks reach on their own:
// the choices each visitor makes from its counters, the sparkle of the
// surface, and the beam with its per-pixel rule.
#include <cstddef>
#include <cstdint>

#include "gfx/engine/canvas.h"
#include "gfx/picture/palette.h"
#include "gfx/engine/raster.h"
#include "script/words.h"

struct World;

namespace sea_detail {

inline constexpr float PI = 3.1415927f;
inline constexpr float TWO_PI = 6.2831855f;

// The visitors and floating things, in their order (raw off on return).
void draw_sea_objects(const World& world, Canvas& canvas, const Palette& palette);

// The whales' surfacing cycle at their counter t.
struct WhalePhase {
    bool spout = false;
    bool back = false;
    float tail_height = 0.0f;  // the fluke shows only when above 0
};
WhalePhase whale_phase(uint32_t t);

enum class DolphinCase : uint8_t { Leap, Splash, Under };
// s is the sine of the dolphin's phase angle.
DolphinCase dolphin_case(float s);

// Three quarters white over the top of the sea.
Colour spray_colour(const Palette& palette);
Colour dash_colour(const Palette& palette);

// One candidate dash of the frame; shown is false in the off part of its
// cycle, when nothing is stroked.
struct Dash {
    bool shown = false;
    float x = 0.0f;
    float y = 0.0f;
    float x_end = 0.0f;
    float radius = 0.0f;
    Colour colour = 0;
    float alpha = 0.0f;
};
bool choppy(Weather weather);
uint32_t dash_candidates(Weather weather);
Dash dash_at(const World& world, uint32_t i, Colour dash_colour);
void draw_dashes(const World& world, Canvas& canvas, const Palette& palette);

// Where the glitter comes from, if anywhere.
struct GlitterSource {
    bool on = false;
    float x = 0.0f;
    Colour colour = 0;
    float strength = 0.0f;
};
GlitterSource glitter_source(float minute, Weather weather, float night_level);
void draw_glitter(const World& world, Canvas& canvas, const Palette& palette);

// The beam of one frame: whether it shows, and what its rule needs.
struct Beam {
    bool on = false;
    float c = 0.0f;           // cos of the beam angle
    float half_far = 0.0f;    // half height at the far end
    float far_x = 0.0f;
    float strength = 0.0f;
    Colour colour = 0;
};
Beam beam_of(TimeOfDay time_of_day, Weather weather, float beam_angle);
// The wedge, lamp end first.
void beam_outline(const Beam& beam, Point out[4]);
// The beam's alpha at logical point (x, y) for coverage v, straight from
// its rule.
float beam_alpha(const Beam& beam, float x, float y, float v);
// Raw on while the wedge is filled, off after it.
void draw_beam(Canvas& canvas, const Beam& beam);
// The beam's alphas of n neighbouring pixels of a row, from their columns'
// terms (the half height of the beam there, half[k], and its fade,
// fade[k]), the row's distance dy from the axis and the coverage v:
// beam_alpha's rule, worked out beam_lane_count pixels at a time.
void beam_alphas(const Beam& beam, const float* half, const float* fade, float dy, float v, float* out, size_t n);
// How many pixels the beam works out at once: the processor's lanes, at
// most 16 (1: one by one). Every count gives the same values; the tests
// set it lower to check the narrower paths too.
extern int beam_lane_count;

}  // namespace sea_detail
