// Visitors by chance and the per-tick life of every visitor.
#include <gtest/gtest.h>

#include <cmath>

#include "behaviour_fixture.h"

using namespace fixture;

namespace {

void update(World& w, int ticks) {
    for (int i = 0; i < ticks; ++i) update_actors(w);
}

// Every visitor that the chance rows could bring is already there.
void everybody_here(World& w) {
    w.gulls.push_back(Gull{});
    w.ship.active = true;
    w.albatross.visit = 1;
    w.fish_jump.active = true;
    w.dolphins.active = true;
    w.iceberg.active = true;
    w.serpent.active = true;
    w.seal.visit = 1;
    w.shooting_star.active = true;
    w.aurora_age = 10;
    w.butterfly.active = true;
    w.gull_bomb.state = 0;
    w.penguins.push_back(0);
    w.periscope.active = true;
    w.ufo.active = true;
    w.wave.active = true;
}

}  // namespace

TEST(ChanceEvents, DrawOnlyWhenTheirConditionsHold) {
    struct Case {
        const char* what;
        Weather weather;
        TimeOfDay time;
        uint32_t chapter;
        bool keeper_out;
        bool all_here;
        uint32_t draws;
    };
    const Case cases[] = {
        // gulls, ship, fish, dolphins, iceberg, serpent, seal, butterfly,
        // penguins, periscope
        {"calm day", Weather::Calm, TimeOfDay::Day, 1, false, false, 10},
        // ... and the albatross (chapter 3) and the gull bomb (keeper out)
        {"calm day, chapter 3, keeper out", Weather::Calm, TimeOfDay::Day, 3, true, false, 12},
        // no butterfly at dawn
        {"breezy dawn, chapter 3, keeper out", Weather::Breezy, TimeOfDay::Dawn, 3, true, false, 11},
        // ship, fish, iceberg, serpent, seal, shooting star, aurora, periscope, UFO
        {"calm night", Weather::Calm, TimeOfDay::Night, 3, true, false, 9},
        {"fog day, chapter 3", Weather::Fog, TimeOfDay::Day, 3, true, false, 1},  // albatross
        {"fog day", Weather::Fog, TimeOfDay::Day, 1, true, false, 0},
        {"fog night", Weather::Fog, TimeOfDay::Night, 3, true, false, 0},
        {"rain night", Weather::Rain, TimeOfDay::Night, 3, true, false, 2},  // ship, iceberg
        {"rain day, chapter 3", Weather::Rain, TimeOfDay::Day, 3, true, false, 3},
        {"storm dusk", Weather::Storm, TimeOfDay::Dusk, 3, true, false, 3},  // and the wave
        {"calm day, all here", Weather::Calm, TimeOfDay::Day, 3, true, true, 0},
        {"calm night, all here", Weather::Calm, TimeOfDay::Night, 3, true, true, 0},
        {"storm day, all here", Weather::Storm, TimeOfDay::Day, 3, true, true, 0},
    };
    for (const Case& c : cases) {
        World w = quiet_world(c.weather, 5);
        w.time_of_day = c.time;
        w.chapter = c.chapter;
        if (c.keeper_out) put_keeper(w, 342);
        if (c.all_here) everybody_here(w);
        Rng before = w.rng;
        roll_chance_events(w);
        EXPECT_EQ(draws_between(before, w.rng), c.draws) << c.what;
    }
}

TEST(ChanceEvents, DrawsOfAQuietFirstTick) {
    // The first tick of a fresh world with the keeper indoors: the pause
    // counts down, the blink, wash and cat timers run without drawing, so
    // only the weather's storm flash and the chance rows draw.
    struct Case {
        Weather weather;
        uint32_t hour;
        uint32_t draws;
    };
    const Case cases[] = {
        {Weather::Calm, 12, 10}, {Weather::Fog, 12, 0},  {Weather::Rain, 12, 2},
        {Weather::Storm, 12, 4}, {Weather::Calm, 23, 9}, {Weather::Breezy, 6, 9},
    };
    for (const Case& c : cases) {
        World w = quiet_world(c.weather, 11);
        Rng before = w.rng;
        advance_world(w, c.hour, 0);
        EXPECT_EQ(draws_between(before, w.rng), c.draws)
            << weather_name(c.weather) << " at " << c.hour;
    }
}

TEST(Boat, MoorsAfter187TicksAndSailsOff) {
    World w = quiet_world();
    spawn_event(w, EventKind::boat_in);
    update(w, 186);
    EXPECT_EQ(w.boat.state, 0);
    EXPECT_TRUE(event_busy(w, EventKind::boat_in));
    update(w, 1);
    EXPECT_EQ(w.boat.state, 1);
    EXPECT_EQ(w.boat.x, -12.0f);
    update(w, 50);
    EXPECT_EQ(w.boat.x, -12.0f);  // moored
    spawn_event(w, EventKind::boat_out);
    update(w, 208);  // -12 - 0.9 * 208 = -199.2
    EXPECT_EQ(w.boat.state, 2);
    update(w, 1);
    EXPECT_EQ(w.boat.state, 255);
}

