// Choosing the next scene: pause, forced scene, story rule, weighted choice
// with its relaxation levels, fallback, keeper reset and recent scenes.
#include <gtest/gtest.h>

#include "world/phases.h"
#include "world/world.h"

namespace {

Step wait_step(uint32_t ticks) {
    Step s;
    s.kind = StepKind::wait;
    s.ticks = ticks;
    return s;
}

Scene scene(std::string name, uint32_t weight = 10) {
    Scene s;
    s.name = std::move(name);
    s.weight = weight;
    s.steps.push_back(wait_step(1000));
    return s;
}

Scene story_scene(std::string name, uint32_t chapter) {
    Scene s = scene(std::move(name));
    s.chapter = chapter;
    return s;
}

// A world at noon in calm weather, ready to choose at once.
World ready_world(std::vector<Scene> scenes, uint64_t seed = 1) {
    Options o;
    o.weather = Weather::Calm;
    World w = new_world(std::move(scenes), seed, o, 1, false);
    w.pause = 0;
    w.time_of_day = TimeOfDay::Day;
    return w;
}

// What a finished scene leaves for the scheduler.
void finish_scene(World& w) {
    w.step_slot = NoScene{};
    w.scenes_played += 1;
    w.pause = 0;
}

}  // namespace

TEST(RecentLimit, HalfTheScenesBetweenOneAndTwentyFour) {
    struct Case {
        size_t n, limit;
    } cases[] = {{0, 1}, {1, 1}, {2, 1}, {3, 1}, {4, 2}, {9, 4}, {48, 24}, {49, 24}, {60, 24}};
    for (const Case& c : cases) EXPECT_EQ(recent_limit(c.n), c.limit) << c.n;
}

TEST(EligibleScenes, ByLevel) {
    std::vector<Scene> scenes;
    scenes.push_back(scene("any"));
    scenes.push_back(scene("night"));
    scenes.back().times = {TimeOfDay::Dawn, TimeOfDay::Night};
    scenes.push_back(scene("rainy"));
    scenes.back().weathers = {Weather::Rain};
    scenes.push_back(story_scene("story", 2));
    scenes.push_back(scene("later"));
    scenes.back().after = 3;
    scenes.push_back(scene("recent"));
    scenes.push_back(scene("newest"));
    scenes.push_back(scene("day_calm"));
    scenes.back().times = {TimeOfDay::Day};
    scenes.back().weathers = {Weather::Fog, Weather::Calm};
    World w = ready_world(std::move(scenes));
    w.chapter = 2;
    w.recent_scenes = {5, 6};

    using V = std::vector<size_t>;
    EXPECT_EQ(eligible_scenes(w, 0), (V{0, 7}));
    EXPECT_EQ(eligible_scenes(w, 1), (V{0, 5, 7}));
    EXPECT_EQ(eligible_scenes(w, 2), (V{0, 1, 2, 5, 7}));

    w.chapter = 3;  // "later" may now be chosen; the story scene never
    EXPECT_EQ(eligible_scenes(w, 2), (V{0, 1, 2, 4, 5, 7}));
}

TEST(SceneChoice, WeightedRollWalksTheCandidates) {
    // Weights 10, 30, 60: rolls 0..9 pick the first, 10..39 the second,
    // 40..99 the third. Each seed's first draw gives the roll shown.
    struct Case {
        uint64_t seed;
        uint32_t roll;
        size_t chosen;
    } cases[] = {{155, 0, 0}, {175, 9, 0}, {51, 10, 1}, {123, 39, 1}, {73, 40, 2}, {64, 99, 2}};
    for (const Case& c : cases) {
        World w = ready_world({scene("a", 10), scene("b", 30), scene("c", 60)});
        w.rng.x = c.seed;
        choose_scene(w);
        EXPECT_EQ(w.scene_index, c.chosen) << "roll " << c.roll;
        EXPECT_TRUE(std::holds_alternative<FetchNext>(w.step_slot));
        EXPECT_EQ(w.step_index, 0u);
        EXPECT_EQ(w.step_ticks, 0u);
    }
}

TEST(SceneChoice, ZeroWeightsFallThroughToTheNextLevel) {
    // Level 0 and 1 offer only the weight-0 scene; level 2 adds the night
    // scene, which is then the only one that can be drawn.
    std::vector<Scene> scenes = {scene("idle", 0), scene("night", 5)};
    scenes[1].times = {TimeOfDay::Night};
    for (uint64_t seed : {1, 9, 155, 64}) {
        World w = ready_world(scenes, seed);
        choose_scene(w);
        EXPECT_EQ(w.scene_index, 1u);
    }
}

