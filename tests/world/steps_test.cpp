// The keeper carrying out a scene: how long each step lasts, what it
// leaves behind, the step budget of a tick and the end of a scene.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <new>
#include <string>
#include <vector>

#include "behaviour_fixture.h"

using namespace fixture;

namespace {

// Every allocation of the test program is counted, so a test can tell that
// a step ran without copying what it owns.
std::atomic<uint64_t> allocations{0};

void* counted_allocation(std::size_t size) {
    allocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(size != 0 ? size : 1)) return p;
    throw std::bad_alloc();
}

}  // namespace

void* operator new(std::size_t size) { return counted_allocation(size); }
void* operator new[](std::size_t size) { return counted_allocation(size); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }

namespace {

struct Occupancy {
    const char* step;
    Weather weather;
    bool keeper_outside;  // standing visible at x 225 before the scene starts
    uint32_t bell_tick;   // the tick (from 1) in which the following step runs
};

}  // namespace

TEST(StepLoop, TicksEachStepOccupies) {
    // A step that is done when t + 1 >= T occupies T ticks, and the next
    // step starts in the last of them.
    const Occupancy cases[] = {
        {"wait 1", Weather::Calm, true, 20},
        {"wait 0.05", Weather::Calm, true, 1},
        {"jump", Weather::Calm, true, 10},
        {"jump 3", Weather::Calm, true, 28},
        {"dance 2", Weather::Calm, true, 40},
        {"look-around 1", Weather::Calm, true, 20},
        {"swing up forward 0.3 2.4", Weather::Calm, true, 48},
        {"think heart 3", Weather::Calm, true, 60},
        {"dive", Weather::Calm, true, 25},
        {"face left", Weather::Calm, true, 1},
        {"pose wave sit", Weather::Calm, true, 1},
        {"hold rag", Weather::Calm, true, 1},
        {"set music on", Weather::Calm, true, 1},
        {"spawn ship", Weather::Calm, true, 1},
        {"await hat_on", Weather::Calm, true, 1},
        {"await boat_out", Weather::Calm, true, 1},  // no boat: nothing to wait for
        {"chase hat", Weather::Calm, true, 1},       // the cap is on his head
        // 225 -> 292 is 67 units: the walk arrives when the rest is within
        // one stride, after 41 strides of 1.6 (20 of 3.2, 64 of 1.04).
        {"walk woodpile", Weather::Calm, true, 42},
        {"walk woodpile", Weather::Calm, false, 42},
        {"run woodpile", Weather::Calm, true, 21},
        {"walk woodpile", Weather::Storm, true, 65},
        {"walk cottage_door", Weather::Calm, true, 1},  // already there
    };
    for (const Occupancy& c : cases) {
        World w = scene_world({c.step, "sound bell"}, c.weather);
        if (c.keeper_outside) put_keeper(w, 225);
        EXPECT_EQ(tick_of_sound(w, SoundKind::bell, 200), c.bell_tick) << c.step;
    }
}

TEST(StepLoop, MoreThanSixtyFourInstantStepsCarryOnNextTick) {
    std::vector<std::string> lines(70, "sound bell");
    World w = scene_world(lines);
    run_steps(w);
    EXPECT_EQ(count_sound(w.sound_queue, SoundKind::bell), 64u);
    EXPECT_TRUE(scene_running(w));
    EXPECT_EQ(w.step_index, 64u);
    w.sound_queue.clear();
    run_steps(w);
    EXPECT_EQ(count_sound(w.sound_queue, SoundKind::bell), 6u);
    EXPECT_FALSE(scene_running(w));
    EXPECT_EQ(w.scenes_played, 1u);
}

TEST(StepLoop, FailedMaybeCostsOneUnitOfBudget) {
    struct Case {
        size_t failing;
        uint32_t horn_tick;
        uint32_t draws;  // one roll a maybe, and the pause once the scene ends
    };
    for (Case c : {Case{63, 1, 63}, Case{64, 2, 65}}) {
        std::vector<std::string> lines(c.failing, "maybe 0 sound bell");
        lines.push_back("sound horn");
        World w = scene_world(lines);
        Rng before = w.rng;
        EXPECT_EQ(tick_of_sound(w, SoundKind::horn, 3), c.horn_tick) << c.failing;
        EXPECT_EQ(draws_between(before, w.rng), c.draws);
        EXPECT_EQ(count_sound(w.sound_queue, SoundKind::bell), 0u);
    }
}

