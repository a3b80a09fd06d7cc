// Starting events and the busy test that an await asks.
#include <gtest/gtest.h>

#include "behaviour_fixture.h"

using namespace fixture;

// State 255 means that there is no boat. Sending one out then changes nothing and is not busy,
// whereas boat_in starts over from x -180 even when a boat is already moored.
TEST(Events, BoatInRestartsAMooredBoatAndBoatOutNeedsABoat) {
    World w = quiet_world();
    spawn_event(w, EventKind::boat_out);
    EXPECT_EQ(w.boat.state, 255);
    EXPECT_FALSE(event_busy(w, EventKind::boat_out));  // an await ends at once

    w.boat.state = 1;
    w.boat.x = -12;
    spawn_event(w, EventKind::boat_in);
    EXPECT_EQ(w.boat.x, -180.0f);
    EXPECT_EQ(w.boat.state, 0);
    EXPECT_TRUE(event_busy(w, EventKind::boat_in));
    // The boat is still sailing in at state 0 when it is sent out. The order takes effect at once,
    // so waiting for its arrival ends and waiting for its departure begins.
    spawn_event(w, EventKind::boat_out);
    EXPECT_TRUE(event_busy(w, EventKind::boat_out));
    EXPECT_FALSE(event_busy(w, EventKind::boat_in));
}

// All three conditions must hold for the cap to fly: the keeper is visible, he is off the gallery
// and the cap is on his head. Each later row breaks just one of them.
TEST(Events, CapComesOffOnlyAKeeperOnTheGroundWearingIt) {
    struct Case {
        const char* what;
        bool visible, on_gallery, hat_off;
        bool flies;
    };
    const Case cases[] = {
        {"on the ground", true, false, false, true},
        {"hidden", false, false, false, false},
        {"on the gallery", true, true, false, false},
        {"already off", true, false, true, false},
    };
    for (const Case& c : cases) {
        World w = quiet_world();
        put_keeper(w, 342);
        w.keeper.visible = c.visible;
        w.keeper.on_gallery = c.on_gallery;
        w.keeper.hat_off = c.hat_off;
        // Puts the cap's own state in line with the keeper's flag. State 1 is not busy, so the row
        // would turn busy only if the spawn started a new flight.
        if (c.hat_off) w.hat.state = 1;
        spawn_event(w, EventKind::hat_off);
        EXPECT_EQ(event_busy(w, EventKind::hat_off), c.flies) << c.what;
    }
    World w = quiet_world();
    put_keeper(w, 400);
    spawn_event(w, EventKind::hat_off);
    EXPECT_TRUE(w.keeper.hat_off);
    EXPECT_EQ(w.hat.x, 400.0f);
    EXPECT_EQ(w.hat.y, 322.0f - 38.0f);
    EXPECT_FLOAT_EQ(w.hat.vx, -3.4f);  // right of 380 it blows to the left
    EXPECT_EQ(w.hat.vy, -3.0f);
    EXPECT_EQ(w.hat.hops, 1);
    // Putting the cap back on takes effect within the spawn itself: the flag clears and there is
    // nothing left to wait for.
    spawn_event(w, EventKind::hat_on);
    EXPECT_EQ(w.hat.state, 2);
    EXPECT_FALSE(w.keeper.hat_off);
    EXPECT_FALSE(event_busy(w, EventKind::hat_on));
}

