// Starting the events that scenes spawn, and the busy test of await.
#include <algorithm>
#include <cmath>

#include "world/behaviour.h"
#include "world/phases.h"

namespace {

// Four gulls on widening circles over the jetty: phase, radius, centre.
struct GullStart {
    float phase, radius, centre_x, centre_y;
};
// Each gull starts 1.6 further on in phase than the last, circles 12 wider and is centred 8
// higher, since y grows downward.
constexpr GullStart GULL_STARTS[4] = {
    {0.0f, 30, 110, 300},
    {1.6f, 42, 110, 292},
    {3.2f, 54, 110, 284},
    {4.8f, 66, 110, 276},
};

// start_penguins copies the first n of these, so the length of the table is the upper limit for n:
// 4 + 2 = 6. Raising the draw there without adding entries here would read past the end.
constexpr float PENGUIN_STARTS[6] = {0, -15, -30, -45, -60, -75};

constexpr uint32_t WAVE_SPRAY = 46;

// The storm wave's spray over the rocks: fixed, the same every time.
void add_wave_spray(World& world) {
    // The spray draws nothing from world.rng, so a wave does not shift the random decisions that
    // follow it. Particles already in flight stay, as these are appended.
    for (uint32_t i = 0; i < WAVE_SPRAY; ++i) {
        uint32_t k = i * 0x9E3779B1u;
        // One particle needs four unrelated values from a single k, so each use passes its own
        // salt. Two uses with the same salt would give the same number and tie, say, speed to
        // angle.
        auto h = [k](uint32_t salt) { return hash_unit(k ^ salt); };
        // The angle runs from 1.2 up to 2.5 radians. Straight up is about 1.57, so most of that
        // range leans left. The sine is positive throughout, so the negated vy below sends every
        // particle upward.
        float angle = 1.2f + 1.3f * h(0x25B9D211u);
        float speed = 3.0f + 5.5f * h(0xAF4D1898u);
        Particle p;
        p.x = 606.0f + 26.0f * h(0x51514F2Fu);
        p.y = 400.0f - 30.0f * h(0xDB64B5B6u);
        p.vx = std::cos(angle) * speed;
        p.vy = -std::sin(angle) * speed;
        world.particles.push_back(p);
    }
}

}  // namespace

// Replaces the whole list with 4 to 6 penguins and takes one random step. Callers that must not
// disturb penguins already there have to test for that first, as spawn_event does.
void start_penguins(World& world) {
    uint32_t n = 4 + world.rng.below(3);
    world.penguins.assign(PENGUIN_STARTS, PENGUIN_STARTS + n);
}