TEST(StepLoop, MaybeRunsWhenItsRollIsBelowThePercentage) {
    struct Case {
        uint32_t roll;
        bool runs;
    };
    for (Case c : {Case{49, true}, Case{50, false}, Case{0, true}}) {
        uint64_t seed = 1;
        while (Rng{seed}.below(100) != c.roll) ++seed;
        World w = scene_world({"maybe 50 sound bell", "sound horn"});
        w.rng.x = seed;
        run_steps(w);
        EXPECT_EQ(count_sound(w.sound_queue, SoundKind::bell), c.runs ? 1u : 0u) << c.roll;
        EXPECT_EQ(count_sound(w.sound_queue, SoundKind::horn), 1u) << c.roll;
    }
}

TEST(StepLoop, MaybeRunsItsCommandInTheSameTickButNeverANestedOne) {
    World w = scene_world({"maybe 100 sound bell", "maybe 100 maybe 100 sound horn", "sound chop",
                           "wait 1"});
    Rng before = w.rng;
    run_steps(w);
    EXPECT_EQ(count_sound(w.sound_queue, SoundKind::bell), 1u);
    EXPECT_EQ(count_sound(w.sound_queue, SoundKind::horn), 0u);
    EXPECT_EQ(count_sound(w.sound_queue, SoundKind::chop), 1u);
    EXPECT_EQ(draws_between(before, w.rng), 2u);  // the inner maybe never rolls
}

// A maybe chain thousands deep (a hostile or generated line) comes up
// without being copied, whether its roll succeeds or not: the draws and
// what runs stay those of a short chain.
TEST(StepLoop, DeepMaybeChainRunsWithoutACopy) {
    std::string chain;
    for (int i = 0; i < 20000; ++i) chain += "maybe 100 ";
    chain += "sound horn";
    for (const char* outer : {"maybe 100 ", "maybe 0 "}) {
        World w = scene_world({outer + chain, "sound bell", "wait 1"});
        const Rng before = w.rng;
        const uint64_t allocated = allocations.load();
        run_steps(w);
        EXPECT_LT(allocations.load() - allocated, 100u) << outer;
        EXPECT_EQ(count_sound(w.sound_queue, SoundKind::bell), 1u) << outer;
        EXPECT_EQ(count_sound(w.sound_queue, SoundKind::horn), 0u) << outer;
        EXPECT_EQ(draws_between(before, w.rng), 1u) << outer;  // only the outer maybe rolls
        EXPECT_EQ(w.step_index, 2u) << outer;
    }
}

TEST(StepLoop, AwaitGivesUpAfter4801Ticks) {
    // Only the step loop runs, so the boat never moves and stays busy.
    World w = scene_world({"spawn boat_in", "await boat_in", "sound bell"});
    EXPECT_EQ(tick_of_sound(w, SoundKind::bell, 5000), 4802u);
    EXPECT_EQ(w.boat.state, 0);
}

TEST(Jump, HopsWithBoingsAndLandsAtZero) {
    World w = scene_world({"jump 3", "sound bell"});
    put_keeper(w, 225);
    std::vector<uint32_t> boings;
    for (uint32_t n = 1; n <= 28; ++n) {
        w.sound_queue.clear();
        run_steps(w);
        if (count_sound(w.sound_queue, SoundKind::boing) > 0) boings.push_back(n);
        // t = 4: -8 sin(4 pi / 9).
        if (n == 5) {
            EXPECT_NEAR(w.keeper.bob, -7.878462f, 1e-5f);
        }
    }
    EXPECT_EQ(boings, (std::vector<uint32_t>{1, 10, 19}));
    EXPECT_EQ(w.keeper.bob, 0.0f);
}

