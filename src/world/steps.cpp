// The step loop of a tick and the run-time behaviour of each step kind.
#include "world/phases.h"

void run_steps(World& world) { (void)world; }
