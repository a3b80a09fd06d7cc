#pragma once
// The two runs without a window or sound: numbered PNG snapshots of a run
// of ticks, and the timing of the painter for a given screen size.
#include <cstdint>
#include <string>

#include "app/options.h"

struct World;

// The clock of a headless run: the --time option, else the local time of
// day now.
ClockTime headless_clock(const Options& options);

// The snapshot file name of a step: "step000025.png".
std::string snapshot_file_name(uint64_t step);

// "--snapshot DIR N K": returns the exit status (0, or 1 after a file
// error).
int run_snapshot(World& world, const Options& options);

// "--bench W H N" for a size the command line accepted (sides up to
// MAX_BENCH_SIDE): returns the exit status (0; 1 when the canvas cannot be
// allocated).
int run_bench(World& world, const Options& options);
