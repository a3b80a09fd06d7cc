// Smoke, notes, ripples, spray and droppings; splash; the status line.
#include <gtest/gtest.h>

#include <cmath>

#include "world/phases.h"
#include "world/world.h"

namespace {

// The baseline world for these tests: no scenes, and nothing that lights the fire, so smoke
// appears only where a test changes the time, weather or keeper's place. The wind is set to 1 by
// hand because the drift values expected below are worked out for it.
World calm_noon() {
    Options o;
    o.weather = Weather::Calm;
    World w = new_world({}, 1, o, 1, false);
    w.time_of_day = TimeOfDay::Day;
    w.wind = 1;
    w.keeper.place = KeeperPlace::Outside;
    w.keeper.visible = true;
    return w;
}

// Runs the effects phase for ticks first..last, as advance_world numbers them.
void run_effects(World& w, uint32_t first, uint32_t last) {
    // Both ends are included, and successive calls must carry on from the next tick, since births
    // depend on the tick number and ages grow by one per call of update_effects.
    for (uint32_t t = first; t <= last; ++t) {
        w.tick = t;
        update_effects(w);
    }
}

}  // namespace

// Bad weather, dusk or night, or the keeper in the cottage each light the fire on their own. Being
// in the tower does not count as being indoors, and a breeze does not count as bad weather.
TEST(Smoke, WhenTheFireBurns) {
    struct Case {
        const char* what;
        TimeOfDay time;
        Weather weather;
        KeeperPlace place;
        size_t puffs_after_100;  // born at ticks 16, 32, ..., 96
    } cases[] = {
        {"noon, calm, outside", TimeOfDay::Day, Weather::Calm, KeeperPlace::Outside, 0},
        {"noon, breezy, outside", TimeOfDay::Day, Weather::Breezy, KeeperPlace::Outside, 0},
        {"noon, rain", TimeOfDay::Day, Weather::Rain, KeeperPlace::Outside, 6},
        {"noon, fog", TimeOfDay::Day, Weather::Fog, KeeperPlace::Outside, 6},
        {"noon, storm", TimeOfDay::Day, Weather::Storm, KeeperPlace::Outside, 6},
        {"dusk, calm", TimeOfDay::Dusk, Weather::Calm, KeeperPlace::Outside, 6},
        {"night, calm", TimeOfDay::Night, Weather::Calm, KeeperPlace::Outside, 6},
        {"indoors", TimeOfDay::Day, Weather::Calm, KeeperPlace::cottage, 6},
        {"in the tower", TimeOfDay::Day, Weather::Calm, KeeperPlace::tower, 0},
    };
    for (const Case& c : cases) {
        World w = calm_noon();
        w.time_of_day = c.time;
        w.weather = c.weather;
        w.keeper.place = c.place;
        // 100 ticks are few enough that no puff has died yet: the one born at tick 16 has age 85
        // at the end, under its life of 110, so the size equals the number of births.
        run_effects(w, 1, 100);
        EXPECT_EQ(w.smoke.size(), c.puffs_after_100) << c.what;
    }
}

// A puff is moved and aged in the same tick in which it is born, so after tick 16 it already has
// age 1 and has risen 0.4 from 218.
TEST(Smoke, DriftsAndLives110Ticks) {
    World w = calm_noon();
    w.keeper.place = KeeperPlace::cottage;
    run_effects(w, 16, 16);
    ASSERT_EQ(w.smoke.size(), 1u);
    // Born at (253.5, 218); Calm wind +1: 1.5 * 0.08 + 0.08 = 0.2 a tick.
    EXPECT_FLOAT_EQ(w.smoke[0].x, 253.7f);
    EXPECT_FLOAT_EQ(w.smoke[0].y, 217.6f);
    EXPECT_EQ(w.smoke[0].age, 1u);
    // Age after tick t is t - 16 + 1, so tick 124 gives 109, the last age at which the puff is
    // still kept.
    run_effects(w, 17, 124);
    ASSERT_FALSE(w.smoke.empty());
    EXPECT_EQ(w.smoke.front().age, 109u);
    run_effects(w, 125, 125);  // the first puff reaches age 110 and goes
    // 125 - 32 + 1 = 94, which also shows that the oldest puff stays at the front of the list.
    EXPECT_EQ(w.smoke.front().age, 94u);  // the one born in tick 32 is now the oldest
}