// Puts the event's actor into its starting state and returns; the movement happens in later ticks.
// The values written here are the ones event_busy tests, so the two switches must be changed
// together. Most cases overwrite what is there, so a second spawn restarts the event, while the
// guarded ones may do nothing.
void spawn_event(World& world, EventKind event) {
    Keeper& k = world.keeper;
    FootPoint f = keeper_feet(k);
    switch (event) {
    case EventKind::boat_in:
        world.boat.x = -180;
        world.boat.state = 0;
        break;
    case EventKind::boat_out:
        // A boat at 255 is left alone. event_busy then reports boat_out as not busy, and an await
        // on it ends at once.
        if (world.boat.state != 255) world.boat.state = 2;
        break;
    case EventKind::albatross_in:
        world.albatross.x = -40;
        world.albatross.y = 70;
        world.albatross.state = 0;
        world.albatross.visit = 0;
        break;
    case EventKind::albatross_out:
        // The same visit test stands in event_busy, so an await after a skipped departure does not
        // hang.
        if (world.albatross.visit != 2) world.albatross.state = 2;
        break;
    case EventKind::whales:
        world.whales = Whales{true, 150, 0};
        break;
    case EventKind::ship:
        world.ship = Ship{true, 660};
        break;
    case EventKind::ship_close:
        world.ship_close = ShipClose{-60, 0, 0};
        break;
    case EventKind::gulls:
        // Without this a second spawn would leave eight gulls instead of four.
        world.gulls.clear();
        for (const GullStart& g : GULL_STARTS) {
            Gull gull;
            gull.phase = g.phase;
            gull.radius = g.radius;
            gull.centre_x = g.centre_x;
            gull.centre_y = g.centre_y;
            world.gulls.push_back(gull);
        }
        world.gulls_timer = 500;
        queue_sound(world, SoundKind::gull);
        break;
    case EventKind::bottle_in:
        world.bottle = Bottle{330, 418, 0, 0};
        break;
    case EventKind::bottle_out:
        world.bottle = Bottle{f.x, f.y - 24.0f, 0, 1};
        break;
    case EventKind::stone:
        world.stone = Stone{true, 0};
        break;
    case EventKind::gull_bomb: {
        GullBomb& b = world.gull_bomb;
        // The gull passes 100 above the feet of a visible keeper, or at a fixed height when he is
        // hidden.
        b.gull_y = k.visible ? f.y - 100.0f : 220.0f;
        b.gull_x = -24;
        b.state = 0;
        b.dropped = false;
        queue_sound(world, SoundKind::gull);
        break;
    }
    case EventKind::gull_thief:
        // A thief already under way starts again empty-handed.
        world.gull_thief.stolen.emplace(std::nullopt);
        world.gull_thief.x = 680;
        world.gull_thief.y = 150;
        world.gull_thief.state = 0;
        queue_sound(world, SoundKind::gull);
        break;
    case EventKind::hat_off:
        // Ignored when he is off the ground or bareheaded already, so a hat in the air is not
        // snatched back to his head.
        if (keeper_on_ground(k) && !k.hat_off) {
            k.hat_off = true;
            Hat& h = world.hat;
            h.x = f.x;
            h.y = f.y - 38.0f;
            // The hat flies toward the middle of the scene: from x = 200 it goes right, from x =
            // 500 left.
            h.vx = k.x < 380.0f ? 3.4f : -3.4f;
            h.vy = -3;
            h.spin = 0;
            // chase_hat spends this hop when he first gets within 16 of the landed hat, sending it
            // off once more.
            h.hops = 1;
            h.state = 0;
        }
        break;
    case EventKind::hat_on:
        // State 2 makes chase_hat report success. Clearing hat_off also keeps end_scene from
        // putting the hat back a second time.
        world.hat.state = 2;
        k.hat_off = false;
        break;
    case EventKind::crab_in: {
        bool near = keeper_on_ground(k) && k.x > 180.0f && k.x < 570.0f;
        world.crab.x = 592;
        // The crab comes from the right at 592, so it stops 9 to the right of him: with him at 400
        // it heads for 409.
        world.crab.target_x = near ? k.x + 9.0f : 420.0f;
        world.crab.state = 0;
        break;
    }
    case EventKind::crab_out:
        if (world.crab.state != 255) world.crab.state = 2;
        break;
    case EventKind::seal_in:
        world.seal = Seal{0, 0, 0, 0};
        break;
    case EventKind::seal_out:
        if (world.seal.visit != 2) {
            world.seal.state = 2;
            world.seal.counter = 0;
        }
        break;
    case EventKind::seal_clap:
        // With no seal present the clap is dropped, bark included.
        if (seal_present(world.seal)) {
            world.seal.clap_ticks = 50;
            queue_sound(world, SoundKind::bark);
        }
        break;
    case EventKind::penguins:
        // Penguins already there stay as they are, and no random step is taken.
        if (world.penguins.empty()) start_penguins(world);
        break;
    case EventKind::cat_come:
        if (keeper_on_ground(k) && !world.cat.sheltering && k.x >= 172.0f) {
            Cat& c = world.cat;
            float target = k.facing_right ? k.x + 13.0f : k.x - 13.0f;
            // The cat aims 13 in front of him, kept within 174..584. With him at 172 facing left,
            // 159 becomes 174.
            c.target_x = std::min(std::max(target, 174.0f), 584.0f);
            c.with_keeper = true;
            // State 2 serves both cat events; with_keeper tells event_busy whether the cat is
            // coming or going home.
            c.state = 2;
            c.timer = 900;
            queue_sound(world, SoundKind::meow);
        }
        break;
    case EventKind::cat_home:
        world.cat.with_keeper = false;
        world.cat.target_x = 200;
        world.cat.state = 2;
        break;
    case EventKind::dolphins:
        world.dolphins = Dolphins{true, 680};
        break;
    case EventKind::iceberg:
        world.iceberg = Iceberg{true, 690};
        break;
    case EventKind::periscope:
        world.periscope = Periscope{true, 0};
        break;
    case EventKind::ufo:
        world.ufo = Ufo{true, 0};
        queue_sound(world, SoundKind::ufo);
        break;
    case EventKind::shooting_star:
        start_shooting_star(world);
        break;
    case EventKind::aurora:
        world.aurora_age = 1100;
        break;
    case EventKind::rainbow:
        world.rainbow_timer = 1200;
        break;
    case EventKind::wave:
        world.wave = Wave{true, 0};
        queue_sound(world, SoundKind::splash);
        add_wave_spray(world);
        break;
    case EventKind::fish_jump: {
        float u = world.rng.unit();
        world.fish_jump = FishJump{true, 4.0f + 14.0f * u, 0};
        break;
    }
    case EventKind::serpent:
        world.serpent = Serpent{true, 700};
        break;
    case EventKind::fish_toss: {
        FishToss& t = world.fish_toss;
        t.active = true;
        // The start is copied, so the throw keeps its origin if he walks on.
        t.start_x = f.x;
        t.start_y = f.y - 24.0f;
        t.t = 0;
        // A seal that is present gets the fish at a fixed point. Otherwise it lands 60 ahead of
        // him: from 300 facing right, at 360.
        if (seal_present(world.seal)) {
            t.target_x = 101;
            t.target_y = 376;
        } else {
            t.target_x = k.facing_right ? f.x + 60.0f : f.x - 60.0f;
            t.target_y = 428;
        }
        break;
    }
    }
}

