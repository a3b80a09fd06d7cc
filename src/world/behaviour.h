#pragma once
// Helpers shared by the events, the step loop and the actor updates.
// Internal to src/world.
#include "world/world.h"

// The keeper stands on the island where visitors can reach him.
inline bool keeper_on_ground(const Keeper& k) { return k.visible && !k.on_gallery; }

// The seal is up at the jetty's end (not coming up, diving off or away).
inline bool seal_present(const Seal& s) { return s.visit != 2 && s.state == 1; }

// A flock of 4 to 6 penguins at the start of their walk (one draw).
void start_penguins(World& world);
// A shooting star somewhere over the sea (two unit draws).
void start_shooting_star(World& world);