TEST(SceneChoice, HugeWeightsAreSummedWithoutWrapping) {
    // 0xFFFFFFFF + 1 wraps to 0 in 32 bits, which would disable the choice
    // and fall back to scene 0, a story scene. Summed in 64 bits the total
    // is 2^32 and seed 1 (output 0x47E4CE4B896CDD1D) rolls 0x896CDD1D.
    World w = ready_world({story_scene("story", 99), scene("huge", 0xFFFFFFFFu), scene("one", 1)});
    w.rng.x = 1;
    choose_scene(w);
    EXPECT_EQ(w.scene_index, 1u);
}

TEST(SceneChoice, TotalsBeyondThirtyOneBitsCanReachEveryCandidate) {
    // Three weights of 2^31: a roll drawn from 31 bits would always land
    // in the first. Rolls (output mod 3 * 2^31) of seeds 1, 4 and 6 are
    // 158129437, 4112535953 and 4428794827.
    struct Case {
        uint64_t seed;
        size_t chosen;
    } cases[] = {{1, 0}, {4, 1}, {6, 2}};
    for (const Case& c : cases) {
        World w = ready_world({scene("a", 0x80000000u), scene("b", 0x80000000u), scene("c", 0x80000000u)});
        w.rng.x = c.seed;
        choose_scene(w);
        EXPECT_EQ(w.scene_index, c.chosen) << "seed " << c.seed;
    }
}

TEST(SceneChoice, FallbackIsTheFirstScene) {
    // Only story scenes: nothing is eligible at any level.
    World w = ready_world({story_scene("one", 4), story_scene("two", 5)});
    uint64_t before = w.rng.x;
    choose_scene(w);
    EXPECT_EQ(w.scene_index, 0u);
    EXPECT_EQ(w.rng.x, before);  // no candidate, no draw

    // A single scene is the newest recent entry after its first start and
    // excluded at every level: the fallback plays it again.
    World single = ready_world({scene("only")});
    for (int i = 0; i < 3; ++i) {
        choose_scene(single);
        EXPECT_EQ(single.scene_index, 0u);
        EXPECT_EQ(single.recent_scenes, (std::deque<size_t>{0}));
        finish_scene(single);
    }
}

TEST(SceneChoice, NeverTwiceInARowWithTwoScenes) {
    World w = ready_world({scene("a"), scene("b")});
    size_t last = 99;
    for (int i = 0; i < 20; ++i) {
        choose_scene(w);
        EXPECT_NE(w.scene_index, last);
        last = w.scene_index;
        finish_scene(w);
    }
}

TEST(SceneChoice, RecentScenesKeepTheLimit) {
    World w = ready_world({scene("a"), scene("b"), scene("c"), scene("d"), scene("e")});
    std::deque<size_t> expected;
    for (int i = 0; i < 6; ++i) {
        choose_scene(w);
        expected.push_back(w.scene_index);
        if (expected.size() > 2) expected.pop_front();
        EXPECT_EQ(w.recent_scenes, expected);
        finish_scene(w);
    }
}

TEST(SceneChoice, PauseCountsDownFirst) {
    World w = ready_world({scene("a")});
    w.pause = 5;
    for (int i = 0; i < 5; ++i) {
        choose_scene(w);
        EXPECT_FALSE(scene_running(w));
    }
    EXPECT_EQ(w.pause, 0u);
    choose_scene(w);
    EXPECT_TRUE(scene_running(w));
}

TEST(SceneChoice, FirstSceneStartsInTick31) {
    Options o;
    World w = new_world({scene("first")}, 5, o, 1, false);
    for (int tick = 1; tick <= 30; ++tick) {
        advance_world(w, 12, 0);
        w.sound_queue.clear();
        ASSERT_FALSE(scene_running(w)) << "tick " << tick;
    }
    advance_world(w, 12, 0);
    EXPECT_TRUE(scene_running(w));
    EXPECT_EQ(w.scene_index, 0u);
    EXPECT_TRUE(w.keeper.visible);
}

TEST(SceneChoice, NextSceneStartsOnePauseAfterTheLastEnds) {
    // A scene of one instant step starts and ends in the same tick; the
    // pause it leaves (20 to 79) is counted down before the next start.
    Scene quick;
    quick.name = "quick";
    Step face;
    face.kind = StepKind::face;
    quick.steps.push_back(face);
    Options o;
    World w = new_world({quick}, 11, o, 1, false);
    uint32_t expected_start = 31;
    for (uint32_t tick = 1; tick <= 2000; ++tick) {
        uint32_t played = w.scenes_played;
        advance_world(w, 12, 0);
        w.sound_queue.clear();
        if (w.scenes_played != played) {
            ASSERT_EQ(tick, expected_start);
            ASSERT_GE(w.pause, 20u);
            ASSERT_LE(w.pause, 79u);
            expected_start = tick + w.pause + 1;
        } else {
            ASSERT_NE(tick, expected_start);
        }
    }
    EXPECT_GT(w.scenes_played, 20u);
}