TEST(Swing, AlternatesEveryPeriodAndEndsOnTheFirstArm) {
    World w = scene_world({"swing up forward 0.3 2.4 bell"});
    put_keeper(w, 225);
    std::vector<uint32_t> bells;
    for (uint32_t t = 0; t < 48; ++t) {
        w.sound_queue.clear();
        run_steps(w);
        if (count_sound(w.sound_queue, SoundKind::bell) > 0) bells.push_back(t);
        ArmPosition expected = (t / 6) % 2 == 1 ? ArmPosition::forward : ArmPosition::up;
        if (t == 47) expected = ArmPosition::up;
        EXPECT_EQ(w.keeper.arm, expected) << "t " << t;
    }
    EXPECT_EQ(bells, (std::vector<uint32_t>{6, 18, 30, 42}));
    EXPECT_FALSE(scene_running(w));
}

TEST(Dance, BouncesTurnsEvery32TicksAndStopsFlat) {
    World w = scene_world({"dance 2"});
    put_keeper(w, 300);
    run_steps(w);  // t = 0: turns at once
    EXPECT_FALSE(w.keeper.facing_right);
    EXPECT_TRUE(w.keeper.dancing);
    run_steps(w);
    run_steps(w);  // t = 2: -3.5 sin(pi / 4)
    EXPECT_NEAR(w.keeper.bob, -2.4748737f, 1e-5f);
    for (uint32_t t = 3; t < 39; ++t) run_steps(w);
    EXPECT_TRUE(w.keeper.facing_right);  // turned again at t = 32
    EXPECT_TRUE(scene_running(w));
    run_steps(w);  // t = 39, the last tick
    EXPECT_EQ(w.keeper.bob, 0.0f);
    EXPECT_FALSE(w.keeper.dancing);
}

TEST(LookAround, TurnsInItsFirstTickAndEvery14) {
    World w = scene_world({"look-around 1"});
    put_keeper(w, 300);
    run_steps(w);
    EXPECT_FALSE(w.keeper.facing_right);
    for (int i = 0; i < 13; ++i) run_steps(w);
    EXPECT_FALSE(w.keeper.facing_right);
    run_steps(w);  // t = 14
    EXPECT_TRUE(w.keeper.facing_right);
}

TEST(Think, ShowsThePictureForItsTime) {
    World w = scene_world({"think star 1", "wait 1"});
    put_keeper(w, 300);
    run_steps(w);
    ASSERT_TRUE(w.keeper.thought.has_value());
    EXPECT_EQ(*w.keeper.thought, "star");
    EXPECT_EQ(w.keeper.thought_ticks, 20u);
    for (int i = 0; i < 19; ++i) run_steps(w);
    EXPECT_FALSE(w.keeper.thought.has_value());
}

TEST(Dive, FromTheJettyEndIntoTheSea) {
    World w = scene_world({"appear jetty_end", "face right", "hold rod", "dive", "wait 1"});
    for (int i = 0; i < 13; ++i) run_steps(w);  // the dive at t = 12, p = 0.5
    const Keeper& k = w.keeper;
    EXPECT_FLOAT_EQ(k.dx, 17.0f);
    EXPECT_NEAR(k.dy, 46 * 0.25f - 16, 1e-4f);  // (438 - 392) p^2 + 16 sin(-pi/2)
    EXPECT_FLOAT_EQ(k.tilt, -1.2f);
    EXPECT_EQ(k.arm, ArmPosition::cheer);
    FootPoint f = keeper_feet(k);
    EXPECT_FLOAT_EQ(f.x, 63.0f);
    EXPECT_NEAR(f.y, 387.5f, 1e-4f);

    for (int i = 0; i < 12; ++i) run_steps(w);  // t = 24: in the water
    EXPECT_FALSE(k.visible);
    EXPECT_EQ(k.place, KeeperPlace::Outside);
    EXPECT_EQ(k.x, 46.0f);
    EXPECT_EQ(k.dx, 0.0f);
    EXPECT_EQ(k.dy, 0.0f);
    EXPECT_EQ(k.tilt, 0.0f);
    EXPECT_EQ(k.arm, ArmPosition::down);
    EXPECT_FALSE(k.held_prop.has_value());
    EXPECT_EQ(k.wet_ticks, 700u);
    ASSERT_EQ(w.ripples.size(), 1u);
    EXPECT_EQ(w.ripples[0].x, 80.0f);
    EXPECT_EQ(w.ripples[0].y, 430.0f);
    EXPECT_EQ(w.particles.size(), 26u);
    EXPECT_EQ(count_sound(w.sound_queue, SoundKind::splash), 1u);
}

