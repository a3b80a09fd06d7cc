#pragma once
// The phases of advance_world, in the order it calls them, and the helpers
// the world's own files share. Internal to src/world.
#include <cstdint>

#include "world/world.h"

// 1. Clock: tick, minute, time of day.                        (weather.cpp)
void advance_clock(World& world, uint32_t hour, uint32_t minute);
// 2. Weather change when its duration has run out.           (weather.cpp)
void change_weather(World& world);
// 3. Scene choice while no scene runs.                        (scheduler.cpp)
void choose_scene(World& world);
// 4. Step execution (at most 64 steps) and scene end.        (steps.cpp)
void run_steps(World& world);
// 5. Keeper animation: pose smoothing, splat/wet, blink.     (motion.cpp)
void animate_keeper(World& world);
// 6. Birth of a music note.                                   (effects.cpp)
void birth_note(World& world);
// 7. Countdown of the thought.                                (motion.cpp)
void count_down_thought(World& world);
// 8. Weather motion: beam and clouds.                         (weather.cpp)
void move_weather(World& world);
// 9. Effects: smoke, ripples, particles, splats, notes.       (effects.cpp)
void update_effects(World& world);
// 10. Sky timers, storm flash and thunder, foghorn, wash.     (weather.cpp)
void update_sky_and_sea(World& world);
// 11. Chance events.                                          (actors.cpp)
void roll_chance_events(World& world);
// 12. Actor updates.                                          (actors.cpp)
void update_actors(World& world);

// Starts an event (spawn step and chance events).            (events.cpp)
void spawn_event(World& world, EventKind event);
// True while the event is under way (await step).            (events.cpp)
bool event_busy(const World& world, EventKind event);

// Ring, n spray particles and the splash sound at (x, y).    (effects.cpp)
void splash(World& world, float x, float y, uint32_t n);
// A ring on the water at (x, y).                              (effects.cpp)
void add_ripple(World& world, float x, float y);

inline void queue_sound(World& world, SoundKind sound) { world.sound_queue.push_back(sound); }
