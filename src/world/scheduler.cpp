// Between scenes: the pause, the choice of the next scene (forced, today's
// story chapter, or weighted among the scenes that fit) and the keeper's
// reset before it starts.
#include <algorithm>
#include <cstdio>
#include <string>

#include "world/phases.h"

namespace {

bool contains_index(const std::deque<size_t>& list, size_t i) {
    return std::find(list.begin(), list.end(), i) != list.end();
}

// An empty list means no restriction, so a scene that names no times fits at any time.
template <typename T>
bool empty_or_contains(const std::vector<T>& list, T value) {
    return list.empty() || std::find(list.begin(), list.end(), value) != list.end();
}

// If several scenes carry the current chapter, the first in the list wins.
std::optional<size_t> story_scene(const World& world) {
    for (size_t i = 0; i < world.scenes.size(); ++i) {
        if (world.scenes[i].chapter && *world.scenes[i].chapter == world.chapter) return i;
    }
    return std::nullopt;
}

// Weights are summed in 64 bits: a 32-bit sum of large user weights could
// wrap to 0 or to a tiny total and skew or disable the choice.
std::optional<size_t> weighted_choice(World& world) {
    // Each level loosens the filter of eligible_scenes, and the first with a usable total decides.
    // Level 1 allows recent scenes again except the last one, level 2 also drops time and weather.
    for (int level = 0; level <= 2; ++level) {
        std::vector<size_t> candidates = eligible_scenes(world, level);
        uint64_t total = 0;
        for (size_t i : candidates) total += world.scenes[i].weight;
        // A zero total must not reach below_wide, which divides by it.
        if (candidates.empty() || total == 0) continue;
        uint64_t roll = world.rng.below_wide(total);
        for (size_t i : candidates) {
            uint64_t weight = world.scenes[i].weight;
            // With weights 3, 0, 5 a roll of 4 passes the first and leaves 1, passes the zero
            // weight, and picks the third.
            if (roll < weight) return i;
            roll -= weight;
        }
    }
    return std::nullopt;
}

void reset_keeper(Keeper& k) {
    // Where he was last decides the x he starts from, so this must come before those fields are
    // cleared below.
    if (k.on_gallery || k.place == KeeperPlace::tower) {
        k.x = 456;
    } else if (k.place == KeeperPlace::cottage) {
        k.x = 225;
    } else if (!k.visible) {
        k.x = 46;
    }
    k.on_gallery = false;
    k.visible = true;
    k.place = KeeperPlace::Outside;
    k.leg = LegPosition::stand;
    k.arm = ArmPosition::down;
    k.held_prop.reset();
    k.dx = 0;
    k.dy = 0;
    k.bob = 0;
    k.tilt = 0;
}

}  // namespace

// At least 1, so that the last scene is remembered: 1 scene gives 1, 10 give 5, 100 give 24.
size_t recent_limit(size_t scene_count) {
    size_t half = scene_count / 2;
    if (half == 0) return 1;
    return std::min<size_t>(half, 24);
}

std::vector<size_t> eligible_scenes(const World& world, int level) {
    std::vector<size_t> result;
    for (size_t i = 0; i < world.scenes.size(); ++i) {
        const Scene& s = world.scenes[i];
        // Chapter scenes are reached through story_scene or by force, not by weight.
        if (s.chapter) continue;
        if (s.after > world.chapter) continue;
        if (level == 0 && contains_index(world.recent_scenes, i)) continue;
        // Holds at every level, so a lone scene that has just played yields no candidates.
        if (!world.recent_scenes.empty() && world.recent_scenes.back() == i) continue;
        if (level < 2) {
            if (!empty_or_contains(s.times, world.time_of_day)) continue;
            if (!empty_or_contains(s.weathers, world.weather)) continue;
        }
        result.push_back(i);
    }
    return result;
}

void choose_scene(World& world) {
    if (scene_running(world)) return;
    // A pause of 20 uses up 20 ticks; the choice falls on the next one.
    if (world.pause > 0) {
        world.pause -= 1;
        return;
    }
    if (world.scenes.empty()) return;

    std::optional<size_t> chosen = world.forced_scene;
    // The story waits until one scene has been played, unless the chapter was forced. A forced
    // scene leaves it pending.
    if (!chosen && world.story_pending && (world.scenes_played > 0 || world.chapter_forced)) {
        // Cleared even if no scene matches, so the search is not repeated before each choice.
        world.story_pending = false;
        chosen = story_scene(world);
        if (chosen) world.story_running = true;
    }
    if (!chosen) chosen = weighted_choice(world);
    // Scene 0 is the fallback when nothing qualifies; the empty list was ruled out above.
    size_t i = chosen.value_or(0);

    if (world.debug) {
        std::string line = "scene " + world.scenes[i].name + " (" +
                           std::string(time_of_day_name(world.time_of_day)) + ", " +
                           std::string(weather_name(world.weather)) + ", chapter " +
                           std::to_string(world.chapter) + ")\n";
        std::fputs(line.c_str(), stderr);
    }

    reset_keeper(world.keeper);

    world.recent_scenes.push_back(i);
    size_t limit = recent_limit(world.scenes.size());
    while (world.recent_scenes.size() > limit) world.recent_scenes.pop_front();

    // run_steps comes later in the same tick and fetches step 0 from the indices set here.
    world.step_slot = FetchNext{};
    world.scene_index = i;
    world.step_index = 0;
    world.step_ticks = 0;
}
