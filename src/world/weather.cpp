// The clock, the weather and what follows from it every tick: wind, clouds,
// the beam, storm flashes and thunder, the foghorn and the wash of the sea.
#include <cmath>

#include "world/phases.h"

namespace {

// One possible next weather and its share of the 0 to 99 roll that change_weather draws.
struct WeatherChance {
    Weather next;
    uint32_t weight;
};

// The count says how many of the four entries are in use. It must be at least 1, because
// change_weather reads entry count - 1 before it looks at the roll.
struct WeatherRow {
    WeatherChance entries[4];
    int count;
};

// For each weather, in Weather order, the next weathers with their weights.
// Every row adds up to 100.
constexpr WeatherRow WEATHER_CHANGES[5] = {
    /* Calm   */ {{{Weather::Calm, 30}, {Weather::Breezy, 50}, {Weather::Fog, 20}}, 3},
    /* Breezy */ {{{Weather::Calm, 25}, {Weather::Breezy, 40}, {Weather::Rain, 25}, {Weather::Fog, 10}}, 4},
    /* Rain   */ {{{Weather::Breezy, 40}, {Weather::Rain, 30}, {Weather::Storm, 30}}, 3},
    /* Fog    */ {{{Weather::Calm, 40}, {Weather::Breezy, 40}, {Weather::Fog, 20}}, 3},
    /* Storm  */ {{{Weather::Rain, 60}, {Weather::Breezy, 40}}, 2},
};

constexpr uint32_t CLOUD_COUNTS[5] = {3, 5, 7, 7, 9};

// Stops at 0, where plain unsigned subtraction would wrap to 4294967295 and stall a timer for
// years.
uint32_t saturating_decrement(uint32_t v) { return v == 0 ? 0 : v - 1; }

}  // namespace

void advance_clock(World& world, uint32_t hour, uint32_t minute) {
    world.tick += 1;
    uint32_t m = hour * 60 + minute;
    world.minute = static_cast<float>(m);
    world.time_of_day = world.time_override ? *world.time_override : time_of_day_at(m);
}

// Acts when the timer was 1 or 0. In Breezy a roll of 70 passes Calm (70 - 25 = 45) and Breezy (45
// - 40 = 5), and 5 is under 25, so Rain follows.
void change_weather(World& world) {
    if (world.weather_fixed) return;
    uint32_t old = world.weather_ticks;
    world.weather_ticks = saturating_decrement(old);
    if (old > 1) return;
    const WeatherRow& row = WEATHER_CHANGES[static_cast<size_t>(world.weather)];
    uint32_t roll = world.rng.below(100);
    Weather chosen = row.entries[row.count - 1].next;
    for (int i = 0; i < row.count; ++i) {
        if (roll < row.entries[i].weight) {
            chosen = row.entries[i].next;
            break;
        }
        roll -= row.entries[i].weight;
    }
    set_weather(world, chosen);
}

void set_weather(World& world, Weather weather) {
    // This has to read world.weather before it is overwritten below: the rainbow depends on the
    // weather that is ending.
    if (world.weather == Weather::Rain && (weather == Weather::Calm || weather == Weather::Breezy) &&
        world.time_of_day == TimeOfDay::Day && world.tick != 0) {
        world.rainbow_timer = 1200;
    }
    if (weather == Weather::Rain || weather == Weather::Storm) world.washing_out = false;
    world.weather = weather;
    // 7000 to 12999 ticks. Keep this the first draw here: first_weather relies on the generator's
    // first output going to the first duration.
    world.weather_ticks = 7000 + world.rng.below(6000);
    world.wind = world.rng.below(100) < 50 ? 1.0f : -1.0f;
    world.clouds.clear();
    for (uint32_t i = 0; i < CLOUD_COUNTS[static_cast<size_t>(weather)]; ++i) {
        Cloud c;
        // Separate statements fix the order of the draws; as arguments of one call their order
        // would be unspecified.
        float u1 = world.rng.unit();
        float u2 = world.rng.unit();
        float u3 = world.rng.unit();
        c.x = -60.0f + 760.0f * u1;
        c.y = 30.0f + 130.0f * u2;
        c.size = 14.0f + 22.0f * u3;
        world.clouds.push_back(c);
    }
}

void move_weather(World& world) {
    float s = wind_strength(world);
    // A 120th of a turn each tick, so the beam goes round in 120 ticks.
    world.beam_angle = std::fmod(world.beam_angle + 0.05235988f, 6.2831855f);
    for (Cloud& c : world.clouds) {
        c.x += 0.6f * s;
        if (c.x > 720.0f) {
            c.x = -80.0f;
        } else if (c.x < -80.0f) {
            c.x = 720.0f;
        }
    }
}

void update_sky_and_sea(World& world) {
    world.aurora_age = saturating_decrement(world.aurora_age);
    world.rainbow_timer = saturating_decrement(world.rainbow_timer);
    world.flash_ticks = saturating_decrement(world.flash_ticks);

    if (world.weather == Weather::Storm && world.rng.one_in(260)) {
        world.flash_ticks = 4;
        // The countdown below already runs in this tick, so a value of 10 sounds 9 ticks after the
        // flash. A new flash before then restarts the wait.
        world.thunder_ticks = 10 + world.rng.below(30);
    }
    if (world.thunder_ticks != 0) {
        world.thunder_ticks -= 1;
        if (world.thunder_ticks == 0) queue_sound(world, SoundKind::thunder);
    }

    uint32_t old = world.foghorn_timer;
    world.foghorn_timer = saturating_decrement(old);
    // The timer also runs down in other weathers and rests at 0, so fog arriving later can sound
    // the horn at once.
    if (world.weather == Weather::Fog && old < 2) {
        queue_sound(world, SoundKind::foghorn);
        world.foghorn_timer = 500;
    }

    old = world.wash_timer;
    world.wash_timer = saturating_decrement(old);
    if (old <= 1) {
        queue_sound(world, SoundKind::wash);
        world.wash_timer = 140 + world.rng.below(160);
    }
}
