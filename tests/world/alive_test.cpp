// A long run over the built-in scenes with the clock going round the day
// and the weather changing: every await ends because its visitor really
// finishes, and two worlds from one seed stay identical tick for tick.
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>
#include <variant>

#include "script/default_scenes.h"
#include "script/parser.h"
#include "world/phases.h"
#include "world/world.h"

namespace {

// Five ticks a minute: a whole day every 7200 ticks.
constexpr uint32_t TICKS_A_MINUTE = 5;

std::vector<Scene> built_in_scenes() {
    ParsedScenes parsed = parse_scenes("default.scenes", default_scenes_text());
    EXPECT_TRUE(parsed.errors.empty());
    return std::move(parsed.scenes);
}

void clock_of(uint32_t n, uint32_t start_minute, uint32_t& hour, uint32_t& minute) {
    uint32_t m = (start_minute + n / TICKS_A_MINUTE) % 1440;
    hour = m / 60;
    minute = m % 60;
}

bool same_state(const World& a, const World& b) {
    const Keeper& ka = a.keeper;
    const Keeper& kb = b.keeper;
    return a.rng.x == b.rng.x && a.tick == b.tick && a.weather == b.weather &&
           a.scene_index == b.scene_index && a.step_index == b.step_index &&
           a.step_ticks == b.step_ticks && a.sound_queue == b.sound_queue &&
           ka.x == kb.x && ka.dx == kb.dx && ka.dy == kb.dy && ka.bob == kb.bob &&
           ka.visible == kb.visible && ka.held_prop == kb.held_prop &&
           std::memcmp(&ka.pose_angles, &kb.pose_angles, sizeof(PoseAngles)) == 0 &&
           a.cat.x == b.cat.x && a.hat.x == b.hat.x && a.particles.size() == b.particles.size() &&
           a.penguins == b.penguins && a.gulls.size() == b.gulls.size();
}

// Records the running await when one more tick would make it give up.
void note_timeout(const World& w, std::set<std::string>& timed_out) {
    const Step* step = std::get_if<Step>(&w.step_slot);
    if (step != nullptr && step->kind == StepKind::await && w.step_ticks >= 4801) {
        timed_out.insert(w.scenes[w.scene_index].name + ": await " +
                         std::string(word_of(step->event)));
    }
}

struct RunReport {
    std::set<std::string> timed_out;  // "scene: await event"
    std::set<int> weathers;
    std::set<int> times;
    uint32_t awaits_ended = 0;
    bool story_shown = false;
    bool diverged_at_all = false;
    uint32_t diverged_tick = 0;
};

RunReport run_twins(uint64_t seed, uint32_t chapter, uint32_t ticks, uint32_t start_minute) {
    RunReport report;
    World a = new_world(built_in_scenes(), seed, Options{}, chapter, true);
    World b = new_world(built_in_scenes(), seed, Options{}, chapter, true);
    bool was_awaiting = false;
    for (uint32_t n = 0; n < ticks; ++n) {
        uint32_t hour = 0;
        uint32_t minute = 0;
        clock_of(n, start_minute, hour, minute);
        advance_world(a, hour, minute);
        advance_world(b, hour, minute);
        if (!report.diverged_at_all && !same_state(a, b)) {
            report.diverged_at_all = true;
            report.diverged_tick = n;
        }
        a.sound_queue.clear();
        b.sound_queue.clear();
        if (a.story_shown) report.story_shown = true;
        a.story_shown = false;
        b.story_shown = false;
        report.weathers.insert(static_cast<int>(a.weather));
        report.times.insert(static_cast<int>(a.time_of_day));

        const Step* step = std::get_if<Step>(&a.step_slot);
        bool awaiting = step != nullptr && step->kind == StepKind::await;
        if (was_awaiting && !awaiting) report.awaits_ended += 1;
        was_awaiting = awaiting;
        note_timeout(a, report.timed_out);
    }
    return report;
}

std::string joined(const std::set<std::string>& items) {
    std::string out;
    for (const std::string& s : items) out += s + "\n";
    return out;
}

}  // namespace

TEST(AliveWorld, EveryAwaitOfTheBuiltInScenesEndsAndTwinsStayIdentical) {
    // One world for each story chapter, so that every chapter scene plays
    // and the scenes that wait for a later chapter become eligible.
    std::set<int> weathers;
    std::set<int> times;
    uint32_t awaits = 0;
    for (uint32_t chapter = 1; chapter <= 10; ++chapter) {
        uint64_t seed = 0x9E3779B97F4A7C15ULL * chapter + 12345;
        RunReport r = run_twins(seed, chapter, 150000, (chapter * 137) % 1440);
        EXPECT_TRUE(r.timed_out.empty()) << "chapter " << chapter << ":\n" << joined(r.timed_out);
        EXPECT_FALSE(r.diverged_at_all) << "chapter " << chapter << " at tick " << r.diverged_tick;
        EXPECT_TRUE(r.story_shown) << "chapter " << chapter;
        weathers.insert(r.weathers.begin(), r.weathers.end());
        times.insert(r.times.begin(), r.times.end());
        awaits += r.awaits_ended;
    }
    // The run really went through every weather and time of day and saw
    // visitors come and go.
    EXPECT_EQ(weathers.size(), 5u);
    EXPECT_EQ(times.size(), 4u);
    EXPECT_GT(awaits, 50u);
}

TEST(AliveWorld, FixedWeathersNeverLeaveAnAwaitHanging) {
    for (Weather weather : {Weather::Calm, Weather::Breezy, Weather::Rain, Weather::Fog,
                            Weather::Storm}) {
        Options options;
        options.weather = weather;
        World w = new_world(built_in_scenes(), 77 + static_cast<uint64_t>(weather), options, 10, false);
        std::set<std::string> timed_out;
        for (uint32_t n = 0; n < 100000; ++n) {
            uint32_t hour = 0;
            uint32_t minute = 0;
            clock_of(n, 0, hour, minute);
            advance_world(w, hour, minute);
            w.sound_queue.clear();
            w.story_shown = false;
            note_timeout(w, timed_out);
        }
        EXPECT_TRUE(timed_out.empty()) << weather_name(weather) << ":\n" << joined(timed_out);
    }
}