TEST(Albatross, LandingVisitPerchesAtTheLookout) {
    // (-40, 70) to (592, 324) is 681.1 units: 309 wingbeats of 2.2 leave
    // 1.3, inside the landing reach of 2.5.
    World w = quiet_world();
    spawn_event(w, EventKind::albatross_in);
    update(w, 309);
    EXPECT_EQ(w.albatross.state, 0);
    update(w, 1);
    EXPECT_EQ(w.albatross.state, 1);
    EXPECT_EQ(w.albatross.x, 592.0f);
    EXPECT_EQ(w.albatross.y, 324.0f);
    EXPECT_FALSE(event_busy(w, EventKind::albatross_in));
    update(w, 100);
    EXPECT_EQ(w.albatross.x, 592.0f);

    spawn_event(w, EventKind::albatross_out);
    update(w, 44);  // 592 + 2.4 * 44 = 697.6: not yet past 700
    EXPECT_EQ(w.albatross.visit, 0);
    update(w, 2);
    EXPECT_EQ(w.albatross.visit, 2);
    EXPECT_FALSE(event_busy(w, EventKind::albatross_out));
}

TEST(Albatross, FlyPastNeverPerches) {
    World w = quiet_world();
    w.albatross = Albatross{-40, 80, 0, 1};
    for (int i = 0; i < 336; ++i) {
        update_actors(w);
        ASSERT_EQ(w.albatross.state, 0);
        ASSERT_EQ(w.albatross.visit, 1);
    }
    update(w, 1);  // -40 + 2.2 * 337 = 701.4
    EXPECT_EQ(w.albatross.visit, 2);
}

TEST(Flight, TheBirdsBobWithEveryTickEvenAfterMonths) {
    // Each tick the bird rises or sinks by a sine of the tick, worked out
    // here from the exact tick: a float tick is 4 apart at 6 x 10^7 (five
    // weeks) and 32 apart at 3 x 10^8.
    struct Case {
        const char* what;
        void (*start)(World&);
        float (*height)(const World&);
        double amplitude;
        double ticks_a_radian;
    };
    const Case cases[] = {
        {"albatross flying past", [](World& w) { w.albatross = Albatross{-40, 80, 0, 1}; },
         [](const World& w) { return w.albatross.y; }, 0.4, 30.0},
        {"gull bomb", [](World& w) { spawn_event(w, EventKind::gull_bomb); },
         [](const World& w) { return w.gull_bomb.gull_y; }, 0.5, 9.0},
    };
    for (const Case& c : cases) {
        for (const uint32_t from : {1000u, 60000000u, 300000000u}) {
            World w = quiet_world();
            c.start(w);
            for (uint32_t tick = from; tick < from + 40; ++tick) {
                w.tick = tick;
                const float before = c.height(w);
                update_actors(w);
                const double want = c.amplitude * std::sin(double(tick) / c.ticks_a_radian);
                ASSERT_NEAR(c.height(w) - before, want, 1e-4) << c.what << " at tick " << tick;
            }
        }
    }
}

TEST(GullBomb, HitsAKeeperWhoStaysPut) {
    // Keeper in the garden (342, 322): the gull flies at 222 and drops when
    // it reaches x 342 (122 ticks); the dropping starts at 225 and passes
    // his cap line at 286 in its 16th tick of falling.
    World w = quiet_world();
    put_keeper(w, 342);
    spawn_event(w, EventKind::gull_bomb);
    update(w, 122);
    EXPECT_EQ(w.gull_bomb.state, 1);
    EXPECT_EQ(w.gull_bomb.bomb_x, 342.0f);
    update(w, 14);
    EXPECT_EQ(w.gull_bomb.state, 1);
    EXPECT_EQ(w.keeper.splat_ticks, 0u);
    update(w, 1);
    EXPECT_EQ(w.gull_bomb.state, 0);
    EXPECT_EQ(w.keeper.splat_ticks, 3000u);
    EXPECT_EQ(count_sound(w.sound_queue, SoundKind::splat), 1u);
    EXPECT_TRUE(w.splats.empty());
    update(w, 235 - 137 - 1);  // the gull leaves past x 680 in tick 235
    EXPECT_EQ(w.gull_bomb.state, 0);
    update(w, 1);
    EXPECT_EQ(w.gull_bomb.state, 2);
}

TEST(GullBomb, SplatsTheGroundWhenTheKeeperIsHidden) {
    // Gull at 220, dropping at x 300 (tick 108) from 223; it reaches the
    // ground at 322 in its 21st tick of falling.
    World w = quiet_world();
    spawn_event(w, EventKind::gull_bomb);
    update(w, 127);
    EXPECT_EQ(w.gull_bomb.state, 1);
    update(w, 1);
    EXPECT_EQ(w.gull_bomb.state, 0);
    ASSERT_EQ(w.splats.size(), 1u);
    EXPECT_EQ(w.splats[0].x, 300.0f);
    EXPECT_EQ(w.splats[0].y, 322.0f);
    EXPECT_EQ(w.keeper.splat_ticks, 0u);
    EXPECT_EQ(count_sound(w.sound_queue, SoundKind::splat), 1u);
}

TEST(GullThief, TakesWhatTheKeeperHolds) {
    World w = quiet_world();
    put_keeper(w, 390);
    w.keeper.held_prop = "sandwich";
    spawn_event(w, EventKind::gull_thief);
    for (int i = 0; i < 200 && w.gull_thief.state == 0; ++i) update_actors(w);
    ASSERT_EQ(w.gull_thief.state, 1);
    EXPECT_FALSE(w.keeper.held_prop.has_value());
    ASSERT_TRUE(w.gull_thief.stolen.has_value());
    EXPECT_EQ(w.gull_thief.stolen->value_or(""), "sandwich");
    EXPECT_EQ(count_sound(w.sound_queue, SoundKind::gull), 2u);
}

