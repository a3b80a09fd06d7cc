/*
 * Decides step timing, screen-saver exit, window sizes and partial presents from the arguments
 * alone, without reading a clock or calling the shell. State between calls stays with the caller:
 * the returned next_step is the timer for the next batch, and first_cursor must outlive single
 * events.
 */
#include "app/window_rules.h"

#include <algorithm>
#include <cmath>

StepBatch plan_due_steps(Instant next_step, Instant now) {
    StepBatch batch;
    if (now < next_step) {
        batch.next_step = next_step;
        return batch;
    }
    if (now - next_step > MAX_BACKLOG) {
        // Drops the missed steps; the loop below then runs one, and the next is due 50 ms after
        // now.
        next_step = now;
    }
    // The lag is at most MAX_BACKLOG here, so this runs at most 21 times.
    do {
        // With next_step at 0 ms and now at 120 ms, steps 0, 50 and 100 run and next_step becomes
        // 150.
        ++batch.steps;
        next_step += STEP_INTERVAL;
    } while (next_step <= now);
    batch.next_step = next_step;
    return batch;
}

bool saver_input_ends_run(Instant started, std::optional<CursorPosition>& first_cursor, Instant now,
                          const WindowEvent& event) {
    bool grace_over = now - started > SAVER_GRACE;
    switch (event.kind) {
        case WindowEventKind::Keyboard:
        case WindowEventKind::MouseButton:
            return grace_over && event.pressed;
        case WindowEventKind::MouseWheel:
            return grace_over;
        case WindowEventKind::CursorMoved: {
            if (!first_cursor) {
                // Later moves are measured from here, not from the previous event, so slow drift
                // adds up.
                first_cursor = {event.x, event.y};
            }
            auto [x0, y0] = *first_cursor;
            return grace_over &&
                   (std::fabs(event.x - x0) > SAVER_MOVE_LIMIT || std::fabs(event.y - y0) > SAVER_MOVE_LIMIT);
        }
        default:
            return false;
    }
}

bool paintable_size(uint32_t width, uint32_t height) {
    if (width == 0 || height == 0 || width >= (1u << 31) || height >= (1u << 31)) return false;
    // Sides below 2^31 keep this product under 2^64.
    return uint64_t(width) * height * 4 <= MAX_SURFACE_BYTES;
}

std::pair<uint32_t, uint32_t> windowed_size(uint32_t monitor_width, uint32_t monitor_height) {
    // 2560 x 1440 gives min(3, 2) = 2, so 1280 x 960.
    uint32_t k = std::max<uint32_t>(1, std::min(monitor_width / 800, monitor_height / 600));
    return {640 * k, 480 * k};
}

bool present_changes_only(const ShownFrame& shown, uint64_t frame, size_t canvas_width, size_t canvas_height,
                          uint32_t width, uint32_t height, bool surface_kept) {
    return surface_kept && shown.valid && shown.frame + 1 == frame && shown.canvas_width == canvas_width &&
           shown.canvas_height == canvas_height && shown.width == width && shown.height == height;
}
