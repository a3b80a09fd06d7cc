// The one-tick step of the world. The order of the phases is also the
// order of the tick's random draws, which keeps a run reproducible from
// its seed: do not reorder.
#include "world/phases.h"

void advance_world(World& world, uint32_t hour, uint32_t minute) {
    advance_clock(world, hour, minute);
    change_weather(world);
    if (!scene_running(world)) choose_scene(world);
    run_steps(world);
    animate_keeper(world);
    birth_note(world);
    count_down_thought(world);
    move_weather(world);
    update_effects(world);
    update_sky_and_sea(world);
    roll_chance_events(world);
    update_actors(world);
}