TEST(GullThief, LeavesEmptyHandedWhenTheKeeperIsHidden) {
    // (680, 150) to (300, 290) is 405 units: 92 ticks at 4.4.
    World w = quiet_world();
    w.keeper.held_prop = "rod";
    spawn_event(w, EventKind::gull_thief);
    update(w, 91);
    EXPECT_EQ(w.gull_thief.state, 0);
    update(w, 1);
    EXPECT_EQ(w.gull_thief.state, 1);
    EXPECT_NEAR(w.gull_thief.x, 300.0f, 5.0f);
    EXPECT_NEAR(w.gull_thief.y, 290.0f, 5.0f);
    EXPECT_FALSE(w.gull_thief.stolen->has_value());
    EXPECT_TRUE(w.keeper.held_prop.has_value());
    update(w, 200);
    EXPECT_FALSE(w.gull_thief.stolen.has_value());
    EXPECT_FALSE(event_busy(w, EventKind::gull_thief));
}

TEST(Cap, StaysOnTheStretchAndComesToRest) {
    struct Case {
        float x, vx;
        float rest_x;
    };
    for (Case c : {Case{580, 5, 586}, Case{180, -5, 172}}) {
        World w = quiet_world();
        w.hat = Hat{c.x, 280, c.vx, -6, 0, 0, 0};
        int ticks = 0;
        while (w.hat.state == 0 && ticks < 500) {
            update_actors(w);
            ++ticks;
            ASSERT_GE(w.hat.x, 172.0f);
            ASSERT_LE(w.hat.x, 586.0f);
        }
        EXPECT_EQ(w.hat.state, 1);
        EXPECT_EQ(w.hat.x, c.rest_x);
        EXPECT_EQ(w.hat.y, 322.0f);
        EXPECT_EQ(w.hat.spin, 0.0f);
    }
}

TEST(Cap, BouncesWhenFastAndSettlesWhenSlow) {
    World w = quiet_world();
    w.hat = Hat{300, 321, 1, 2.0f, 0, 0, 0};
    update_actors(w);  // lands falling at 2.3
    EXPECT_EQ(w.hat.state, 0);
    EXPECT_EQ(w.hat.x, 301.0f);
    EXPECT_EQ(w.hat.y, 322.0f);
    EXPECT_FLOAT_EQ(w.hat.vx, 0.75f);
    EXPECT_FLOAT_EQ(w.hat.vy, -0.45f * 2.3f);
    EXPECT_FLOAT_EQ(w.hat.spin, 0.12f);

    w.hat = Hat{300, 321.5f, 1, 1.0f, 0.5f, 0, 0};
    update_actors(w);  // lands falling at 1.3
    EXPECT_EQ(w.hat.state, 1);
    EXPECT_EQ(w.hat.y, 322.0f);
    EXPECT_EQ(w.hat.spin, 0.0f);
    EXPECT_FALSE(event_busy(w, EventKind::hat_off));
}

TEST(Seal, BarksWhenItComesUpAndTwiceForAClapOrACaughtFish) {
    World w = quiet_world();
    put_keeper(w, 46);
    spawn_event(w, EventKind::seal_in);
    std::vector<int> barks;
    auto watch = [&](int from, int ticks) {
        for (int n = from; n < from + ticks; ++n) {
            w.sound_queue.clear();
            update_actors(w);
            if (count_sound(w.sound_queue, SoundKind::bark) > 0) barks.push_back(n);
        }
    };
    watch(1, 60);
    EXPECT_EQ(barks, (std::vector<int>{47}));
    EXPECT_EQ(w.seal.state, 1);

    barks.clear();
    w.sound_queue.clear();
    spawn_event(w, EventKind::seal_clap);
    EXPECT_EQ(count_sound(w.sound_queue, SoundKind::bark), 1u);
    watch(1, 60);
    EXPECT_EQ(barks, (std::vector<int>{25}));
    EXPECT_FALSE(event_busy(w, EventKind::seal_clap));

    barks.clear();
    spawn_event(w, EventKind::fish_toss);  // lands after 16 ticks, caught
    watch(1, 60);
    EXPECT_EQ(barks, (std::vector<int>{16, 41}));
    EXPECT_TRUE(w.particles.empty());  // caught, not splashed
}

TEST(Seal, DivesOffWithASplash) {
    World w = quiet_world();
    w.seal = Seal{5, 0, 1, 0};
    spawn_event(w, EventKind::seal_out);
    update(w, 11);
    EXPECT_TRUE(w.ripples.empty());
    update(w, 1);
    ASSERT_EQ(w.ripples.size(), 1u);
    EXPECT_EQ(w.ripples[0].x, 104.0f);
    EXPECT_EQ(w.particles.size(), 14u);
    update(w, 28);
    EXPECT_EQ(w.seal.visit, 0);
    update(w, 1);
    EXPECT_EQ(w.seal.visit, 2);
}

TEST(Seal, ChanceVisitGoesAgainWithoutComingUp) {
    World w = quiet_world();
    w.seal = Seal{0, 0, 0, 1};
    update(w, 160);
    EXPECT_EQ(w.seal.visit, 1);
    update(w, 1);
    EXPECT_EQ(w.seal.visit, 2);
    EXPECT_EQ(w.seal.state, 0);
}

