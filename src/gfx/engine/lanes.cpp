#include "gfx/engine/lanes.h"

namespace lanes {

int detect_lane_width() {
#if defined(__x86_64__) || defined(__i386__)
    // The processor check must be set up before the first question, also
    // when this runs while static values are made.
    __builtin_cpu_init();
    if (__builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw")) return 16;
    if (__builtin_cpu_supports("avx2")) return 8;
    return 4;
#elif defined(__SSE2__)
    return 4;
#else
    return 1;
#endif
}

}  // namespace lanes
