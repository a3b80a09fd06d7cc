// Visitors that turn up by chance, and the per-tick update of every actor.
#include <algorithm>
#include <cmath>

#include "world/behaviour.h"
#include "world/phases.h"
#include "world/tick_time.h"

namespace {

// Where the cat sleeps. update_cat counts anything less than 2 units away as being home.
constexpr float CAT_HOME_X = 200;
// Length of the penguins' walk along their path plus the dive at its end.
constexpr float PENGUIN_END = 748.00745f;

// Zero counts as positive, but update_cat only asks when the distance is above 1.3, so that case
// does not arise there.
float sign_of(float d) { return d < 0 ? -1.0f : 1.0f; }

bool is_fair(Weather w) { return w == Weather::Calm || w == Weather::Breezy; }
bool is_bright(TimeOfDay t) { return t == TimeOfDay::Dawn || t == TimeOfDay::Day; }

// Moves (x, y) straight toward (tx, ty) by `speed`; true when within
// `reach` of it (then the point is left where it is).
bool fly_toward(float& x, float& y, float tx, float ty, float reach, float speed) {
    float dx = tx - x;
    float dy = ty - y;
    float dist = std::sqrt(dx * dx + dy * dy);
    // This test also guards the division below: with a positive reach, a distance of 0 returns
    // here. Callers pass a reach larger than the speed (2.5 against 2.2, 5 against 4.4), so a step
    // cannot overshoot the target and swing back and forth around it.
    if (dist < reach) return true;
    x += dx / dist * speed;
    y += dy / dist * speed;
    return false;
}

// State 0 comes in from the left, 1 lies at the jetty, 2 sails off and 255 is gone. Nothing here
// moves state 1 on to 2, so the boat stays until other code sends it away.
void update_boat(World& world) {
    Boat& b = world.boat;
    if (b.state == 0) {
        b.x += 0.9f;
        if (b.x >= -12.0f) {
            b.x = -12;
            b.state = 1;
        }
    } else if (b.state == 2) {
        b.x -= 0.9f;
        if (b.x < -200.0f) b.state = 255;
    }
}

// A visit of 2 means there is no bird. In state 0, visit 1 is a chance bird that only crosses the
// sky, while any other visit flies to the perch at (592, 324) and settles there in state 1. State
// 2 climbs away to the right.
void update_albatross(World& world) {
    Albatross& a = world.albatross;
    if (a.visit == 2) return;
    if (a.state == 0 && a.visit == 1) {
        a.x += 2.2f;
        a.y += 0.4f * std::sin(tick_time(world.tick, 30.0 * TURN) / 30.0f);
        if (a.x > 700.0f) a.visit = 2;
    } else if (a.state == 0) {
        if (fly_toward(a.x, a.y, 592, 324, 2.5f, 2.2f)) {
            // fly_toward stops short of the target, so the last stretch of under 2.5 units is
            // closed by setting the perch exactly.
            a.x = 592;
            a.y = 324;
            a.state = 1;
        }
    } else if (a.state == 2) {
        a.x += 2.4f;
        a.y -= 1.4f;
        if (a.x > 700.0f) a.visit = 2;
    }
}

void update_ship_close(World& world) {
    ShipClose& s = world.ship_close;
    if (s.state == 255) return;
    s.counter += 1;
    if (s.state == 0) {
        s.x += 0.45f;
        if (s.x >= 30.0f) {
            s.state = 1;
            // The counter restarts so that it measures the stay alone: it first exceeds 200 on the
            // 201st tick, about 10 seconds, and then the horn sounds as the ship turns away.
            s.counter = 0;
        }
    } else if (s.state == 1) {
        if (s.counter > 200) {
            s.state = 2;
            queue_sound(world, SoundKind::horn);
        }
    } else if (s.state == 2) {
        s.x -= 0.6f;
        if (s.x < -60.0f) s.state = 255;
    }
}

void update_gulls(World& world) {
    if (world.gulls.empty()) return;
    // Counting down before the loop means a timer of 1 reaches 0 now and the flock leaves in this
    // same tick.
    if (world.gulls_timer > 0) world.gulls_timer -= 1;
    for (size_t i = 0; i < world.gulls.size(); ++i) {
        Gull& g = world.gulls[i];
        if (!g.leaving) {
            // Later gulls in the list circle faster, so the flock spreads out: gull 0 turns 0.03
            // radians a tick and gull 3 turns 0.042.
            g.phase += 0.004f * static_cast<float>(i) + 0.03f;
            if (world.gulls_timer != 0) continue;
            g.leaving = true;
            // While circling, only the phase is advanced. The position is worked out once here, so
            // that the straight flight away starts from the gull's place on its flattened circle.
            g.x = g.centre_x + g.radius * std::cos(g.phase);
            g.y = g.centre_y + 0.4f * g.radius * std::sin(g.phase);
        }
        g.x += -2.0f;
        g.y += -1.2f;
    }
    // The leaving test matters because x and y are not kept up to date for a circling gull, and
    // stale values must not remove it.
    std::erase_if(world.gulls,
                  [](const Gull& g) { return g.leaving && (g.x <= -20.0f || g.y <= -20.0f); });
    // The gulls cry while they circle.
    if (world.gulls_timer != 0 && world.rng.one_in(220)) queue_sound(world, SoundKind::gull);
}

void update_bottle(World& world) {
    Bottle& b = world.bottle;
    if (b.state == 2) return;
    b.t += 1;
    if (b.state == 0) {
        // Floating in toward the end of the jetty.
        b.x -= 0.5f;
        // The path rises in a straight line toward the jetty: y is 418 at x = 330, 411 at x = 190
        // and about 404 at x = 52.
        b.y = 418.0f - 14.0f * (330.0f - b.x) / 280.0f;
        if (b.x <= 52.0f) b.state = 2;
        return;
    }
    if (b.t < 30) {
        // The rest of the drop to the water is shared out over the ticks
        // left, so that the bottle comes down along its flight and meets
        // the water at t = 30 instead of falling there in one tick; the
        // lift that wanes over the flight still gives the throw its arc.
        b.x += 2.3f;
        // The divisor runs from 30 at t = 1 down to 2 at t = 29. The branch condition keeps the
        // unsigned subtraction from reaching 0 or wrapping. The lift shrinks from about 1.93 to
        // 0.07 over the same ticks.
        b.y = b.y + (414.0f - b.y) / static_cast<float>(31u - b.t) -
              2.0f * (1.0f - static_cast<float>(b.t) / 30.0f);
    } else {
        // t grows by exactly 1 per call, so this equality holds once and gives a single splash.
        if (b.t == 30) {
            add_ripple(world, b.x, 414);
            queue_sound(world, SoundKind::splash);
        }
        b.x += 0.45f;
        // The bottle drifts slowly down the picture at 0.08 a tick from 414; the cap at 470 would
        // be reached 700 ticks after it lands.
        b.y = std::min(414.0f + 0.08f * static_cast<float>(b.t - 30), 470.0f);
    }
    if (b.x > 660.0f) b.state = 2;
}

void update_stone(World& world) {
    Stone& s = world.stone;
    if (!s.active) return;
    struct Skip {
        uint32_t t;
        float x, y;
    };
    // Tick and place of the five touches on the water. The gaps shrink in time (10, 8, 6, 4 ticks)
    // and in distance (48, 38, 28, 18), as a stone losing speed would skip.
    static constexpr Skip SKIPS[5] = {
        {16, 120, 414}, {26, 168, 420}, {34, 206, 425}, {40, 234, 429}, {44, 252, 432},
    };
    s.t += 1;
    for (const Skip& skip : SKIPS) {
        if (s.t != skip.t) continue;
        add_ripple(world, skip.x, skip.y);
        queue_sound(world, SoundKind::splash);
    }
    // The stone stays active for 17 ticks after its last touch at t = 44.
    if (s.t >= 61) s.active = false;
}

// State 2 means no gull, 1 a dropping in the air and 0 a gull with nothing falling. State 0 holds
// both before and after the drop, so the dropped flag is what limits the gull to one dropping per
// flight.
void update_gull_bomb(World& world, FootPoint f) {
    GullBomb& b = world.gull_bomb;
    if (b.state == 2) return;
    Keeper& k = world.keeper;
    bool near = keeper_on_ground(k);
    b.gull_x += 3.0f;
    b.gull_y += 0.5f * std::sin(tick_time(world.tick, 9.0 * TURN) / 9.0f);
    // With the keeper off the ground there is nobody to aim at, so the gull lets go at x = 300.
    float drop_x = near ? f.x : 300.0f;
    if (!b.dropped && b.gull_x >= drop_x) {
        b.dropped = true;
        b.state = 1;
        b.bomb_x = b.gull_x;
        b.bomb_y = b.gull_y + 3.0f;
        b.bomb_vy = 0.5f;
    }
    if (b.state == 1) {
        // The position moves before the speed grows, so the fall is 0.5, 0.95, 1.4 and so on,
        // 25.25 units after ten ticks. The first step happens in the tick of the release.
        b.bomb_y += b.bomb_vy;
        b.bomb_vy += 0.45f;
        float ground = walk_line(b.bomb_x);
        // Tested before the ground, so that a dropping over the keeper hits him, from 36 units
        // above his feet downward, instead of landing beside him.
        if (near && std::fabs(b.bomb_x - f.x) < 7.0f && b.bomb_y >= f.y - 36.0f) {
            b.state = 0;
            queue_sound(world, SoundKind::splat);
            // 3000 ticks are 150 seconds.
            k.splat_ticks = 3000;
        } else if (b.bomb_y >= ground) {
            world.splats.push_back(Puff{b.bomb_x, ground, 0});
            b.state = 0;
            queue_sound(world, SoundKind::splat);
        }
    }
    // The gull is gone, and with it a dropping still in the air.
    if (b.gull_x > 680.0f) b.state = 2;
}

// The outer optional in stolen says whether a thief is about at all; the value inside it is the
// prop taken, which may be nothing. Resetting the outer one ends the visit.
void update_gull_thief(World& world, FootPoint f) {
    GullThief& g = world.gull_thief;
    if (!g.stolen) return;
    Keeper& k = world.keeper;
    if (g.state == 1) {
        g.x += -3.4f;
        g.y += -2.0f;
        if (g.x < -30.0f || g.y < -30.0f) g.stolen.reset();
        return;
    }
    bool near = keeper_on_ground(k);
    // The target is 9 units in front of the keeper, on the side he faces, and 24 above his feet.
    // It is recomputed every approach tick, so the gull follows him as he moves. If he is off the
    // ground it heads for (300, 290) and leaves without touching what he holds.
    float tx = near ? (k.facing_right ? f.x + 9.0f : f.x - 9.0f) : 300.0f;
    float ty = near ? f.y - 24.0f : 290.0f;
    if (!fly_toward(g.x, g.y, tx, ty, 5.0f, 4.4f)) return;
    g.state = 1;
    if (near) {
        *g.stolen = std::move(k.held_prop);
        // A moved-from optional still counts as holding a value, so it has to be emptied
        // explicitly or the keeper would seem to hold a blank prop.
        k.held_prop.reset();
    }
    queue_sound(world, SoundKind::gull);
}

void update_cap(World& world) {
    Hat& h = world.hat;
    if (h.state != 0) return;
    // The clamp stops the cap at the two ends of this range, so that it comes down on the island's
    // walk line and not beyond it.
    h.x = std::min(std::max(h.x + h.vx, 172.0f), 586.0f);
    h.y += h.vy;
    h.vy += 0.3f;
    h.spin += 0.12f * h.vx;
    float ground = walk_line(h.x);
    // The speed test lets a cap that has just bounced rise again even if it is still at or below
    // the ground line.
    if (h.vy > 0 && h.y >= ground) {
        h.y = ground;
        // A landing at speed 4 rebounds at 1.8 upward and keeps three quarters of its sideways
        // speed. At 1.6 or less the cap comes to rest, which ends the ever smaller bounces.
        if (h.vy > 1.6f) {
            h.vx = 0.75f * h.vx;
            h.vy = -0.45f * h.vy;
        } else {
            h.state = 1;
            h.spin = 0;
        }
    }
}

// State 0 scuttles left to target_x, 1 stays there, 2 hurries back to the right and 255 is gone.
// The change from 1 to 2 is made elsewhere.
void update_crab(World& world) {
    Crab& c = world.crab;
    if (c.state == 0) {
        c.x -= 0.9f;
        if (c.x <= c.target_x) {
            c.x = c.target_x;
            c.state = 1;
        }
    } else if (c.state == 2) {
        c.x += 1.3f;
        if (c.x > 596.0f) c.state = 255;
    }
}

// A visit of 2 means no seal. Visit 0 surfaces, barks after 47 ticks and stays in state 1; a
// chance visit ends by itself after 161 ticks. State 2 dives, with the splash at count 12 and the
// seal gone after 40, so the counter must be at 0 when state 2 begins.
void update_seal(World& world) {
    Seal& s = world.seal;
    if (s.visit == 2) return;
    s.counter += 1;
    if (s.clap_ticks > 0) {
        s.clap_ticks -= 1;
        // The second bark of a clap or a caught fish.
        if (s.clap_ticks == 25) queue_sound(world, SoundKind::bark);
    }
    if (s.state == 2) {
        if (s.counter == 12) splash(world, 104, 436, 14);
        if (s.counter > 40) s.visit = 2;
    } else if (s.state == 0 && s.visit == 0) {
        if (s.counter > 46) {
            s.state = 1;
            s.counter = 0;
            queue_sound(world, SoundKind::bark);
        }
    } else if (s.state == 0) {
        // A chance visit only looks up and goes again.
        if (s.counter > 160) s.visit = 2;
    }
}

void update_penguins(World& world) {
    if (world.penguins.empty()) return;
    for (float& p : world.penguins) {
        float old = p;
        p += 0.95f;
        // The step may jump over PENGUIN_END, so the crossing is tested instead of equality.
        // Penguins past it are erased below in the same call, so one penguin splashes once.
        if (old < PENGUIN_END && PENGUIN_END <= p) splash(world, 8, 432, 10);
    }
    // Erasing waits until the loop is done, because removing elements inside it would invalidate
    // its iterators.
    std::erase_if(world.penguins, [](float p) { return p >= PENGUIN_END; });
}

float random_cat_spot(World& world) { return 180.0f + 390.0f * world.rng.unit(); }

// State 0 sleeps at home, 1 rests, 2 walks to target_x and 3 raises a paw. Weather is handled
// first, then walking; the timer runs only in the states that stand still, and when it runs out
// the next action is drawn.
void update_cat(World& world) {
    Cat& c = world.cat;
    if (world.weather == Weather::Rain || world.weather == Weather::Storm) {
        // A cat that is with the keeper ignores the rain until its timer lets it go.
        if (!c.with_keeper) {
            if (std::fabs(c.x - CAT_HOME_X) < 2.0f) {
                c.sheltering = true;
                // A cat still on its last steps home is put on its bed, so
                // it sleeps there through the rain instead of standing
                // frozen mid-walk (and an await for it ends).
                if (c.state == 2) {
                    c.x = CAT_HOME_X;
                    c.target_x = CAT_HOME_X;
                    c.state = 0;
                    c.facing_right = true;
                }
            } else {
                // Set again on each wet tick, so the rain overrides any target chosen earlier.
                c.target_x = CAT_HOME_X;
                c.state = 2;  // it runs home
            }
        }
    } else if (c.sheltering) {
        c.sheltering = false;
        c.state = 0;
        // After the rain it sleeps on for 300 ticks, 15 seconds, before its next choice.
        c.timer = 300;
    }
    if (c.sheltering) return;

    if (c.state == 2) {
        float d = c.target_x - c.x;
        // One step is 1.3, so a cat that close is placed on the target; stepping on would carry it
        // past and make it turn to and fro.
        if (std::fabs(d) > 1.3f) {
            c.facing_right = d > 0;
            c.x += 1.3f * sign_of(d);
            return;
        }
        c.x = c.target_x;
        // Beside the keeper the timer is left alone: whatever it held on arrival now measures the
        // stay.
        if (c.with_keeper) {
            c.state = 1;
        } else if (std::fabs(c.target_x - CAT_HOME_X) < 2.0f) {
            c.state = 0;
            c.facing_right = true;
            c.timer = 500 + world.rng.below(1500);
        } else {
            c.state = 1;
            c.timer = 120 + world.rng.below(300);
        }
        return;
    }

    // The old value is tested, so a timer of n acts on the nth tick from now, and 0 acts at once
    // just like 1. With 2, the timer drops to 1 and the cat waits one more tick.
    uint32_t old = c.timer;
    if (old > 0) c.timer = old - 1;
    if (old >= 2) return;
    if (c.with_keeper) {
        c.with_keeper = false;
        c.target_x = CAT_HOME_X;
        c.state = 2;
        return;
    }
    uint8_t state = c.state;
    if (state == 0) {
        if (world.time_of_day == TimeOfDay::Night) {
            c.timer = 600;  // it sleeps on
        } else {
            c.target_x = random_cat_spot(world);
            c.state = 2;
        }
        return;
    }
    // The draw is made only in state 1, so a raised paw is not followed by another. From rest the
    // odds come to 50% paw, 30% home and 20% another spot.
    if (state == 1 && world.rng.below(100) < 50) {
        c.state = 3;
        c.timer = 80 + world.rng.below(80);
        return;
    }
    // Resting with a paw raised (or resting and not raising it): off again,
    // most often home.
    if (world.rng.below(100) < 60) {
        c.target_x = CAT_HOME_X;
    } else {
        c.target_x = random_cat_spot(world);
    }
    c.state = 2;
}

void update_fish_toss(World& world) {
    FishToss& f = world.fish_toss;
    if (!f.active) return;
    f.t += 1;
    if (f.t < 16) return;
    f.active = false;
    // Whether the seal is there is asked when the fish lands, not when it is thrown. The clap
    // count of 50 brings the second bark 25 ticks later, through update_seal.
    if (seal_present(world.seal)) {
        world.seal.clap_ticks = 50;
        queue_sound(world, SoundKind::bark);
    } else {
        splash(world, f.target_x, f.target_y, 8);
    }
}

}  // namespace