TEST(StoryRule, TriedAtTheSecondChoiceWithoutChapterOption) {
    World w = ready_world({scene("a"), scene("b"), story_scene("chapter one", 1)});
    w.story_pending = true;
    choose_scene(w);
    EXPECT_NE(w.scene_index, 2u);
    EXPECT_TRUE(w.story_pending);
    EXPECT_FALSE(w.story_running);
    finish_scene(w);
    choose_scene(w);
    EXPECT_EQ(w.scene_index, 2u);
    EXPECT_FALSE(w.story_pending);
    EXPECT_TRUE(w.story_running);
}

TEST(StoryRule, TriedAtTheFirstChoiceWithChapterOption) {
    Options o;
    o.chapter = 2;
    World w = new_world({scene("a"), story_scene("two", 2), story_scene("two again", 2)}, 1, o, 1, false);
    w.pause = 0;
    uint64_t before = w.rng.x;
    choose_scene(w);
    EXPECT_EQ(w.scene_index, 1u);  // the first with the chapter
    EXPECT_TRUE(w.story_running);
    EXPECT_FALSE(w.story_pending);
    EXPECT_EQ(w.rng.x, before);
}

TEST(StoryRule, MissingChapterSceneClearsThePendingFlag) {
    World w = ready_world({scene("a"), scene("b"), story_scene("one", 1)});
    w.chapter = 5;
    w.story_pending = true;
    w.scenes_played = 1;
    choose_scene(w);
    EXPECT_FALSE(w.story_pending);
    EXPECT_FALSE(w.story_running);
    EXPECT_LT(w.scene_index, 2u);
}

TEST(StoryRule, ForcedSceneWinsEveryTime) {
    World w = ready_world({scene("a"), scene("b"), story_scene("one", 1)});
    w.forced_scene = 1;
    w.story_pending = true;
    w.chapter_forced = true;
    for (int i = 0; i < 3; ++i) {
        choose_scene(w);
        EXPECT_EQ(w.scene_index, 1u);
        finish_scene(w);
    }
    EXPECT_TRUE(w.story_pending);  // the story rule is never tried
    EXPECT_FALSE(w.story_running);
}

TEST(SceneChoice, KeeperReset) {
    struct Case {
        KeeperPlace place;
        bool visible, on_gallery;
        float x_before, x_after;
    } cases[] = {
        {KeeperPlace::Outside, true, true, 470, 456},    // on the gallery
        {KeeperPlace::tower, false, false, 456, 456},
        {KeeperPlace::cottage, false, false, 300, 225},
        {KeeperPlace::Outside, false, false, 120, 46},   // hidden outside, after a dive
        {KeeperPlace::Outside, true, false, 333, 333},   // stays where he is
    };
    for (const Case& c : cases) {
        World w = ready_world({scene("a")});
        Keeper& k = w.keeper;
        k.place = c.place;
        k.visible = c.visible;
        k.on_gallery = c.on_gallery;
        k.x = c.x_before;
        k.facing_right = false;
        k.leg = LegPosition::sit;
        k.arm = ArmPosition::wave;
        k.held_prop = "rod";
        k.dx = k.dy = k.bob = k.tilt = 3;
        k.wet_ticks = 9;
        k.thought = "fish";
        choose_scene(w);
        EXPECT_EQ(k.x, c.x_after) << c.x_before;
        EXPECT_TRUE(k.visible);
        EXPECT_FALSE(k.on_gallery);
        EXPECT_EQ(k.place, KeeperPlace::Outside);
        EXPECT_EQ(k.leg, LegPosition::stand);
        EXPECT_EQ(k.arm, ArmPosition::down);
        EXPECT_FALSE(k.held_prop.has_value());
        EXPECT_EQ(k.dx, 0);
        EXPECT_EQ(k.dy, 0);
        EXPECT_EQ(k.bob, 0);
        EXPECT_EQ(k.tilt, 0);
        // Left as they were:
        EXPECT_FALSE(k.facing_right);
        EXPECT_EQ(k.wet_ticks, 9u);
        EXPECT_EQ(k.thought, std::optional<std::string>("fish"));
    }
}

TEST(SceneChoice, DebugLine) {
    World w = ready_world({scene("fishing")});
    w.debug = true;
    w.time_of_day = TimeOfDay::Dusk;
    w.weather = Weather::Fog;
    w.chapter = 3;
    testing::internal::CaptureStderr();
    choose_scene(w);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "scene fishing (Dusk, Fog, chapter 3)\n");

    w.debug = false;
    finish_scene(w);
    testing::internal::CaptureStderr();
    choose_scene(w);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}
