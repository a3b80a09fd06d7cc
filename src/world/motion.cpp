// The keeper's body: pose smoothing, the splat and wet countdowns, the
// blink, and the countdown of a thought.
#include "world/phases.h"

void animate_keeper(World& world) { (void)world; }

void count_down_thought(World& world) { (void)world; }