// The cat aims 13 ahead of the keeper in the direction he faces, clamped to 174..584: 580 + 13 =
// 593 becomes 584, 180 - 13 = 167 becomes 174, and 390 - 13 = 377 stays. When it does not come,
// the target keeps its starting value of 200, no meow is queued and an await ends at once.
TEST(Events, CatComesToTheKeeperOnlyOnTheIsland) {
    struct Case {
        float keeper_x;
        bool facing_right;
        bool sheltering;
        bool comes;
        float target;
    };
    const Case cases[] = {
        {98, true, false, false, 200},   // on the jetty, left of 172
        {580, true, false, true, 584},   // 593 clamped
        {180, false, false, true, 174},  // 167 clamped
        {390, false, false, true, 377},
        {390, true, true, false, 200},   // sheltering from the rain
    };
    for (const Case& c : cases) {
        World w = quiet_world();
        put_keeper(w, c.keeper_x, c.facing_right);
        // Shelter is read from this flag, so the row needs no rain; the world's weather stays
        // Calm.
        w.cat.sheltering = c.sheltering;
        spawn_event(w, EventKind::cat_come);
        EXPECT_EQ(w.cat.with_keeper, c.comes) << c.keeper_x;
        EXPECT_EQ(w.cat.target_x, c.target) << c.keeper_x;
        EXPECT_EQ(count_sound(w.sound_queue, SoundKind::meow), c.comes ? 1u : 0u);
        EXPECT_EQ(event_busy(w, EventKind::cat_come), c.comes) << c.keeper_x;
        if (c.comes) {
            EXPECT_EQ(w.cat.timer, 900u);
        }
    }
    World w = quiet_world();
    spawn_event(w, EventKind::cat_home);
    EXPECT_TRUE(event_busy(w, EventKind::cat_home));
    EXPECT_FALSE(event_busy(w, EventKind::cat_come));
}

// Within reach the crab stops 9 to the right of the keeper, 300 + 9 = 309. If he is hidden or too
// far to either side, as at 180 and 600, it walks to 420 instead, and it is busy in both cases.
TEST(Events, CrabWalksToTheKeeperWhenHeIsWithinReach) {
    struct Case {
        float keeper_x;
        bool visible;
        float target;
    };
    for (Case c : {Case{300, true, 309}, Case{600, true, 420}, Case{300, false, 420},
                   Case{180, true, 420}}) {
        World w = quiet_world();
        put_keeper(w, c.keeper_x);
        // Must follow put_keeper, which makes the keeper visible.
        w.keeper.visible = c.visible;
        spawn_event(w, EventKind::crab_in);
        EXPECT_EQ(w.crab.x, 592.0f);
        EXPECT_EQ(w.crab.target_x, c.target) << c.keeper_x;
        EXPECT_TRUE(event_busy(w, EventKind::crab_in));
    }
}

// A single draw picks the flock's size, and the birds line up 15 apart behind the leader at 0, so
// the last of five stands at -60.
TEST(Events, PenguinsOnTheirWayAreNotJoinedByASecondFlock) {
    World w = quiet_world();
    Rng before = w.rng;
    spawn_event(w, EventKind::penguins);
    EXPECT_EQ(draws_between(before, w.rng), 1u);
    size_t n = w.penguins.size();
    EXPECT_GE(n, 4u);
    EXPECT_LE(n, 6u);
    EXPECT_EQ(w.penguins[0], 0.0f);
    EXPECT_EQ(w.penguins[n - 1], -15.0f * static_cast<float>(n - 1));
    // Moves the leader off its start, so that a restarted flock would show up as a jump back to 0.
    w.penguins[0] = 300;
    before = w.rng;
    spawn_event(w, EventKind::penguins);
    // A refused spawn must not touch the generator either, because an extra draw would shift the
    // random results that come after it.
    EXPECT_EQ(draws_between(before, w.rng), 0u);
    EXPECT_EQ(w.penguins.size(), n);
    EXPECT_EQ(w.penguins[0], 300.0f);
}