// Starts visitors by chance. A row tests that its visitor is absent before drawing, so one already
// on its way is not restarted. At one roll per tick, odds of 1 in 2400 mean a wait of about two
// minutes on average.
void roll_chance_events(World& world) {
    Rng& rng = world.rng;
    Weather w = world.weather;
    TimeOfDay tod = world.time_of_day;
    bool fair = is_fair(w);
    bool bright = is_bright(tod);
    bool night = tod == TimeOfDay::Night;
    const Keeper& k = world.keeper;

    // Each row draws only when its other conditions hold; the order of the
    // rows is the order of the draws.
    if (fair && bright && world.gulls.empty() && rng.one_in(2400)) {
        spawn_event(world, EventKind::gulls);
    }
    if (w != Weather::Fog && !world.ship.active && rng.one_in(5000)) {
        world.ship = Ship{true, 660};
    }
    if (bright && world.chapter > 2 && world.albatross.visit == 2 && rng.one_in(5000)) {
        // The height is drawn only after the row has succeeded, so a failed roll uses up one
        // random number and a successful one uses two.
        float u = rng.unit();
        world.albatross.x = -40;
        world.albatross.y = 60.0f + 50.0f * u;
        world.albatross.state = 0;
        world.albatross.visit = 1;
    }
    if (fair && !world.fish_jump.active && rng.one_in(900)) {
        float u = rng.unit();
        world.fish_jump = FishJump{true, 130.0f + 500.0f * u, 0};
    }
    if (fair && bright && !world.dolphins.active && rng.one_in(9000)) {
        world.dolphins = Dolphins{true, 680};
    }
    if (w != Weather::Fog && !world.iceberg.active && rng.one_in(22000)) {
        world.iceberg = Iceberg{true, 690};
    }
    if (fair && !world.serpent.active && rng.one_in(60000)) {
        world.serpent = Serpent{true, 700};
    }
    if (fair && world.seal.visit == 2 && rng.one_in(5000)) {
        // The last value is the visit, and 1 makes update_seal treat it as a seal that only looks
        // up and goes.
        world.seal = Seal{0, 0, 0, 1};
    }
    if (night && fair && !world.shooting_star.active && rng.one_in(1500)) {
        start_shooting_star(world);
    }
    if (night && fair && world.aurora_age == 0 && rng.one_in(14000)) {
        world.aurora_age = 1100;
    }
    if (fair && tod == TimeOfDay::Day && !world.butterfly.active && rng.one_in(4000)) {
        world.butterfly = Butterfly{true, 0};
    }
    if (fair && bright && world.gull_bomb.state == 2 && keeper_on_ground(k) && rng.one_in(9000)) {
        GullBomb& b = world.gull_bomb;
        b.gull_x = -24;
        // The gull flies 100 units above the keeper's feet as they are now; the height does not
        // follow him later, apart from the sway added in update_gull_bomb.
        b.gull_y = walk_line(k.x) + k.dy + k.bob - 100.0f;
        // Both the flag and the state must be reset, or the flag from the previous flight would
        // keep this gull from dropping anything.
        b.dropped = false;
        b.state = 0;
        queue_sound(world, SoundKind::gull);
    }
    if (fair && bright && world.penguins.empty() && rng.one_in(26000)) {
        start_penguins(world);
    }
    if (fair && !world.periscope.active && rng.one_in(30000)) {
        world.periscope = Periscope{true, 0};
    }
    if (night && fair && !world.ufo.active && rng.one_in(40000)) {
        world.ufo = Ufo{true, 0};
        queue_sound(world, SoundKind::ufo);
    }
    if (w == Weather::Storm && !world.wave.active && rng.one_in(700)) {
        spawn_event(world, EventKind::wave);
    }
}

