#pragma once
// Small worlds for the tests of the keeper's steps, the events and the
// visitors: one scene written as command lines, a fixed weather, and
// helpers to count sounds and random draws.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "script/step.h"
#include "world/phases.h"
#include "world/world.h"

namespace fixture {

inline Step step_of(std::string_view line) {
    std::vector<std::string_view> words;
    size_t at = 0;
    while (at < line.size()) {
        size_t end = line.find(' ', at);
        if (end == std::string_view::npos) end = line.size();
        if (end > at) words.push_back(line.substr(at, end - at));
        at = end + 1;
    }
    Expected<Step> s = parse_step(words);
    EXPECT_TRUE(s.ok()) << line << ": " << s.error;
    return s.ok() ? *s : Step{};
}

inline Scene scene_of(const std::vector<std::string>& lines, std::string name = "test") {
    Scene scene;
    scene.name = std::move(name);
    for (const std::string& line : lines) scene.steps.push_back(step_of(line));
    return scene;
}

// A world in a fixed weather (so no weather change interferes) with no
// scene running yet; the keeper is hidden in the cottage at x 225.
inline World quiet_world(Weather weather = Weather::Calm, uint64_t seed = 1) {
    Options options;
    options.weather = weather;
    return new_world({}, seed, options, 1, false);
}

// A world whose one scene is the given lines, about to fetch its first step.
inline World scene_world(const std::vector<std::string>& lines, Weather weather = Weather::Calm,
                         uint64_t seed = 1) {
    World w = quiet_world(weather, seed);
    w.scenes.push_back(scene_of(lines));
    w.step_slot = FetchNext{};
    w.scene_index = 0;
    w.step_index = 0;
    return w;
}

// The keeper standing outside on the ground at x.
inline void put_keeper(World& w, float x, bool facing_right = true) {
    w.keeper.visible = true;
    w.keeper.place = KeeperPlace::Outside;
    w.keeper.on_gallery = false;
    w.keeper.x = x;
    w.keeper.facing_right = facing_right;
}

inline size_t count_sound(const std::vector<SoundKind>& q, SoundKind s) {
    return static_cast<size_t>(std::count(q.begin(), q.end(), s));
}

// Number of generator steps that lead from `before` to `after` (at most
// `limit`; limit + 1 when `after` is not reached).
inline uint32_t draws_between(Rng before, const Rng& after, uint32_t limit = 1000) {
    for (uint32_t n = 0; n <= limit; ++n) {
        if (before.x == after.x) return n;
        before.next();
    }
    return limit + 1;
}

// Runs the step loop tick by tick until `sound` is queued; the number of
// the tick (from 1) in which it was, or 0 when it did not come within limit.
inline uint32_t tick_of_sound(World& w, SoundKind sound, uint32_t limit) {
    for (uint32_t n = 1; n <= limit; ++n) {
        w.sound_queue.clear();
        run_steps(w);
        if (count_sound(w.sound_queue, sound) > 0) return n;
    }
    return 0;
}

}  // namespace fixture