TEST(Notes, BornOnMultiplesOf13WhileMusicPlays) {
    World w = calm_noon();
    w.music = true;
    w.keeper.x = 300;  // ground 322
    // Only birth_note runs here, not update_effects, so the notes neither move nor age and
    // notes[0] can be checked at its birthplace after 26 ticks. The integer division t / 13 gives
    // 0 up to tick 12, 1 from 13 and 2 at 26.
    for (uint32_t t = 1; t <= 26; ++t) {
        w.tick = t;
        birth_note(w);
        EXPECT_EQ(w.notes.size(), t / 13) << "tick " << t;
    }
    // A note starts 8 ahead of the keeper in the direction he faces and 34 above his feet: 300 + 8
    // and 322 - 34. Facing left it is 300 - 8 = 292.
    EXPECT_FLOAT_EQ(w.notes[0].x, 308);
    EXPECT_FLOAT_EQ(w.notes[0].y, 288);

    World left = calm_noon();
    left.music = true;
    left.keeper.x = 300;
    left.keeper.facing_right = false;
    left.keeper.on_gallery = true;
    left.tick = 13;
    birth_note(left);
    ASSERT_EQ(left.notes.size(), 1u);
    EXPECT_FLOAT_EQ(left.notes[0].x, 292);
    EXPECT_FLOAT_EQ(left.notes[0].y, 94);  // 128 - 34
}

// Tick 13 is a birth tick, so only the missing music or the hidden keeper can hold the note back.
TEST(Notes, NoneWhenSilentOrHidden) {
    World silent = calm_noon();
    silent.tick = 13;
    birth_note(silent);
    EXPECT_TRUE(silent.notes.empty());
    World hidden = calm_noon();
    hidden.music = true;
    hidden.keeper.visible = false;
    hidden.tick = 13;
    birth_note(hidden);
    EXPECT_TRUE(hidden.notes.empty());
}

TEST(Notes, RiseSwayAndLive60Ticks) {
    World w = calm_noon();
    w.notes.push_back(Puff{100, 200, 0});
    run_effects(w, 1, 1);
    // The sway uses the age before the increase: sin(0) = 0, so only the wind.
    EXPECT_FLOAT_EQ(w.notes[0].x, 100.08f);
    // Each tick lifts a note by 0.7.
    EXPECT_FLOAT_EQ(w.notes[0].y, 199.3f);
    run_effects(w, 2, 2);
    // In the second tick the age before the increase is 1, so the sway is 0.5 * sin(0.25), about
    // 0.124, with the wind's 0.08 on top.
    EXPECT_NEAR(w.notes[0].x, 100.08f + 0.5f * std::sin(0.25f) + 0.08f, 1e-4);
    // The note started at age 0, so it has age 59 here and is kept; one tick more makes it 60 and
    // removes it.
    run_effects(w, 3, 59);
    ASSERT_EQ(w.notes.size(), 1u);
    run_effects(w, 60, 60);
    EXPECT_TRUE(w.notes.empty());
}

// Both start at age 0, so age equals the tick number: a ripple is kept at 35 and gone at 36, a
// splat kept at 1599 and gone at 1600.
TEST(Ripples, AndSplatsLive36And1600Ticks) {
    World w = calm_noon();
    w.ripples.push_back(Puff{10, 420, 0});
    w.splats.push_back(Puff{200, 322, 0});
    run_effects(w, 1, 35);
    EXPECT_EQ(w.ripples.size(), 1u);
    run_effects(w, 36, 36);
    EXPECT_TRUE(w.ripples.empty());
    run_effects(w, 37, 1599);
    EXPECT_EQ(w.splats.size(), 1u);
    run_effects(w, 1600, 1600);
    EXPECT_TRUE(w.splats.empty());
}

// A particle goes at age 34 or once it has fallen past 470, whichever comes first. It moves by its
// old speed before gravity adds 0.35, which is where k(k-1)/2 comes from.
TEST(Particles, FallAndDie) {
    struct Case {
        const char* what;
        float y, vy;
        uint32_t removed_at_age;
    } cases[] = {
        // Straight up at 4.5: y stays above 470 (436.3 at age 33), so age decides.
        {"thrown up", 400, -4.5f, 34},
        // From rest at 460: y = 460 + 0.35 * k(k-1)/2, 469.8 at 8, 472.6 at 9.
        {"dropped", 460, 0, 9},
        {"below the sea", 480, 0, 1},
    };
    for (const Case& c : cases) {
        World w = calm_noon();
        w.particles.push_back(Particle{50, c.y, 0, c.vy, 0});
        uint32_t age = 0;
        // The limit of 100 ends the loop if a particle never dies; the age check then fails
        // instead of the test hanging.
        while (!w.particles.empty() && age < 100) {
            ++age;
            run_effects(w, age, age);
        }
        EXPECT_EQ(age, c.removed_at_age) << c.what;
    }
    World w = calm_noon();
    // Comparisons with NaN are false, so a plain "y is greater than the limit" would keep this
    // particle until its age ran out. It has to go in the first tick.
    w.particles.push_back(Particle{50, NAN, 0, 0, 0});
    run_effects(w, 1, 1);
    EXPECT_TRUE(w.particles.empty());
}

