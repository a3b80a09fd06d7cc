// Visitors that turn up by chance, and the per-tick update of every actor.
#include "world/phases.h"

void roll_chance_events(World& world) { (void)world; }

void update_actors(World& world) { (void)world; }
