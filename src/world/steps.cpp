// The step loop of a tick and the run-time behaviour of each step kind.
#include <cmath>
#include <cstdint>
#include <utility>

#include "world/behaviour.h"
#include "world/phases.h"
#include "world/tick_time.h"

namespace {

constexpr float PI = 3.14159265f;

// A tick never runs more steps than this, so a scene of instant steps
// cannot stall the world; the rest carry on in the next tick.
constexpr uint32_t STEP_BUDGET = 64;
// An await gives up after this many ticks even if its event is still busy.
constexpr uint32_t AWAIT_LIMIT = 4801;
constexpr uint32_t DIVE_TICKS = 24;
constexpr float GALLERY_X = 436;

// Picture units a tick, usual and in a storm.
struct Speed {
    float usual, storm;
};
constexpr Speed WALK_SPEED = {1.6f, 1.04f};
constexpr Speed RUN_SPEED = {3.2f, 2.08f};
constexpr Speed CHASE_SPEED = {2.6f, 1.69f};

float speed_of(const World& world, Speed s) {
    return world.weather == Weather::Storm ? s.storm : s.usual;
}

// Moves the keeper toward x `target`; true once he has arrived. The
// arriving tick neither turns him nor counts as walking.
bool move_keeper(Keeper& k, float target, float v, uint32_t tick) {
    float d = target - k.x;
    if (v >= std::fabs(d)) {
        k.x = target;
        return true;
    }
    k.facing_right = d > 0;
    k.x += d > 0 ? v : -v;
    k.walking = true;
    // The stride takes only the sine and cosine of the phase. After the
    // first 2^20 ticks the phase is kept within one turn, so that a float
    // still holds every stride however long the keeper has walked.
    if (tick < PLAIN_TICKS) {
        k.walk_phase += 0.4f * v;
    } else {
        k.walk_phase = float(std::fmod(double(k.walk_phase) + double(0.4f * v), TURN));
    }
    return false;
}

// "t + 1 >= T" without wrapping at the top of the range.
bool last_tick(uint32_t t, uint32_t total) { return uint64_t{t} + 1 >= total; }

bool walk_to(World& world, const Step& s, Speed speed) {
    Keeper& k = world.keeper;
    const Spot* spot = find_spot(s.spot);
    if (spot == nullptr) return true;
    if (!k.visible || k.on_gallery != spot->on_gallery) {
        k.visible = true;
        k.place = KeeperPlace::Outside;
        k.on_gallery = spot->on_gallery;
        if (spot->on_gallery) k.x = GALLERY_X;
    }
    return move_keeper(k, spot->x, speed_of(world, speed), world.tick);
}

bool jump(World& world, uint32_t hops, uint32_t t) {
    Keeper& k = world.keeper;
    if (uint64_t{t} >= uint64_t{9} * hops) {
        k.bob = 0;
        return true;
    }
    if (t % 9 == 0) queue_sound(world, SoundKind::boing);
    k.bob = -8.0f * std::sin(static_cast<float>(t % 9) / 9.0f * PI);
    return false;
}

void set_flag(World& world, Flag flag, bool on) {
    Keeper& k = world.keeper;
    switch (flag) {
    case Flag::splat:   k.splat_ticks = on ? 3000 : 0; break;
    case Flag::wet:     k.wet_ticks = on ? 500 : 0; break;
    case Flag::shiver:  k.shiver = on; break;
    case Flag::music:   world.music = on; break;
    case Flag::washing: world.washing_out = on; break;
    }
}

// The keeper jumps off and vanishes into the sea. The fall starts from
// where his feet really are, so a dive from the gallery drops from the
// tower top, and he ends off the gallery (hidden outside, in the sea).
bool dive(World& world, uint32_t t) {
    Keeper& k = world.keeper;
    float dir = k.facing_right ? 34.0f : -34.0f;
    float g = k.on_gallery ? 128.0f : walk_line(k.x);
    float p = static_cast<float>(t) / static_cast<float>(DIVE_TICKS);
    k.dx = dir * p;
    k.dy = (438.0f - g) * p * p + 16.0f * std::sin(-PI * p);
    k.arm = ArmPosition::cheer;
    k.tilt = -2.4f * p;
    if (t < DIVE_TICKS) return false;
    k.visible = false;
    k.place = KeeperPlace::Outside;
    k.on_gallery = false;
    k.dx = 0;
    k.dy = 0;
    k.tilt = 0;
    k.arm = ArmPosition::down;
    k.held_prop.reset();
    k.wet_ticks = 700;
    splash(world, k.x + dir, 430, 26);
    return true;
}

bool chase_hat(World& world) {
    Keeper& k = world.keeper;
    Hat& hat = world.hat;
    if (hat.state == 0) return false;  // still flying: wait for it to land
    if (hat.state == 2) return true;   // on his head already
    float d = hat.x - k.x;
    if (std::fabs(d) < 16.0f && hat.hops > 0) {
        // It hops off again, away from him unless that would take it
        // beyond 180..580.
        hat.hops -= 1;
        float s = d < 0 ? -1.0f : 1.0f;
        float land = hat.x + 90.0f * s;
        float dir = (land < 180.0f || land > 580.0f) ? -s : s;
        hat.vx = 3.0f * dir;
        hat.vy = -2.6f;
        hat.state = 0;
        return false;
    }
    if (!k.visible || k.on_gallery) {
        k.place = KeeperPlace::Outside;
        k.on_gallery = false;
        k.visible = true;
    }
    float target = hat.x > k.x ? hat.x - 7.0f : hat.x + 7.0f;
    return move_keeper(k, target, speed_of(world, CHASE_SPEED), world.tick);
}

bool swing(World& world, const Step& s, uint32_t t) {
    Keeper& k = world.keeper;
    uint32_t half = t / (s.period > 0 ? s.period : 1);
    bool odd = half % 2 == 1;
    ArmPosition target = odd ? s.arm_b : s.arm;
    if (odd && target != k.arm && s.sound) queue_sound(world, *s.sound);
    bool done = last_tick(t, s.duration);
    k.arm = done ? s.arm : target;
    return done;
}

// Runs the current step for its tick t; true when it is done.
bool run_step(World& world, const Step& s, uint32_t t) {
    Keeper& k = world.keeper;
    switch (s.kind) {
    case StepKind::walk:
        return walk_to(world, s, WALK_SPEED);
    case StepKind::run:
        return walk_to(world, s, RUN_SPEED);
    case StepKind::jump:
        return jump(world, s.hops, t);
    case StepKind::set:
        set_flag(world, s.flag, s.on);
        return true;
    case StepKind::dive:
        return dive(world, t);
    case StepKind::chase:
        return chase_hat(world);
    case StepKind::dance: {
        if (last_tick(t, s.ticks)) {
            k.bob = 0;
            return true;
        }
        k.dancing = true;
        k.bob = -3.5f * std::sin(static_cast<float>(t % 8) * 0.125f * PI);
        if (t % 32 == 0) k.facing_right = !k.facing_right;
        return false;
    }
    case StepKind::look_around:
        if (t % 14 == 0) k.facing_right = !k.facing_right;
        return last_tick(t, s.ticks);
    case StepKind::face:
        k.facing_right = s.right;
        return true;
    case StepKind::pose:
        k.arm = s.arm;
        if (s.leg) k.leg = *s.leg;
        return true;
    case StepKind::hold:
        k.held_prop = s.prop;
        return true;
    case StepKind::wait:
        return last_tick(t, s.ticks);
    case StepKind::swing:
        return swing(world, s, t);
    case StepKind::think: {
        if (t == 0) {
            k.thought = s.picture;
            k.thought_ticks = s.ticks;
        }
        bool done = last_tick(t, s.ticks);
        if (done) k.thought.reset();
        return done;
    }
    case StepKind::spawn:
        spawn_event(world, s.event);
        return true;
    case StepKind::await:
        return !event_busy(world, s.event) || t >= AWAIT_LIMIT;
    case StepKind::enter:
        k.visible = false;
        k.place = keeper_place(s.place);
        k.held_prop.reset();
        k.leg = LegPosition::stand;
        k.arm = ArmPosition::down;
        return true;
    case StepKind::exit:
        k.place = KeeperPlace::Outside;
        k.on_gallery = false;
        k.visible = true;
        k.x = s.place == Place::cottage ? 225.0f : 456.0f;
        return true;
    case StepKind::gallery:
        k.visible = true;
        k.facing_right = true;
        k.place = KeeperPlace::Outside;
        k.on_gallery = true;
        k.x = GALLERY_X;
        return true;
    case StepKind::leave:
        k.place = KeeperPlace::tower;
        k.on_gallery = false;
        k.visible = false;
        k.held_prop.reset();
        return true;
    case StepKind::appear:
        if (const Spot* spot = find_spot(s.spot)) {
            k.visible = true;
            k.place = KeeperPlace::Outside;
            k.on_gallery = spot->on_gallery;
            k.x = spot->x;
        }
        return true;
    case StepKind::hide:
        k.visible = false;
        k.place = KeeperPlace::Outside;
        return true;
    case StepKind::sound:
        if (s.sound) queue_sound(world, *s.sound);
        return true;
    case StepKind::set_weather:
        if (!world.weather_fixed) set_weather(world, s.weather);
        return true;
    case StepKind::maybe:
        // A maybe inside a maybe never rolls and never runs its command.
        return true;
    }
    return true;
}

// The step to keep in the slot. Only a maybe owns a chain, and a maybe
// that comes up here (inside another) is done at once without reading it,
// so its chain is left where it is however deep it goes.
Step running_copy(const Step& s) {
    if (s.kind != StepKind::maybe) return clone_step(s);
    Step copy;
    copy.kind = StepKind::maybe;
    copy.percent = s.percent;
    return copy;
}

void end_scene(World& world) {
    Keeper& k = world.keeper;
    world.step_slot = NoScene{};
    k.thought.reset();
    world.scenes_played += 1;
    world.pause = 20 + world.rng.below(60);
    k.shiver = false;
    k.bob = 0;
    world.music = false;
    if (k.hat_off) {
        world.hat.state = 2;
        k.hat_off = false;
    }
    if (world.cat.with_keeper) {
        world.cat.with_keeper = false;
        world.cat.target_x = 200;
        world.cat.state = 2;
    }
    if (world.story_running) {
        world.story_running = false;
        world.story_shown = true;
    }
}

}  // namespace

void run_steps(World& world) {
    world.keeper.walking = false;
    world.keeper.dancing = false;
    uint32_t budget = STEP_BUDGET;
    for (;;) {
        if (std::holds_alternative<NoScene>(world.step_slot)) return;
        if (std::holds_alternative<FetchNext>(world.step_slot)) {
            const std::vector<Step>& steps = world.scenes[world.scene_index].steps;
            if (world.step_index >= steps.size()) {
                end_scene(world);
                return;
            }
            const Step* chosen = &steps[world.step_index];
            world.step_ticks = 0;
            if (chosen->kind == StepKind::maybe) {
                if (world.rng.below(100) < chosen->percent && chosen->inner) {
                    chosen = chosen->inner.get();
                } else {
                    world.step_index += 1;
                    if (--budget == 0) return;
                    continue;
                }
            }
            world.step_slot = running_copy(*chosen);
        }
        // Nothing a step does replaces the slot, so the reference stays valid.
        const Step& current = std::get<Step>(world.step_slot);
        if (!run_step(world, current, world.step_ticks)) {
            world.step_ticks += 1;
            return;
        }
        world.step_slot = FetchNext{};
        world.step_index += 1;
        if (--budget == 0) return;
    }
}