// Advances the actors by one tick. A visitor is moved first and then tested for its end, so it is
// switched off in the tick that passes the limit.
void update_actors(World& world) {
    update_boat(world);
    update_albatross(world);

    if (world.whales.active) {
        world.whales.t += 1;
        world.whales.x += 0.25f;
        // 641 ticks at 0.25 carry the whales about 160 units in 32 seconds.
        if (world.whales.t > 640) world.whales.active = false;
    }
    if (world.ship.active) {
        world.ship.x -= 0.3f;
        if (world.ship.x < -30.0f) world.ship.active = false;
    }
    update_ship_close(world);
    update_gulls(world);
    update_bottle(world);
    update_stone(world);

    // The dropping, the thief and the wave all aim at where he stands now.
    FootPoint f = keeper_feet(world.keeper);
    // These two share one foot position taken before either runs, so both judge the keeper by the
    // same place.
    update_gull_bomb(world, f);
    update_gull_thief(world, f);
    update_cap(world);
    update_crab(world);
    update_seal(world);
    update_penguins(world);
    update_cat(world);

    if (world.dolphins.active) {
        world.dolphins.x -= 1.7f;
        if (world.dolphins.x < -120.0f) world.dolphins.active = false;
    }
    if (world.iceberg.active) {
        // At this speed an iceberg that starts at 690 needs over 6000 ticks, about five minutes,
        // to pass -50.
        world.iceberg.x -= 0.12f;
        if (world.iceberg.x < -50.0f) world.iceberg.active = false;
    }
    if (world.serpent.active) {
        world.serpent.x -= 0.4f;
        if (world.serpent.x < -90.0f) world.serpent.active = false;
    }
    if (world.periscope.active) {
        world.periscope.t += 1;
        if (world.periscope.t > 220) world.periscope.active = false;
    }
    if (world.ufo.active) {
        world.ufo.t += 1;
        // The second call of the sound; a chance visit already queued the first when it began.
        if (world.ufo.t == 90) queue_sound(world, SoundKind::ufo);
        if (world.ufo.t >= 251) world.ufo.active = false;
    }
    if (world.shooting_star.active) {
        ShootingStar& s = world.shooting_star;
        s.x += -10.0f;
        s.y += 4.2f;
        s.age += 1;
        // The star lasts 17 ticks and moves 170 units left and about 71 down.
        if (s.age > 16) s.active = false;
    }
    if (world.wave.active) {
        Wave& wave = world.wave;
        wave.t += 1;
        // Only a keeper on the rocks at the right end is soaked.
        if (wave.t == 6 && keeper_on_ground(world.keeper) && f.x > 520.0f) {
            world.keeper.wet_ticks = 700;
        }
        if (wave.t > 40) wave.active = false;
    }
    if (world.fish_jump.active) {
        FishJump& j = world.fish_jump;
        uint32_t old = j.t;
        j.t += 1;
        j.x += 0.6f;
        // One ripple where the fish leaves the water and one where it falls back in. The old count
        // is used for the first because t is already 1 by then.
        if (old == 0 || j.t == 24) add_ripple(world, j.x, 440);
        if (j.t > 24) j.active = false;
    }
    // Runs after update_seal, so a clap started by a caught fish begins counting down on the next
    // tick.
    update_fish_toss(world);
    if (world.butterfly.active) {
        world.butterfly.t += 1;
        if (world.butterfly.t >= 701) world.butterfly.active = false;
    }
}