TEST(Particles, RemovalKeepsOrder) {
    World w = calm_noon();
    // With vx 0 the x values do not change, even in the wind, so they serve as names: the middle
    // particle starts below the sea and goes, the other two stay in order.
    w.particles = {{1, 100, 0, 0, 0}, {2, 480, 0, 0, 0}, {3, 100, 0, 0, 0}};
    run_effects(w, 1, 1);
    ASSERT_EQ(w.particles.size(), 2u);
    EXPECT_EQ(w.particles[0].x, 1);
    EXPECT_EQ(w.particles[1].x, 3);
}

TEST(Splash, RingSprayAndSound) {
    World w = calm_noon();
    // The spray is computed from the tick and the particle's index, so the tick must be fixed for
    // the exact speeds below to hold.
    w.tick = 0;
    splash(w, 100, 430, 26);
    ASSERT_EQ(w.ripples.size(), 1u);
    EXPECT_EQ(w.ripples[0].x, 100);
    EXPECT_EQ(w.ripples[0].y, 430);
    EXPECT_EQ(w.ripples[0].age, 0u);
    ASSERT_EQ(w.particles.size(), 26u);
    EXPECT_EQ(w.sound_queue, (std::vector<SoundKind>{SoundKind::splash}));
    // Tick 0, particle 0: angle 0.5 + 2.1 * hash_unit(0x12345678) = 1.88804,
    // speed 1.5 + 3 * hash_unit(0xA9728941 ^ 0x12345678) = 2.41072.
    EXPECT_NEAR(w.particles[0].vx, -0.752023f, 1e-4);
    EXPECT_NEAR(w.particles[0].vy, -2.290426f, 1e-4);
    EXPECT_NEAR(w.particles[1].vx, -1.896711f, 1e-4);
    EXPECT_NEAR(w.particles[1].vy, -2.593975f, 1e-4);
    for (const Particle& p : w.particles) {
        // Angles start at 0.5 and add at most 2.1, which stays below pi, so the sine is positive
        // and vy, its negative times the speed, points up.
        EXPECT_LT(p.vy, 0.0f);  // all spray goes upward
        EXPECT_EQ(p.x, 100);
        EXPECT_EQ(p.y, 430);
    }
}

// The index restarts at 0 with each splash, so particle i of the first matches i + 4 of the
// second. At tick 8 the third splash begins at position 8, whose index is again 0, and differs
// from tick 7.
TEST(Splash, SameTickSameSprayOtherTickOther) {
    World w = calm_noon();
    w.tick = 7;
    splash(w, 10, 400, 4);
    splash(w, 10, 400, 4);
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(w.particles[i].vx, w.particles[i + 4].vx);
        EXPECT_EQ(w.particles[i].vy, w.particles[i + 4].vy);
    }
    // Tick 7, particle 3: angle 1.14538, speed 3.77750.
    EXPECT_NEAR(w.particles[3].vx, 1.558960f, 1e-4);
    EXPECT_NEAR(w.particles[3].vy, -3.440809f, 1e-4);
    w.tick = 8;
    splash(w, 10, 400, 4);
    EXPECT_NE(w.particles[8].vx, w.particles[0].vx);
}

// The scene name depends on the step slot, not on the scene list: a new world shows "-" although
// it holds a scene, while both FetchNext and a running Step show the name.
TEST(StatusLine, BetweenAndDuringScenes) {
    Scene fishing;
    fishing.name = "fishing";
    fishing.steps.push_back(Step{});
    Options o;
    World w = new_world({fishing}, 1, o, 3, false);
    w.time_of_day = TimeOfDay::Night;
    w.weather = Weather::Fog;
    EXPECT_EQ(status_line(w), "Night Fog chapter 3 scene -");
    w.step_slot = FetchNext{};
    EXPECT_EQ(status_line(w), "Night Fog chapter 3 scene fishing");
    w.step_slot = Step{};
    w.time_of_day = TimeOfDay::Dawn;
    w.weather = Weather::Breezy;
    EXPECT_EQ(status_line(w), "Dawn Breezy chapter 3 scene fishing");
}

TEST(Names, TimeOfDayAndWeather) {
    EXPECT_EQ(time_of_day_name(TimeOfDay::Dawn), "Dawn");
    EXPECT_EQ(time_of_day_name(TimeOfDay::Night), "Night");
    EXPECT_EQ(weather_name(Weather::Breezy), "Breezy");
    EXPECT_EQ(weather_name(Weather::Storm), "Storm");
    // An optional weather is written with its wrapper, None or Some(...), so a missing weather
    // cannot be confused with a named one.
    EXPECT_EQ(optional_weather_name(std::nullopt), "None");
    EXPECT_EQ(optional_weather_name(Weather::Fog), "Some(Fog)");
    EXPECT_EQ(optional_weather_name(Weather::Calm), "Some(Calm)");
}
