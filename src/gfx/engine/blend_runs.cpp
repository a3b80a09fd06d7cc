#include "gfx/engine/blend_runs.h"

namespace blend_runs {

void blend_masked_run(Canvas& canvas, size_t i, size_t count, Colour colour, float a) {
    // The mask factor is at most 1, so it can only lower the coverage.
    if (!(a >= 0.004f)) return;
    Colour* px = canvas.pixels.data() + i;
    const uint8_t* mask = canvas.mask.data() + i;
    size_t k = 0;
    while (k < count) {
        size_t n = std::min(MASK_BLOCK, count - k);
        const MaskBlock b = mask_block(mask + k, n);
        if (b == MaskBlock::covered) {
            k += n;
        } else if (b == MaskBlock::mixed) {
            blend_coverage(px + k, mask + k, a, n, colour);
            k += n;
        } else {
            // Open blocks one after the other make one unmasked run.
            size_t end = k + n;
            while (end < count) {
                n = std::min(MASK_BLOCK, count - end);
                if (mask_block(mask + end, n) != MaskBlock::open) break;
                end += n;
            }
            blend_solid(px + k, end - k, colour, a);
            k = end;
        }
    }
}

void blend_masked_colours(Canvas& canvas, size_t i, const Colour* colours, size_t count, float a) {
    if (!(a >= 0.004f)) return;
    Colour* px = canvas.pixels.data() + i;
    const uint8_t* mask = canvas.mask.data() + i;
    const bool stored = a > 0.996f;
    const uint32_t w = stored ? 256u : uint32_t(256.0f * a);
    for (size_t k = 0; k < count; k += MASK_BLOCK) {
        const size_t n = std::min(MASK_BLOCK, count - k);
        const MaskBlock b = mask_block(mask + k, n);
        if (b == MaskBlock::covered) continue;
        if (b == MaskBlock::mixed) {
            for (size_t j = k; j < k + n; ++j) blend_one(px[j], colours[j], a * mask_factor(mask[j]));
        } else if (stored) {
            std::copy(colours + k, colours + k + n, px + k);
        } else {
            mix_run(px + k, colours + k, n, w);
        }
    }
}

}  // namespace blend_runs