TEST(Penguins, EachSplashesAtTheEndOfTheWalk) {
    // 748.00745 / 0.95 = 787.4: the first penguin dives in tick 788, the
    // one 15 behind it in tick 804.
    World w = quiet_world();
    w.penguins = {0, -15};
    update(w, 787);
    EXPECT_EQ(count_sound(w.sound_queue, SoundKind::splash), 0u);
    update(w, 1);
    EXPECT_EQ(count_sound(w.sound_queue, SoundKind::splash), 1u);
    ASSERT_EQ(w.ripples.size(), 1u);
    EXPECT_EQ(w.ripples[0].x, 8.0f);
    EXPECT_EQ(w.ripples[0].y, 432.0f);
    EXPECT_EQ(w.particles.size(), 10u);
    EXPECT_EQ(w.penguins.size(), 1u);
    update(w, 15);
    EXPECT_EQ(w.penguins.size(), 1u);
    update(w, 1);
    EXPECT_TRUE(w.penguins.empty());
    EXPECT_EQ(count_sound(w.sound_queue, SoundKind::splash), 2u);
    EXPECT_FALSE(event_busy(w, EventKind::penguins));
}

TEST(StormWave, SoaksOnlyAKeeperOnTheRocksRightOf520) {
    struct Case {
        const char* what;
        float x;
        bool visible, on_gallery;
        bool soaked;
    };
    const Case cases[] = {
        {"at the lookout", 560, true, false, true},
        {"just right of 520", 521, true, false, true},
        {"at the flagpole", 510, true, false, false},
        {"hidden at the lookout", 560, false, false, false},
        {"on the gallery", 478, true, true, false},
    };
    for (const Case& c : cases) {
        World w = quiet_world(Weather::Storm);
        put_keeper(w, c.x);
        w.keeper.visible = c.visible;
        w.keeper.on_gallery = c.on_gallery;
        spawn_event(w, EventKind::wave);
        update(w, 5);
        EXPECT_EQ(w.keeper.wet_ticks, 0u) << c.what;
        update(w, 1);
        EXPECT_EQ(w.keeper.wet_ticks, c.soaked ? 700u : 0u) << c.what;
        update(w, 34);
        EXPECT_TRUE(w.wave.active);
        update(w, 1);
        EXPECT_FALSE(w.wave.active);
    }
}

TEST(Cat, WalkingHomeInTheRainSleepsAtHome) {
    // 1.3 a step from 201.5 would leave it 0.2 short of home: it is put on
    // its bed as it starts sheltering.
    for (Weather weather : {Weather::Rain, Weather::Storm}) {
        World w = quiet_world(weather);
        w.cat.x = 201.5f;
        w.cat.target_x = 200;
        w.cat.state = 2;
        w.cat.facing_right = false;
        update_actors(w);
        EXPECT_TRUE(w.cat.sheltering);
        EXPECT_EQ(w.cat.x, 200.0f);
        EXPECT_EQ(w.cat.state, 0);
        EXPECT_TRUE(w.cat.facing_right);
        EXPECT_FALSE(event_busy(w, EventKind::cat_home));
    }
}

TEST(Cat, RunsHomeFromAfarWhenRainStartsAndAwaitCatHomeEnds) {
    World w = scene_world({"spawn cat_home", "await cat_home", "sound bell"}, Weather::Rain);
    w.cat.x = 400;
    w.cat.state = 1;
    int bell = 0;
    for (int n = 1; n <= 400 && bell == 0; ++n) {
        w.sound_queue.clear();
        run_steps(w);
        update_actors(w);
        if (count_sound(w.sound_queue, SoundKind::bell) > 0) bell = n;
    }
    // 200 units at 1.3: it is within 2 of home after 153 steps.
    EXPECT_GT(bell, 150);
    EXPECT_LT(bell, 160);
    EXPECT_EQ(w.cat.x, 200.0f);
    EXPECT_TRUE(w.cat.sheltering);

    // Sent home again while sheltering, it stays asleep in its bed.
    spawn_event(w, EventKind::cat_home);
    update_actors(w);
    EXPECT_EQ(w.cat.state, 0);
    EXPECT_FALSE(event_busy(w, EventKind::cat_home));

    // After the rain it sleeps on for 300 ticks.
    w.weather = Weather::Breezy;
    update_actors(w);
    EXPECT_FALSE(w.cat.sheltering);
    EXPECT_EQ(w.cat.state, 0);
    EXPECT_EQ(w.cat.timer, 299u);  // set to 300, then counted in the same tick
}

TEST(Cat, StaysWithTheKeeperInTheRainAndSleepsOnAtNight) {
    World w = quiet_world(Weather::Rain);
    w.cat = Cat{390, 390, 500, 1, true, true, false};
    update_actors(w);
    EXPECT_FALSE(w.cat.sheltering);
    EXPECT_EQ(w.cat.x, 390.0f);

    World night = quiet_world();
    night.time_of_day = TimeOfDay::Night;
    night.cat.timer = 1;
    Rng before = night.rng;
    update_actors(night);
    EXPECT_EQ(night.cat.state, 0);
    EXPECT_EQ(night.cat.timer, 600u);
    EXPECT_EQ(draws_between(before, night.rng), 0u);
}