// The fish leaves 24 above the feet, 392 - 24 = 368. With no seal up it lands 60 away on the side
// the keeper faces, 98 - 60 = 38; with the seal in state 1 the target is the seal's place instead.
TEST(Events, FishTossAimsAtTheSealWhenItIsUp) {
    World w = quiet_world();
    put_keeper(w, 98, false);  // on the jetty: feet at 392
    spawn_event(w, EventKind::fish_toss);
    EXPECT_EQ(w.fish_toss.start_x, 98.0f);
    EXPECT_EQ(w.fish_toss.start_y, 368.0f);
    EXPECT_EQ(w.fish_toss.target_x, 38.0f);
    EXPECT_EQ(w.fish_toss.target_y, 428.0f);

    w.seal.visit = 0;
    w.seal.state = 1;
    spawn_event(w, EventKind::fish_toss);
    EXPECT_EQ(w.fish_toss.target_x, 101.0f);
    EXPECT_EQ(w.fish_toss.target_y, 376.0f);
}

TEST(Events, GullThiefRestartsEmptyHanded) {
    World w = quiet_world();
    w.gull_thief.stolen.emplace("sandwich");
    w.gull_thief.state = 1;
    w.gull_thief.x = 10;
    spawn_event(w, EventKind::gull_thief);
    // The field is an optional inside an optional. The restart must leave the outer one filled and
    // the inner one empty; clearing the outer one would be a different state.
    ASSERT_TRUE(w.gull_thief.stolen.has_value());
    EXPECT_FALSE(w.gull_thief.stolen->has_value());
    EXPECT_EQ(w.gull_thief.x, 680.0f);
    EXPECT_EQ(w.gull_thief.y, 150.0f);
    EXPECT_EQ(w.gull_thief.state, 0);
    EXPECT_TRUE(event_busy(w, EventKind::gull_thief));
}

// The height follows the keeper's bob as well as the ground: 357 - 4 - 100 = 253. With the keeper
// hidden the gull flies at a fixed 220.
TEST(Events, GullBombFliesAHundredAboveAVisibleKeeper) {
    World w = quiet_world();
    put_keeper(w, 144);  // on the slope: ground 357
    w.keeper.bob = -4;
    spawn_event(w, EventKind::gull_bomb);
    EXPECT_EQ(w.gull_bomb.gull_y, 253.0f);
    EXPECT_EQ(w.gull_bomb.gull_x, -24.0f);
    w.keeper.visible = false;
    spawn_event(w, EventKind::gull_bomb);
    EXPECT_EQ(w.gull_bomb.gull_y, 220.0f);
    // The queue is not cleared between the two spawns, so this counts one cry for each.
    EXPECT_EQ(count_sound(w.sound_queue, SoundKind::gull), 2u);
}

// A clap needs the seal in state 1. Before it arrives, or while it is still coming up, the spawn
// leaves clap_ticks at 0, so an await on the clap does not wait.
TEST(Events, SealClapsOnlyWhenItIsUp) {
    World w = quiet_world();
    spawn_event(w, EventKind::seal_clap);
    EXPECT_EQ(w.seal.clap_ticks, 0u);
    EXPECT_FALSE(event_busy(w, EventKind::seal_clap));
    spawn_event(w, EventKind::seal_in);
    EXPECT_TRUE(event_busy(w, EventKind::seal_in));
    spawn_event(w, EventKind::seal_clap);  // still coming up
    EXPECT_EQ(w.seal.clap_ticks, 0u);
    w.seal.state = 1;
    spawn_event(w, EventKind::seal_clap);
    EXPECT_EQ(w.seal.clap_ticks, 50u);
    // Counts over the whole test so far: the two refused claps and the arrival add no bark.
    EXPECT_EQ(count_sound(w.sound_queue, SoundKind::bark), 1u);
    EXPECT_TRUE(event_busy(w, EventKind::seal_clap));
    spawn_event(w, EventKind::seal_out);
    EXPECT_EQ(w.seal.state, 2);
    EXPECT_TRUE(event_busy(w, EventKind::seal_out));
}

