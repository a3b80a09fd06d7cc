#include "world/world.h"
#include "world/phases.h"

Weather first_weather(uint64_t seed, const Options& options) {
    (void)seed;
    return options.weather.value_or(Weather::Calm);
}
World new_world(std::vector<Scene> scenes, uint64_t seed, const Options& options,
                uint32_t story_chapter, bool play_chapter) {
    World w;
    w.scenes = std::move(scenes);
    w.rng.x = seed;
    (void)options; (void)story_chapter; (void)play_chapter;
    return w;
}
float walk_line(float x) { (void)x; return 322; }
FootPoint keeper_feet(const Keeper& k) { return {k.x, walk_line(k.x)}; }
TimeOfDay time_of_day_at(uint32_t m) { (void)m; return TimeOfDay::Day; }
