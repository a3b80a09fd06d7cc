#pragma once
// For the rasteriser's tests: a check run once for each way the
// rasteriser has of working out the rows of narrow shapes.
#include "gfx/engine/raster.h"

// Runs the check with the rows of narrow shapes worked out in the scratch
// rows and with each register width the processor has; leaves the
// rasteriser's choice as it found it.
template <class Check>
void with_each_row_kind(Check&& check) {
#ifdef TIDEWICK_ROW_LANES
    const int chosen = raster_detail::row_lanes;
    for (int lanes : {0, 8, 16}) {
        if (lanes > raster_detail::most_row_lanes()) continue;
        raster_detail::row_lanes = lanes;
        check(lanes == 0 ? "scratch rows" : lanes == 8 ? "eight lanes" : "sixteen lanes");
    }
    raster_detail::row_lanes = chosen;
#else
    check("scratch rows");
#endif
}