TEST(Cat, ArrivesAtTheKeeperAndGoesHomeWhenHisTimeIsUp) {
    World w = quiet_world();
    put_keeper(w, 390);
    spawn_event(w, EventKind::cat_come);  // to 403
    // 203 units at 1.3: 156 steps leave 0.2, taken as it arrives.
    update(w, 156);
    EXPECT_EQ(w.cat.state, 2);
    EXPECT_TRUE(event_busy(w, EventKind::cat_come));
    update(w, 1);
    EXPECT_EQ(w.cat.x, 403.0f);
    EXPECT_EQ(w.cat.state, 1);
    EXPECT_FALSE(event_busy(w, EventKind::cat_come));
    w.cat.timer = 1;
    update_actors(w);
    EXPECT_FALSE(w.cat.with_keeper);
    EXPECT_EQ(w.cat.state, 2);
    EXPECT_EQ(w.cat.target_x, 200.0f);
}

TEST(SmallVisitors, LifetimesAndTheirSounds) {
    World w = quiet_world();
    spawn_event(w, EventKind::bottle_in);
    update(w, 280);  // x 190: y = 418 - 14 * 140 / 280
    EXPECT_EQ(w.bottle.y, 411.0f);
    update(w, 275);
    EXPECT_EQ(w.bottle.state, 0);
    update(w, 1);  // x 52: at the jetty end
    EXPECT_EQ(w.bottle.state, 2);

    World s = quiet_world();
    spawn_event(s, EventKind::stone);
    update(s, 60);
    EXPECT_EQ(count_sound(s.sound_queue, SoundKind::splash), 5u);
    EXPECT_EQ(s.ripples.size(), 5u);
    EXPECT_EQ(s.ripples[4].x, 252.0f);
    EXPECT_TRUE(s.stone.active);
    update(s, 1);
    EXPECT_FALSE(s.stone.active);

    World u = quiet_world();
    spawn_event(u, EventKind::ufo);
    update(u, 250);
    EXPECT_EQ(count_sound(u.sound_queue, SoundKind::ufo), 2u);
    EXPECT_TRUE(u.ufo.active);
    update(u, 1);
    EXPECT_FALSE(u.ufo.active);

    World f = quiet_world();
    spawn_event(f, EventKind::fish_jump);
    update(f, 24);
    EXPECT_EQ(f.ripples.size(), 2u);
    EXPECT_TRUE(f.fish_jump.active);
    update(f, 1);
    EXPECT_FALSE(f.fish_jump.active);

    World t = quiet_world();
    put_keeper(t, 300);
    spawn_event(t, EventKind::fish_toss);
    update(t, 16);
    EXPECT_FALSE(t.fish_toss.active);
    ASSERT_EQ(t.ripples.size(), 1u);
    EXPECT_EQ(t.ripples[0].x, 360.0f);  // 60 in front of him
    EXPECT_EQ(t.particles.size(), 8u);
}

namespace {

// One chance row as seen from the generator: its 1-in-N draw, and what
// its success leaves behind. `next` is a copy of the generator right after
// the successful draw, for the values the row draws next.
struct Row {
    const char* visitor;
    uint32_t one_in;
    bool (*came)(const World& w, Rng next);
};

// A generator state whose first `at` row draws fail and whose draw number
// `at` succeeds, found by walking the states of a scratch generator.
uint64_t state_where_row_succeeds(const std::vector<Row>& rows, size_t at) {
    Rng scratch{0x5DEECE66DULL};
    for (;;) {
        uint64_t state = scratch.next();
        if (state == 0) continue;
        Rng r{state};
        bool ok = true;
        for (size_t i = 0; i < at && ok; ++i) ok = r.below(rows[i].one_in) != 0;
        if (ok && r.below(rows[at].one_in) == 0) return state;
    }
}

}  // namespace