// Takes two random steps, the first scaled to 200..600 and the second to 20..80. Swapping or
// dropping a draw would change every later decision of a seeded run.
void start_shooting_star(World& world) {
    float u1 = world.rng.unit();
    float u2 = world.rng.unit();
    world.shooting_star = ShootingStar{true, 200.0f + 400.0f * u1, 20.0f + 60.0f * u2, 0};
}

// The await step asks this each tick and moves on at the first false, or at its own tick limit. It
// changes nothing. Events that share a state field end each other's wait: a boat_out during
// boat_in makes boat_in not busy.
bool event_busy(const World& world, EventKind event) {
    const Albatross& al = world.albatross;
    const Seal& seal = world.seal;
    const Cat& cat = world.cat;
    switch (event) {
    case EventKind::boat_in:       return world.boat.state == 0;
    case EventKind::boat_out:      return world.boat.state == 2;
    case EventKind::albatross_in:  return al.state == 0 && al.visit == 0;
    case EventKind::albatross_out: return al.state == 2 && al.visit != 2;
    case EventKind::whales:        return world.whales.active;
    case EventKind::ship:          return world.ship.active;
    case EventKind::ship_close:    return world.ship_close.state != 255;
    case EventKind::gulls:         return !world.gulls.empty();
    case EventKind::bottle_in:     return world.bottle.state == 0;
    case EventKind::bottle_out:    return world.bottle.state == 1;
    case EventKind::stone:         return world.stone.active;
    case EventKind::gull_bomb:     return world.gull_bomb.state != 2;
    // This tests only the outer optional. The spawn fills it with an empty inner one, so a thief
    // that has taken nothing yet still counts as busy.
    case EventKind::gull_thief:    return world.gull_thief.stolen.has_value();
    // Busy only in flight; a landed hat is not, though a further hop in chase_hat makes it busy
    // again.
    case EventKind::hat_off:       return world.hat.state == 0;
    case EventKind::hat_on:        return false;
    case EventKind::crab_in:       return world.crab.state == 0;
    case EventKind::crab_out:      return world.crab.state == 2;
    case EventKind::seal_in:       return seal.state == 0 && seal.visit != 2;
    case EventKind::seal_out:      return seal.state == 2 && seal.visit != 2;
    case EventKind::seal_clap:     return seal.visit != 2 && seal.clap_ticks != 0;
    case EventKind::penguins:      return !world.penguins.empty();
    case EventKind::cat_come:      return cat.with_keeper && cat.state == 2;
    case EventKind::cat_home:      return !cat.with_keeper && cat.state == 2;
    case EventKind::dolphins:      return world.dolphins.active;
    // An await on this event never waits, even though the spawn marks the iceberg active.
    case EventKind::iceberg:       return false;
    case EventKind::periscope:     return world.periscope.active;
    case EventKind::ufo:           return world.ufo.active;
    case EventKind::shooting_star: return world.shooting_star.active;
    case EventKind::aurora:        return false;
    case EventKind::rainbow:       return false;
    case EventKind::wave:          return world.wave.active;
    case EventKind::fish_jump:     return world.fish_jump.active;
    case EventKind::serpent:       return false;
    case EventKind::fish_toss:     return world.fish_toss.active;
    }
    return false;
}