TEST(Dive, FromTheGalleryFallsFromTheTowerTopAndEndsInTheSea) {
    World w = scene_world({"gallery", "dive"});
    for (int i = 0; i < 13; ++i) run_steps(w);  // t = 12
    FootPoint mid = keeper_feet(w.keeper);
    EXPECT_FLOAT_EQ(mid.x, 453.0f);
    EXPECT_NEAR(mid.y, 128 + 310 * 0.25f - 16, 1e-3f);  // from the gallery's 128
    for (int i = 0; i < 11; ++i) run_steps(w);  // t = 23, nearly in the water
    EXPECT_GT(keeper_feet(w.keeper).y, 400.0f);
    run_steps(w);  // t = 24
    EXPECT_FALSE(w.keeper.visible);
    EXPECT_FALSE(w.keeper.on_gallery);
    EXPECT_EQ(w.keeper.place, KeeperPlace::Outside);
    ASSERT_FALSE(w.ripples.empty());
    EXPECT_EQ(w.ripples.back().x, 470.0f);

    // The next scene brings him back from the sea at the jetty end, not
    // onto the tower.
    ASSERT_FALSE(scene_running(w));
    w.pause = 0;
    choose_scene(w);
    EXPECT_EQ(w.keeper.x, 46.0f);
}

TEST(Walk, OntoAndOffTheGallery) {
    World w = scene_world({"walk gallery_right"});
    put_keeper(w, 300);
    run_steps(w);
    EXPECT_TRUE(w.keeper.on_gallery);
    EXPECT_FLOAT_EQ(w.keeper.x, 436 + 1.6f);  // put at 436, then one stride
    EXPECT_TRUE(w.keeper.walking);

    World down = scene_world({"walk lookout"});
    down.keeper.visible = true;
    down.keeper.place = KeeperPlace::Outside;
    down.keeper.on_gallery = true;
    down.keeper.x = 470;
    run_steps(down);
    EXPECT_FALSE(down.keeper.on_gallery);
    EXPECT_FLOAT_EQ(down.keeper.x, 470 + 1.6f);  // on the ground at the same x
}

TEST(Walk, ArrivingTickNeitherTurnsNorCountsAsWalking) {
    World w = scene_world({"walk woodpile", "wait 5"});
    put_keeper(w, 293, true);  // one unit right of the woodpile, facing away
    run_steps(w);
    EXPECT_EQ(w.keeper.x, 292.0f);
    EXPECT_TRUE(w.keeper.facing_right);
    EXPECT_FALSE(w.keeper.walking);
}

TEST(Walk, EveryStrideTurnsThePhaseByItsLengthEvenAfterMonths) {
    // The legs take the sine and cosine of the walk phase, so a stride must
    // turn it by 0.4 x the speed, modulo a whole turn. A keeper who walks
    // about a third of the time has a phase near 0.2 x the tick: 10^7 after
    // 6 x 10^7 ticks (five weeks), where floats lie 1 apart, and 6 x 10^7
    // after 3 x 10^8. The first 2^20 ticks add each stride as a float does.
    struct Case {
        uint32_t tick;
        float phase;
        Weather weather;
        const char* step;
        float speed;
        bool plain;  // the float sum of phase and stride, bit for bit
    };
    const Case cases[] = {
        {1000u, 200.0f, Weather::Calm, "walk", 1.6f, true},
        {(1u << 20) - 700u, 1.3e6f, Weather::Storm, "walk", 1.04f, true},
        {60000000u, 1.2e7f, Weather::Calm, "walk", 1.6f, false},
        {60000000u, 1.2e7f, Weather::Storm, "walk", 1.04f, false},
        {300000000u, 6.0e7f, Weather::Calm, "run", 3.2f, false},
        {300000000u, 6.0e7f, Weather::Storm, "walk", 1.04f, false},
    };
    for (const Case& c : cases) {
        std::vector<std::string> legs;
        for (int i = 0; i < 4; ++i) {
            legs.push_back(std::string(c.step) + " lookout");
            legs.push_back(std::string(c.step) + " jetty_end");
        }
        World w = scene_world(legs, c.weather);
        put_keeper(w, 46);
        w.tick = c.tick;
        w.keeper.walk_phase = c.phase;
        const float stride = 0.4f * c.speed;
        uint32_t strides = 0;
        for (int i = 0; i < 600; ++i) {
            w.tick += 1;
            const float before = w.keeper.walk_phase;
            run_steps(w);
            if (!w.keeper.walking) continue;
            ++strides;
            if (c.plain) {
                ASSERT_EQ(w.keeper.walk_phase, before + stride) << c.tick << " + " << i;
                continue;
            }
            const double turned = std::remainder(double(w.keeper.walk_phase) - double(before), 6.283185307179586);
            ASSERT_NEAR(turned, stride, 0.01 * stride) << c.step << " at tick " << w.tick;
        }
        EXPECT_GT(strides, 590u) << c.tick;
    }
}