TEST(ChanceEvents, RowsDrawInTableOrderAndStartTheirVisitor) {
    // Calm, by day, chapter 3, the keeper in the garden: the rows whose
    // conditions hold, in the order they draw.
    const std::vector<Row> day = {
        {"gulls", 2400, [](const World& w, Rng) { return w.gulls.size() == 4 && w.gulls_timer == 500; }},
        {"ship", 5000, [](const World& w, Rng) { return w.ship.active && w.ship.x == 660.0f; }},
        {"albatross", 5000,
         [](const World& w, Rng n) {
             return w.albatross.visit == 1 && w.albatross.state == 0 && w.albatross.x == -40.0f &&
                    w.albatross.y == 60.0f + 50.0f * n.unit();
         }},
        {"fish jump", 900,
         [](const World& w, Rng n) {
             return w.fish_jump.active && w.fish_jump.x == 130.0f + 500.0f * n.unit();
         }},
        {"dolphins", 9000, [](const World& w, Rng) { return w.dolphins.active && w.dolphins.x == 680.0f; }},
        {"iceberg", 22000, [](const World& w, Rng) { return w.iceberg.active && w.iceberg.x == 690.0f; }},
        {"serpent", 60000, [](const World& w, Rng) { return w.serpent.active && w.serpent.x == 700.0f; }},
        {"seal", 5000, [](const World& w, Rng) { return w.seal.visit == 1 && w.seal.state == 0; }},
        {"butterfly", 4000, [](const World& w, Rng) { return w.butterfly.active; }},
        {"gull bomb", 9000,
         [](const World& w, Rng) {
             // 100 above his feet in the garden (ground 322).
             return w.gull_bomb.state == 0 && w.gull_bomb.gull_x == -24.0f &&
                    w.gull_bomb.gull_y == 222.0f;
         }},
        {"penguins", 26000,
         [](const World& w, Rng n) { return w.penguins.size() == 4 + n.below(3); }},
        {"periscope", 30000, [](const World& w, Rng) { return w.periscope.active; }},
    };
    // Calm at night: the night sky rows come between the seal and the
    // periscope, the UFO last.
    const std::vector<Row> night = {
        {"ship", 5000, [](const World& w, Rng) { return w.ship.active; }},
        {"fish jump", 900, [](const World& w, Rng) { return w.fish_jump.active; }},
        {"iceberg", 22000, [](const World& w, Rng) { return w.iceberg.active; }},
        {"serpent", 60000, [](const World& w, Rng) { return w.serpent.active; }},
        {"seal", 5000, [](const World& w, Rng) { return w.seal.visit == 1; }},
        {"shooting star", 1500,
         [](const World& w, Rng n) {
             float u1 = n.unit();
             float u2 = n.unit();
             return w.shooting_star.active && w.shooting_star.x == 200.0f + 400.0f * u1 &&
                    w.shooting_star.y == 20.0f + 60.0f * u2;
         }},
        {"aurora", 14000, [](const World& w, Rng) { return w.aurora_age == 1100; }},
        {"periscope", 30000, [](const World& w, Rng) { return w.periscope.active; }},
        {"ufo", 40000,
         [](const World& w, Rng) {
             return w.ufo.active && count_sound(w.sound_queue, SoundKind::ufo) == 1;
         }},
    };
    // A storm by day, chapter 3: only the ship, the iceberg, the albatross
    // and the wave.
    const std::vector<Row> storm = {
        {"ship", 5000, [](const World& w, Rng) { return w.ship.active; }},
        {"albatross", 5000, [](const World& w, Rng) { return w.albatross.visit == 1; }},
        {"iceberg", 22000, [](const World& w, Rng) { return w.iceberg.active; }},
        {"wave", 700,
         [](const World& w, Rng) { return w.wave.active && w.particles.size() == 46; }},
    };
    struct Scenario {
        const char* what;
        Weather weather;
        TimeOfDay time;
        const std::vector<Row>* rows;
    };
    const Scenario scenarios[] = {
        {"calm day", Weather::Calm, TimeOfDay::Day, &day},
        {"calm night", Weather::Calm, TimeOfDay::Night, &night},
        {"storm day", Weather::Storm, TimeOfDay::Day, &storm},
    };
    for (const Scenario& sc : scenarios) {
        const std::vector<Row>& rows = *sc.rows;
        for (size_t at = 0; at < rows.size(); ++at) {
            World w = quiet_world(sc.weather);
            w.time_of_day = sc.time;
            w.chapter = 3;
            put_keeper(w, 342);
            w.rng.x = state_where_row_succeeds(rows, at);
            Rng next{w.rng.x};
            for (size_t i = 0; i <= at; ++i) next.below(rows[i].one_in);
            roll_chance_events(w);
            EXPECT_TRUE(rows[at].came(w, next)) << sc.what << ": " << rows[at].visitor;
            // The rows before it drew and failed: their visitors stay away.
            for (size_t i = 0; i < at; ++i) {
                EXPECT_FALSE(rows[i].came(w, Rng{1})) << sc.what << ": " << rows[i].visitor
                                                       << " before " << rows[at].visitor;
            }
        }
    }
}

TEST(Cat, EachDecisionDrawsOnlyWhatItsBranchNeeds) {
    // What the cat should do for a generator p, worked out from its rules;
    // false when p does not lead down the case's branch.
    struct Outcome {
        uint8_t state;
        float target_x;
        uint32_t timer;
        uint32_t draws;
    };
    using Predict = bool (*)(Rng& p, Outcome& o);
    struct Case {
        const char* what;
        uint8_t state;
        float x, target_x;
        uint32_t timer;
        Predict predict;
    };
    const Case cases[] = {
        {"wakes by day and strolls off", 0, 200, 200, 1,
         [](Rng& p, Outcome& o) { o = {2, 180.0f + 390.0f * p.unit(), 0, 1}; return true; }},
        {"resting, raises a paw", 1, 300, 300, 1,
         [](Rng& p, Outcome& o) {
             if (p.below(100) >= 50) return false;
             o = {3, 300, 80 + p.below(80), 2};
             return true;
         }},
        {"resting, goes home", 1, 300, 300, 1,
         [](Rng& p, Outcome& o) {
             if (p.below(100) < 50 || p.below(100) >= 60) return false;
             o = {2, 200, 0, 2};
             return true;
         }},
        {"resting, strolls elsewhere", 1, 300, 300, 1,
         [](Rng& p, Outcome& o) {
             if (p.below(100) < 50 || p.below(100) < 60) return false;
             o = {2, 180.0f + 390.0f * p.unit(), 0, 3};
             return true;
         }},
        {"resting, a roll of exactly 50 keeps the paw down", 1, 300, 300, 1,
         [](Rng& p, Outcome& o) {
             if (p.below(100) != 50 || p.below(100) >= 60) return false;
             o = {2, 200, 0, 2};
             return true;
         }},
        {"paw raised, a roll of exactly 60 strolls elsewhere", 3, 300, 300, 1,
         [](Rng& p, Outcome& o) {
             if (p.below(100) != 60) return false;
             o = {2, 180.0f + 390.0f * p.unit(), 0, 2};
             return true;
         }},
        {"paw raised, goes home", 3, 300, 300, 0,
         [](Rng& p, Outcome& o) {
             if (p.below(100) >= 60) return false;
             o = {2, 200, 0, 1};
             return true;
         }},
        {"paw raised, strolls elsewhere", 3, 300, 300, 0,
         [](Rng& p, Outcome& o) {
             if (p.below(100) < 60) return false;
             o = {2, 180.0f + 390.0f * p.unit(), 0, 2};
             return true;
         }},
        {"arrives home and sleeps", 2, 200.5f, 200, 7,
         [](Rng& p, Outcome& o) { o = {0, 200, 500 + p.below(1500), 1}; return true; }},
        {"arrives elsewhere and rests", 2, 300.5f, 300, 7,
         [](Rng& p, Outcome& o) { o = {1, 300, 120 + p.below(300), 1}; return true; }},
        {"resting, time not up", 1, 300, 300, 5,
         [](Rng&, Outcome& o) { o = {1, 300, 4, 0}; return true; }},
    };
    for (const Case& c : cases) {
        uint64_t seed = 1;
        Outcome expected{};
        for (;; ++seed) {
            Rng p{seed};
            if (c.predict(p, expected)) break;
        }
        World w = quiet_world();
        w.rng.x = seed;
        w.cat.state = c.state;
        w.cat.x = c.x;
        w.cat.target_x = c.target_x;
        w.cat.timer = c.timer;
        Rng before = w.rng;
        update_actors(w);
        EXPECT_EQ(w.cat.state, expected.state) << c.what;
        EXPECT_EQ(w.cat.target_x, expected.target_x) << c.what;
        if (expected.state != 2) {
            EXPECT_EQ(w.cat.timer, expected.timer) << c.what;
        }
        EXPECT_EQ(draws_between(before, w.rng), expected.draws) << c.what;
        if (c.state == 2) {
            EXPECT_EQ(w.cat.x, c.target_x) << c.what;
        }
    }
}

