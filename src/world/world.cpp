// Building the world, and the small shared functions of its geometry and
// clock.
#include <algorithm>
#include <cmath>
#include <utility>

#include "world/phases.h"
#include "world/world.h"

Weather first_weather(uint64_t seed, const Options& options) {
    if (options.weather) return *options.weather;
    // A copy of the seed: the world's own generator later repeats this very
    // output for the first weather duration.
    Rng copy{seed};
    uint32_t r = copy.below(100);
    if (r < 20) return Weather::Calm;
    if (r < 58) return Weather::Breezy;
    if (r < 76) return Weather::Rain;
    if (r < 90) return Weather::Fog;
    return Weather::Storm;
}

World new_world(std::vector<Scene> scenes, uint64_t seed, const Options& options,
                uint32_t story_chapter, bool play_chapter) {
    World world;
    world.scenes = std::move(scenes);
    world.weather = first_weather(seed, options);
    world.rng.x = seed;
    set_weather(world, world.weather);
    world.weather_fixed = options.weather.has_value();
    world.debug = options.debug;
    world.chapter = options.chapter ? *options.chapter : std::max<uint32_t>(story_chapter, 1);
    world.story_pending = play_chapter || options.chapter.has_value();
    world.chapter_forced = options.chapter.has_value();
    return world;
}

float walk_line(float x) {
    struct Segment {
        float x0, y0, x1, y1;
    };
    static constexpr Segment SEGMENTS[3] = {
        {28, 392, 118, 392},
        {118, 392, 170, 322},
        {170, 322, 588, 322},
    };
    if (x > 588) return 322;
    const Segment& s = x <= 118 ? SEGMENTS[0] : x <= 170 ? SEGMENTS[1] : SEGMENTS[2];
    float t = (x - s.x0) / (s.x1 - s.x0);
    // fmax/fmin, not std::max/min: a t that is not a number clamps to 0
    // instead of carrying the NaN into the ground height.
    t = std::fmin(std::fmax(t, 0.0f), 1.0f);
    return s.y0 + (s.y1 - s.y0) * t;
}

FootPoint keeper_feet(const Keeper& keeper) {
    float base = keeper.on_gallery ? 128.0f : walk_line(keeper.x);
    return {keeper.x + keeper.dx, base + keeper.dy + keeper.bob};
}

TimeOfDay time_of_day_at(uint32_t m) {
    // Unsigned differences: a minute before the start wraps to a huge value.
    if (m - 300u < 150u) return TimeOfDay::Dawn;
    if (m - 450u < 615u) return TimeOfDay::Day;
    if (m - 1065u < 150u) return TimeOfDay::Dusk;
    return TimeOfDay::Night;
}
