// Long runs over the built-in scenes with the clock moving: two worlds from
// one seed stay identical, every list stays bounded, and every scene ends
// within its own worst case.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <set>
#include <string>

#include "script/default_scenes.h"
#include "script/parser.h"
#include "world/world.h"

namespace {

// An upper bound on the ticks one step can occupy.
uint64_t step_worst_case(const Step& s) {
    // Kinds not named here count as one tick. A new kind that lasts longer needs its own case, or
    // the limit in soak becomes too small and a healthy scene fails the run.
    switch (s.kind) {
    case StepKind::walk:
    case StepKind::run: return 700;  // the whole walk line at the slowest speed
    // Three hops give 9 * 3 + 1 = 28. The 64-bit factor keeps a large hop count from wrapping.
    case StepKind::jump: return uint64_t{9} * s.hops + 1;
    case StepKind::dive: return 25;
    case StepKind::chase: return 4000;  // the cap flies, lands, hops once, lands
    case StepKind::dance:
    case StepKind::look_around:
    case StepKind::wait:
    case StepKind::think: return s.ticks;
    case StepKind::swing: return s.duration;
    case StepKind::await: return 4802;
    // A maybe step is bounded by the step it holds, since running it is the longer outcome. Nested
    // ones are followed down by recursion.
    case StepKind::maybe: return s.inner ? step_worst_case(*s.inner) : 1;
    default: return 1;
    }
}

uint64_t scene_worst_case(const Scene& scene) {
    // Starting at one leaves a tick to spare: a wait of 1000 and a jump of three hops give 1 +
    // 1000 + 28 = 1029.
    uint64_t total = 1;
    for (const Step& s : scene.steps) total += step_worst_case(s);
    return total;
}

// Comparing the bit pattern is stricter than ==: 0.0 and -0.0 count as different, and a NaN equals
// an identical NaN.
uint32_t bits(float f) { return std::bit_cast<uint32_t>(f); }

// Everything a divergence between two runs would show up in soon: the
// generator state, the clock and weather, the scheduler, the keeper, every
// list and the sounds of the tick.
void expect_same(const World& a, const World& b, uint32_t tick) {
    // The generator comes first because one extra draw in either world shows here before its
    // effects spread. A failed ASSERT leaves only this function, so soak has to check for it.
    ASSERT_EQ(a.rng.x, b.rng.x) << "tick " << tick;
    ASSERT_EQ(a.weather, b.weather) << "tick " << tick;
    ASSERT_EQ(a.weather_ticks, b.weather_ticks) << "tick " << tick;
    ASSERT_EQ(a.scene_index, b.scene_index) << "tick " << tick;
    ASSERT_EQ(a.step_index, b.step_index) << "tick " << tick;
    ASSERT_EQ(a.step_ticks, b.step_ticks) << "tick " << tick;
    // Only which kind of step is held gets compared, not the data inside it.
    ASSERT_EQ(a.step_slot.index(), b.step_slot.index()) << "tick " << tick;
    ASSERT_EQ(a.recent_scenes, b.recent_scenes) << "tick " << tick;
    ASSERT_EQ(a.sound_queue, b.sound_queue) << "tick " << tick;
    const Keeper& ka = a.keeper;
    const Keeper& kb = b.keeper;
    ASSERT_EQ(bits(ka.x), bits(kb.x)) << "tick " << tick;
    ASSERT_EQ(bits(ka.dy), bits(kb.dy)) << "tick " << tick;
    ASSERT_EQ(bits(ka.bob), bits(kb.bob)) << "tick " << tick;
    for (auto joint : POSE_JOINTS) {
        ASSERT_EQ(bits(ka.pose_angles.*joint), bits(kb.pose_angles.*joint)) << "tick " << tick;
    }
    ASSERT_EQ(ka.held_prop, kb.held_prop) << "tick " << tick;
    ASSERT_EQ(ka.thought, kb.thought) << "tick " << tick;
    // The lists are compared by length alone. A difference within an element is noticed once it
    // alters something that is compared.
    ASSERT_EQ(a.particles.size(), b.particles.size()) << "tick " << tick;
    ASSERT_EQ(a.ripples.size(), b.ripples.size()) << "tick " << tick;
    ASSERT_EQ(a.splats.size(), b.splats.size()) << "tick " << tick;
    ASSERT_EQ(a.gulls.size(), b.gulls.size()) << "tick " << tick;
    ASSERT_EQ(a.penguins.size(), b.penguins.size()) << "tick " << tick;
    ASSERT_EQ(bits(a.cat.x), bits(b.cat.x)) << "tick " << tick;
    ASSERT_EQ(bits(a.hat.x), bits(b.hat.x)) << "tick " << tick;
    ASSERT_EQ(bits(a.beam_angle), bits(b.beam_angle)) << "tick " << tick;
}

void expect_bounded(const World& w, uint32_t tick) {
    ASSERT_LE(w.recent_scenes.size(), 24u) << "tick " << tick;
    ASSERT_LE(w.clouds.size(), 9u) << "tick " << tick;
    // 110 / 16 is 6.9, so at most seven puffs are alive together; for the notes 60 / 13 is 4.6,
    // hence five.
    ASSERT_LE(w.smoke.size(), 7u) << "tick " << tick;  // one puff every 16 ticks, 110 ticks each
    ASSERT_LE(w.notes.size(), 5u) << "tick " << tick;  // one every 13 ticks, 60 each
    ASSERT_LE(w.gulls.size(), 4u) << "tick " << tick;
    ASSERT_LE(w.penguins.size(), 6u) << "tick " << tick;
    ASSERT_LE(w.ripples.size(), 200u) << "tick " << tick;
    ASSERT_LE(w.particles.size(), 2000u) << "tick " << tick;
    ASSERT_LE(w.splats.size(), 200u) << "tick " << tick;
    ASSERT_LE(w.sound_queue.size(), 200u) << "tick " << tick;
    ASSERT_GE(w.beam_angle, 0.0f) << "tick " << tick;
    // The angle has to be wrapped to stay below one full turn, with zero included and two pi
    // excluded.
    ASSERT_LT(w.beam_angle, 6.2831855f) << "tick " << tick;
    for (const Particle& p : w.particles) ASSERT_LT(p.y, 470.0f) << "tick " << tick;
}

struct SoakRun {
    const char* what;
    uint64_t seed;
    uint32_t ticks;
    Options options;
    uint32_t story_chapter;
    bool play_chapter;
};

void soak(const SoakRun& run) {
    SCOPED_TRACE(run.what);
    ParsedScenes parsed = parse_scenes("default.scenes", default_scenes_text());
    ASSERT_FALSE(parsed.scenes.empty());
    std::vector<uint64_t> worst;
    // The limits are stored in parsed order, the order in which the worlds receive the scenes, so
    // scene_index can look them up directly.
    for (const Scene& s : parsed.scenes) worst.push_back(scene_worst_case(s));
    bool has_chapter = std::any_of(parsed.scenes.begin(), parsed.scenes.end(), [&](const Scene& s) {
        // The chapter option wins over story_chapter, and a story_chapter of 0 counts as 1.
        uint32_t chapter = run.options.chapter.value_or(std::max<uint32_t>(run.story_chapter, 1));
        return s.chapter && *s.chapter == chapter;
    });

    World a = new_world(parsed.scenes, run.seed, run.options, run.story_chapter, run.play_chapter);
    World b = new_world(parsed.scenes, run.seed, run.options, run.story_chapter, run.play_chapter);
    if (run.options.time) {
        TimeOfDay t = time_of_day_at(run.options.time->hours * 60 + run.options.time->minutes);
        // Both worlds need the same override, or they would part for a reason other than the
        // simulation.
        a.time_override = t;
        b.time_override = t;
    }

    std::set<size_t> played;
    std::set<Weather> weathers;
    uint32_t shown = 0;
    uint64_t in_scene = 0;
    uint64_t idle = 0;
    for (uint32_t tick = 1; tick <= run.ticks; ++tick) {
        // The local clock runs 60 times fast: one minute every 50 ticks.
        uint32_t minute_of_day = (tick / 50) % 1440;
        // A day lasts 50 * 1440 = 72000 ticks, so a run of a million ticks passes through almost
        // fourteen days.
        advance_world(a, minute_of_day / 60, minute_of_day % 60);
        advance_world(b, minute_of_day / 60, minute_of_day % 60);
        expect_same(a, b, tick);
        expect_bounded(a, tick);
        // An ASSERT that fails in a helper does not stop its caller. Without this return the loop
        // would go on and report the same divergence for every later tick.
        if (testing::Test::HasFatalFailure()) return;
        // The caller empties the queues. Left alone, the sounds would pile up over the ticks and
        // run into the limit of 200.
        a.sound_queue.clear();
        b.sound_queue.clear();
        if (a.story_shown) {
            ++shown;
            // The flag is cleared once counted, so one showing is not counted again in the next
            // tick, and it is cleared in both worlds to keep them alike.
            a.story_shown = false;
            b.story_shown = false;
        }
        weathers.insert(a.weather);
        if (scene_running(a)) {
            played.insert(a.scene_index);
            idle = 0;
            ++in_scene;
            ASSERT_LE(in_scene, worst[a.scene_index])
                << "scene " << a.scenes[a.scene_index].name << " still running at tick " << tick;
        } else {
            in_scene = 0;
            ++idle;
            // A pause lasts at most 79 ticks, and the tick in which a scene ends can already count
            // as idle, which makes 80.
            ASSERT_LE(idle, 80u) << "no scene started by tick " << tick;
        }
    }
    EXPECT_GE(played.size(), 10u);
    bool pending = run.play_chapter || run.options.chapter.has_value();
    // The chapter is shown exactly once if it is pending and a scene carries it. A forced scene
    // keeps the story rule from being tried, so then none is expected.
    EXPECT_EQ(shown, pending && has_chapter && !run.options.scene ? 1u : 0u);
    if (!run.options.weather) {
        EXPECT_GE(weathers.size(), 3u);
    }
}

}  // namespace

TEST(Soak, BuiltInScenesRunForDays) {
    SoakRun run{"moving clock and weather", 0x5EED5EED12345ULL, 1000000, {}, 3, true};
    soak(run);
}

TEST(Soak, FixedStormAtNight) {
    SoakRun run{"fixed storm at night", 77, 120000, {}, 10, false};
    // Fixing the weather also skips the check for at least three kinds of it, and with no chapter
    // pending the run expects no story.
    run.options.weather = Weather::Storm;
    run.options.time = ClockTime{23, 0};
    soak(run);
}

TEST(Soak, ForcedChapterFromTheStart) {
    SoakRun run{"forced chapter", 4242, 120000, {}, 1, false};
    // The option alone makes the chapter pending although play_chapter is false, and 5 replaces
    // the story_chapter of 1 in the search for a matching scene.
    run.options.chapter = 5;
    soak(run);
}