TEST(Gulls, CircleCryingThenLeaveTogetherAndAreGone) {
    World w = quiet_world();
    w.cat.timer = 100000;  // the cat stays asleep and draws nothing
    spawn_event(w, EventKind::gulls);
    EXPECT_EQ(count_sound(w.sound_queue, SoundKind::gull), 1u);
    // While the 500 ticks run down, one cry chance a tick.
    Rng before = w.rng;
    update(w, 499);
    EXPECT_EQ(draws_between(before, w.rng), 499u);
    EXPECT_EQ(w.gulls_timer, 1u);
    for (const Gull& g : w.gulls) EXPECT_FALSE(g.leaving);

    // In the 500th tick all start leaving from their circle and fly one
    // stretch of (-2, -1.2) at once; no more cries.
    before = w.rng;
    update(w, 1);
    EXPECT_EQ(draws_between(before, w.rng), 0u);
    ASSERT_EQ(w.gulls.size(), 4u);
    const float starts[4] = {0, 1.6f, 3.2f, 4.8f};
    for (size_t i = 0; i < 4; ++i) {
        const Gull& g = w.gulls[i];
        EXPECT_TRUE(g.leaving);
        EXPECT_NEAR(g.phase, starts[i] + 500 * (0.004f * static_cast<float>(i) + 0.03f), 2e-3f);
        EXPECT_FLOAT_EQ(g.x, g.centre_x + g.radius * std::cos(g.phase) - 2.0f);
        EXPECT_FLOAT_EQ(g.y, g.centre_y + 0.4f * g.radius * std::sin(g.phase) - 1.2f);
    }
    EXPECT_TRUE(event_busy(w, EventKind::gulls));
    // The widest circle reaches no further right than 110 + 66 = 176, so
    // 98 stretches of 2 in all take every gull to -20: gone, without a draw.
    before = w.rng;
    update(w, 97);
    EXPECT_TRUE(w.gulls.empty());
    EXPECT_FALSE(event_busy(w, EventKind::gulls));
    EXPECT_EQ(draws_between(before, w.rng), 0u);
}

TEST(ShipClose, ComesInLiesStillHootsOnceAndSteamsOut) {
    // -60 to 30 at 0.45 is 200 ticks; it lies still until its counter
    // passes 200 (tick 401); 30 to below -60 at 0.6 takes 151 more.
    World w = quiet_world();
    spawn_event(w, EventKind::ship_close);
    std::vector<int> horns;
    for (int n = 1; n <= 560; ++n) {
        w.sound_queue.clear();
        update_actors(w);
        if (count_sound(w.sound_queue, SoundKind::horn) > 0) horns.push_back(n);
        if (n == 199) {
            EXPECT_EQ(w.ship_close.state, 0);
        }
        if (n == 200) {
            EXPECT_EQ(w.ship_close.state, 1);
            EXPECT_EQ(w.ship_close.counter, 0u);
        }
        if (n == 400) {
            EXPECT_EQ(w.ship_close.state, 1);
        }
        if (n == 551) {
            EXPECT_TRUE(event_busy(w, EventKind::ship_close));
        }
        if (n == 552) {
            EXPECT_FALSE(event_busy(w, EventKind::ship_close));
        }
    }
    EXPECT_EQ(horns, (std::vector<int>{401}));
}