TEST(Chase, RunsToSevenUnitsShortOfTheCap) {
    World w = scene_world({"chase hat", "sound bell"});
    put_keeper(w, 225);
    w.keeper.hat_off = true;
    w.hat.state = 1;
    w.hat.x = 300;
    w.hat.hops = 0;
    // 68 units to 293 at 2.6 a tick: 26 strides, arriving in tick 27.
    EXPECT_EQ(tick_of_sound(w, SoundKind::bell, 100), 27u);
    EXPECT_EQ(w.keeper.x, 293.0f);
}

TEST(Chase, CapHopsAwayUnlessThatLeavesTheStretch) {
    struct Case {
        float keeper_x, cap_x, vx;
    };
    const Case cases[] = {
        {290, 300, 3},   // lands at 390: away from him
        {310, 300, -3},  // lands at 210: away from him
        {560, 570, -3},  // 660 is beyond 580: back past him
        {200, 190, 3},   // 100 is short of 180: back past him
    };
    for (const Case& c : cases) {
        World w = scene_world({"chase hat"});
        put_keeper(w, c.keeper_x);
        w.keeper.hat_off = true;
        w.hat.state = 1;
        w.hat.x = c.cap_x;
        w.hat.hops = 1;
        run_steps(w);
        EXPECT_EQ(w.hat.state, 0) << c.keeper_x;
        EXPECT_EQ(w.hat.hops, 0) << c.keeper_x;
        EXPECT_EQ(w.hat.vx, c.vx) << c.keeper_x;
        EXPECT_FLOAT_EQ(w.hat.vy, -2.6f);
        EXPECT_EQ(w.keeper.x, c.keeper_x);  // he waits while it flies
        EXPECT_TRUE(scene_running(w));
    }
}

TEST(SceneEnd, PutsThingsBackAndKeepsTheProp) {
    World w = scene_world({"hold cup", "set shiver on", "set music on"});
    put_keeper(w, 390);
    w.keeper.thought = "tea";
    w.keeper.hat_off = true;
    w.hat.state = 1;
    w.cat.with_keeper = true;
    w.cat.state = 1;
    w.cat.x = 400;
    w.story_running = true;
    Rng before = w.rng;
    run_steps(w);  // three instant steps, then the fetch finds the end
    EXPECT_FALSE(scene_running(w));
    EXPECT_EQ(draws_between(before, w.rng), 1u);
    EXPECT_GE(w.pause, 20u);
    EXPECT_LE(w.pause, 79u);
    EXPECT_EQ(w.scenes_played, 1u);
    EXPECT_FALSE(w.keeper.thought.has_value());
    EXPECT_FALSE(w.keeper.shiver);
    EXPECT_FALSE(w.music);
    EXPECT_EQ(w.hat.state, 2);
    EXPECT_FALSE(w.keeper.hat_off);
    EXPECT_FALSE(w.cat.with_keeper);
    EXPECT_EQ(w.cat.state, 2);
    EXPECT_EQ(w.cat.target_x, 200.0f);
    EXPECT_FALSE(w.story_running);
    EXPECT_TRUE(w.story_shown);
    ASSERT_TRUE(w.keeper.held_prop.has_value());
    EXPECT_EQ(*w.keeper.held_prop, "cup");
    EXPECT_EQ(w.keeper.x, 390.0f);
}