// These events do start, as the fields checked after the loop show, but event_busy reports false
// for them, so a script that awaits one moves straight on while it is still in view.
TEST(Events, ThoseThatNeverKeepAnAwaitWaiting) {
    World w = quiet_world();
    for (EventKind e : {EventKind::iceberg, EventKind::serpent, EventKind::aurora,
                        EventKind::rainbow, EventKind::hat_on}) {
        spawn_event(w, e);
        EXPECT_FALSE(event_busy(w, e)) << word_of(e);
    }
    EXPECT_TRUE(w.iceberg.active);
    EXPECT_EQ(w.iceberg.x, 690.0f);
    EXPECT_TRUE(w.serpent.active);
    EXPECT_EQ(w.aurora_age, 1100u);
    EXPECT_EQ(w.rainbow_timer, 1200u);
}

TEST(Events, ThoseBusyUntilTheirVisitorIsGone) {
    // Right after the spawn each is under way; with its block reset to the
    // start value it is not.
    const EventKind kinds[] = {
        EventKind::albatross_in, EventKind::whales,    EventKind::ship,
        EventKind::ship_close,   EventKind::gulls,     EventKind::bottle_in,
        EventKind::bottle_out,   EventKind::stone,     EventKind::dolphins,
        EventKind::periscope,    EventKind::ufo,       EventKind::shooting_star,
        EventKind::wave,         EventKind::fish_jump, EventKind::fish_toss,
    };
    World fresh = quiet_world();
    for (EventKind e : kinds) {
        EXPECT_FALSE(event_busy(fresh, e)) << word_of(e);
        // A new world for each event keeps one visitor from making another's check pass, while the
        // fresh world shows that the busy state comes from the spawn.
        World w = quiet_world();
        spawn_event(w, e);
        EXPECT_TRUE(event_busy(w, e)) << word_of(e);
    }
}

// With no bird there, albatross_out leaves the state at 0 and an await on it ends at once. Arrival
// counts as finished when the bird perches in state 1, not when it leaves.
TEST(Events, AlbatrossOutOnlyWhenOneIsThere) {
    World w = quiet_world();
    spawn_event(w, EventKind::albatross_out);
    EXPECT_EQ(w.albatross.state, 0);
    EXPECT_FALSE(event_busy(w, EventKind::albatross_out));
    spawn_event(w, EventKind::albatross_in);
    EXPECT_EQ(w.albatross.x, -40.0f);
    EXPECT_EQ(w.albatross.y, 70.0f);
    w.albatross.state = 1;
    EXPECT_FALSE(event_busy(w, EventKind::albatross_in));  // perched
    spawn_event(w, EventKind::albatross_out);
    EXPECT_TRUE(event_busy(w, EventKind::albatross_out));
}

// Unlike splash, the wave's spray does not depend on the tick: each value comes from the
// particle's index and a salt alone.
TEST(Events, StormWaveThrowsTheSameSprayOverTheRocks) {
    World a = quiet_world();
    spawn_event(a, EventKind::wave);
    EXPECT_EQ(count_sound(a.sound_queue, SoundKind::splash), 1u);
    ASSERT_EQ(a.particles.size(), 46u);
    for (const Particle& p : a.particles) {
        EXPECT_GE(p.x, 606.0f);
        EXPECT_LE(p.x, 632.0f);
        EXPECT_GT(p.y, 370.0f);
        EXPECT_LE(p.y, 400.0f);
        EXPECT_LT(p.vy, 0.0f);  // angles 1.2..2.5: all upward
    }
    // The first particle: k = 0, so each value is hash_unit of its salt.
    EXPECT_FLOAT_EQ(a.particles[0].x, 606.0f + 26.0f * hash_unit(0x51514F2Fu));
    World b = quiet_world();
    // Gives the second world a different tick, which would change the spray if the tick entered
    // the hash.
    b.tick = 777;
    spawn_event(b, EventKind::wave);
    for (size_t i = 0; i < 46; ++i) {
        EXPECT_EQ(a.particles[i].x, b.particles[i].x);
        EXPECT_EQ(a.particles[i].vy, b.particles[i].vy);
    }
}