TEST(Bottle, ThrownArcsSplashesAtItsThirtiethTickAndDriftsOff) {
    World w = quiet_world();
    put_keeper(w, 46);  // the jetty's end: feet at (46, 392)
    spawn_event(w, EventKind::bottle_out);
    EXPECT_EQ(w.bottle.x, 46.0f);
    EXPECT_EQ(w.bottle.y, 368.0f);
    update(w, 29);
    EXPECT_TRUE(w.ripples.empty());
    EXPECT_NEAR(w.bottle.x, 46 + 29 * 2.3f, 1e-3f);
    update(w, 1);
    ASSERT_EQ(w.ripples.size(), 1u);
    EXPECT_NEAR(w.ripples[0].x, 46 + 29 * 2.3f, 1e-3f);  // where it came down
    EXPECT_EQ(w.ripples[0].y, 414.0f);
    EXPECT_EQ(count_sound(w.sound_queue, SoundKind::splash), 1u);
    EXPECT_EQ(w.bottle.y, 414.0f);
    update(w, 700);  // t = 730: sunk to 470
    EXPECT_NEAR(w.bottle.y, 470.0f, 1e-3f);
    update(w, 100);
    EXPECT_EQ(w.bottle.y, 470.0f);  // and no deeper
    EXPECT_EQ(w.ripples.size(), 1u);
    // 660 is passed in tick 1246 (112.7 + 0.45 a tick from t = 30).
    update(w, 1245 - 830);
    EXPECT_TRUE(event_busy(w, EventKind::bottle_out));
    update(w, 1);
    EXPECT_FALSE(event_busy(w, EventKind::bottle_out));
}

TEST(Bottle, ThrownComesDownAlongItsFlightWithoutASnap) {
    // Thrown from the jetty's end (46 above the water) and from the
    // island's top (116 above it): it may rise a little, never drops more
    // than a few units in a tick, and is still above the water until the
    // tick it lands in.
    struct Case {
        float keeper_x;
        float start_y;
        bool rises_first;
    };
    for (const Case c : {Case{46, 368, true}, Case{300, 298, false}}) {
        World w = quiet_world();
        put_keeper(w, c.keeper_x);
        spawn_event(w, EventKind::bottle_out);
        ASSERT_EQ(w.bottle.y, c.start_y);
        float prev = w.bottle.y;
        float highest = w.bottle.y;
        for (uint32_t t = 1; t <= 30; ++t) {
            update(w, 1);
            ASSERT_EQ(w.bottle.t, t);
            EXPECT_LE(std::fabs(w.bottle.y - prev), 6.0f) << c.keeper_x << " at t " << t;
            if (t < 30) {
                EXPECT_LT(w.bottle.y, 414.0f) << c.keeper_x << " at t " << t;
            }
            highest = std::min(highest, w.bottle.y);
            prev = w.bottle.y;
        }
        EXPECT_EQ(w.bottle.y, 414.0f);
        EXPECT_EQ(highest < c.start_y, c.rises_first) << c.keeper_x;
    }
}

TEST(SmallVisitors, HowLongEachStaysInThirtyTwoBitSteps) {
    // Counted from the start values by the rules, each step rounded to a
    // 32-bit float as it is taken: the serpent's 790 units at 0.4 come out
    // just below -90 after exactly 1975 steps, the ship's 690 at 0.3 just
    // above -30 after 2300, so it needs one more.
    struct Case {
        const char* what;
        void (*start)(World& w);
        bool (*here)(const World& w);
        int ticks;  // the last tick in which it is still there, plus one
    };
    const Case cases[] = {
        {"whales", [](World& w) { spawn_event(w, EventKind::whales); },
         [](const World& w) { return w.whales.active; }, 641},
        {"periscope", [](World& w) { spawn_event(w, EventKind::periscope); },
         [](const World& w) { return w.periscope.active; }, 221},
        {"shooting star", [](World& w) { spawn_event(w, EventKind::shooting_star); },
         [](const World& w) { return w.shooting_star.active; }, 17},
        {"butterfly", [](World& w) { w.butterfly = Butterfly{true, 0}; },
         [](const World& w) { return w.butterfly.active; }, 701},
        {"dolphins", [](World& w) { spawn_event(w, EventKind::dolphins); },
         [](const World& w) { return w.dolphins.active; }, 471},
        {"iceberg", [](World& w) { spawn_event(w, EventKind::iceberg); },
         [](const World& w) { return w.iceberg.active; }, 6167},
        {"serpent", [](World& w) { spawn_event(w, EventKind::serpent); },
         [](const World& w) { return w.serpent.active; }, 1975},
        {"ship", [](World& w) { spawn_event(w, EventKind::ship); },
         [](const World& w) { return w.ship.active; }, 2301},
        {"crab leaving from 309",
         [](World& w) {
             w.crab = Crab{309, 309, 1};
             spawn_event(w, EventKind::crab_out);
         },
         [](const World& w) { return event_busy(w, EventKind::crab_out); }, 221},
    };
    for (const Case& c : cases) {
        World w = quiet_world();
        w.cat.timer = 100000;
        c.start(w);
        update(w, c.ticks - 1);
        EXPECT_TRUE(c.here(w)) << c.what;
        update(w, 1);
        EXPECT_FALSE(c.here(w)) << c.what;
    }
}

TEST(Crab, WalksInToItsTargetAndStops) {
    // 592 to 309 at 0.9 a tick: 314 steps leave it 0.4 short, the 315th
    // would pass the target and puts it there.
    World w = quiet_world();
    put_keeper(w, 300);
    spawn_event(w, EventKind::crab_in);
    update(w, 314);
    EXPECT_EQ(w.crab.state, 0);
    update(w, 1);
    EXPECT_EQ(w.crab.state, 1);
    EXPECT_EQ(w.crab.x, 309.0f);
    EXPECT_FALSE(event_busy(w, EventKind::crab_in));
}