TEST(PlaceSteps, WhereEachLeavesTheKeeper) {
    struct Case {
        const char* step;
        bool visible;
        KeeperPlace place;
        bool on_gallery;
        float x;
    };
    const Case cases[] = {
        {"enter tower", false, KeeperPlace::tower, false, 300},
        {"exit cottage", true, KeeperPlace::Outside, false, 225},
        {"exit tower", true, KeeperPlace::Outside, false, 456},
        {"gallery", true, KeeperPlace::Outside, true, 436},
        {"leave", false, KeeperPlace::tower, false, 300},
        {"appear gallery_right", true, KeeperPlace::Outside, true, 478},
        {"appear flagpole", true, KeeperPlace::Outside, false, 510},
        {"hide", false, KeeperPlace::Outside, false, 300},
    };
    for (const Case& c : cases) {
        World w = scene_world({"hold rag", "pose wave sit", c.step});
        put_keeper(w, 300);
        run_steps(w);
        const Keeper& k = w.keeper;
        EXPECT_EQ(k.visible, c.visible) << c.step;
        EXPECT_EQ(k.place, c.place) << c.step;
        EXPECT_EQ(k.on_gallery, c.on_gallery) << c.step;
        EXPECT_EQ(k.x, c.x) << c.step;
    }
    // Going in puts the prop away and the body at rest; leaving the gallery
    // puts the prop away too.
    for (const char* step : {"enter cottage", "leave"}) {
        World w = scene_world({"hold rag", "pose wave sit", step});
        put_keeper(w, 300);
        run_steps(w);
        EXPECT_FALSE(w.keeper.held_prop.has_value()) << step;
    }
    World in = scene_world({"hold rag", "pose wave sit", "enter cottage"});
    run_steps(in);
    EXPECT_EQ(in.keeper.arm, ArmPosition::down);
    EXPECT_EQ(in.keeper.leg, LegPosition::stand);
}

TEST(SetSteps, FlagsAndWeather) {
    World w = scene_world({"set splat on", "set wet on", "set washing on", "set-weather storm"});
    run_steps(w);
    EXPECT_EQ(w.keeper.splat_ticks, 3000u);
    EXPECT_EQ(w.keeper.wet_ticks, 500u);
    EXPECT_TRUE(w.washing_out);
    EXPECT_EQ(w.weather, Weather::Calm);  // "--weather" holds it

    World free = scene_world({"set-weather storm"});
    free.weather_fixed = false;
    run_steps(free);
    EXPECT_EQ(free.weather, Weather::Storm);
    EXPECT_GE(free.weather_ticks, 7000u);
}

TEST(Chase, WaitsWhileTheCapHopsAwayThenStopsSevenShortOfIt) {
    // From 300 the cap hops right at 3 a tick: down after 19 ticks at 357
    // (falling at 3.1, it bounces), after 11 more at 381.75 (1.905, bounces
    // again), and after 7 more it settles at 393.5625 (1.2425).
    World w = scene_world({"chase hat", "sound bell"});
    put_keeper(w, 290);
    w.keeper.hat_off = true;
    w.hat = Hat{300, 322, 0, 0, 0, 1, 1};
    uint32_t bell = 0;
    for (uint32_t n = 1; n <= 200 && bell == 0; ++n) {
        w.sound_queue.clear();
        run_steps(w);
        if (count_sound(w.sound_queue, SoundKind::bell) > 0) bell = n;
        if (w.hat.state == 0) {
            EXPECT_EQ(w.keeper.x, 290.0f) << "tick " << n;
        }
        update_actors(w);
        if (n == 37) {
            EXPECT_EQ(w.hat.state, 1);
        }
    }
    EXPECT_NE(bell, 0u);
    EXPECT_EQ(w.hat.hops, 0);
    EXPECT_NEAR(w.hat.x, 393.5625f, 1e-3f);
    EXPECT_EQ(w.keeper.x, w.hat.x - 7.0f);
    EXPECT_TRUE(w.keeper.facing_right);
}
