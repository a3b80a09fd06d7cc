// Starting the events that scenes spawn, and the busy test of await.
#include "world/phases.h"

void spawn_event(World& world, EventKind event) {
    (void)world;
    (void)event;
}

bool event_busy(const World& world, EventKind event) {
    (void)world;
    (void)event;
    return false;
}
