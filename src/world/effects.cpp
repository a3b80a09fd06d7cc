// Short-lived effects (smoke, notes, ripples, spray, droppings), the shared
// splash, and the world's one-line status text.
#include <cmath>
#include <string>

#include "world/phases.h"

namespace {

constexpr uint32_t SMOKE_LIFE = 110;
constexpr uint32_t NOTE_LIFE = 60;
constexpr uint32_t RIPPLE_LIFE = 36;
constexpr uint32_t PARTICLE_LIFE = 33;  // removed once older than this
constexpr uint32_t SPLAT_LIFE = 1600;
constexpr float SEA_FLOOR_Y = 470;

void age_puffs(std::vector<Puff>& list, uint32_t life) {
    for (Puff& p : list) p.age += 1;
    std::erase_if(list, [life](const Puff& p) { return p.age >= life; });
}

}  // namespace

void add_ripple(World& world, float x, float y) { world.ripples.push_back(Puff{x, y, 0}); }

void splash(World& world, float x, float y, uint32_t n) {
    add_ripple(world, x, y);
    // The spray depends only on the tick and the particle's number, so two
    // splashes in one tick look alike and a replay looks the same.
    uint32_t a = world.tick * 0x85EBCA77u;
    for (uint32_t i = 0; i < n; ++i) {
        uint32_t k = i * 0x9E3779B1u;
        float angle = 0.5f + 2.1f * hash_unit(k ^ a ^ 0x12345678u);
        float speed = 1.5f + 3.0f * hash_unit(k ^ (a + 0xA9728941u) ^ 0x12345678u);
        Particle p;
        p.x = x;
        p.y = y;
        p.vx = std::cos(angle) * speed;
        p.vy = -std::sin(angle) * speed;
        world.particles.push_back(p);
    }
    queue_sound(world, SoundKind::splash);
}

void birth_note(World& world) {
    const Keeper& k = world.keeper;
    if (world.tick % 13 != 0 || !world.music || !k.visible) return;
    FootPoint f = keeper_feet(k);
    float x = k.facing_right ? f.x + 8.0f : f.x - 8.0f;
    world.notes.push_back(Puff{x, f.y - 34.0f, 0});
}

void update_effects(World& world) {
    float s = wind_strength(world);

    // The fire burns when he is indoors, in bad weather and outside the daytime.
    bool fire = world.keeper.place == KeeperPlace::cottage || world.weather == Weather::Rain ||
                world.weather == Weather::Fog || world.weather == Weather::Storm ||
                world.time_of_day != TimeOfDay::Day;
    if (world.tick % 16 == 0 && fire) world.smoke.push_back(Puff{253.5f, 218.0f, 0});

    for (Puff& p : world.smoke) {
        p.x += 1.5f * s + 0.08f;
        p.y -= 0.4f;
    }
    age_puffs(world.smoke, SMOKE_LIFE);

    age_puffs(world.ripples, RIPPLE_LIFE);

    for (Particle& p : world.particles) {
        p.x += p.vx;
        p.y += p.vy;
        p.vy += 0.35f;
        p.age += 1;
    }
    // !(y < floor) also removes a particle whose y is not a number.
    std::erase_if(world.particles,
                  [](const Particle& p) { return p.age > PARTICLE_LIFE || !(p.y < SEA_FLOOR_Y); });

    age_puffs(world.splats, SPLAT_LIFE);

    for (Puff& p : world.notes) {
        p.x += 0.5f * std::sin(0.25f * static_cast<float>(p.age)) + s;
        p.y -= 0.7f;
    }
    age_puffs(world.notes, NOTE_LIFE);
}

std::string_view time_of_day_name(TimeOfDay t) { return display_name(t); }

std::string_view weather_name(Weather w) { return display_name(w); }

std::string optional_weather_name(std::optional<Weather> w) {
    if (!w) return "None";
    return "Some(" + std::string(weather_name(*w)) + ")";
}

std::string status_line(const World& world) {
    std::string scene = "-";
    if (scene_running(world) && world.scene_index < world.scenes.size()) {
        scene = world.scenes[world.scene_index].name;
    }
    return std::string(time_of_day_name(world.time_of_day)) + " " +
           std::string(weather_name(world.weather)) + " chapter " +
           std::to_string(world.chapter) + " scene " + scene;
}
