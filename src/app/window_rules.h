#pragma once
// The decisions of a window run that depend only on instants, sizes and
// cursor positions, kept apart from the shell so they can be checked with
// chosen clock readings and no display.
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>

#include "app/shell.h"

inline constexpr std::chrono::milliseconds STEP_INTERVAL{50};
inline constexpr std::chrono::seconds MAX_BACKLOG{1};
inline constexpr std::chrono::seconds SAVER_GRACE{1};
inline constexpr double SAVER_MOVE_LIMIT = 4.0;

// One batch of fixed steps: how many to run and when the next is due.
struct StepBatch {
    uint64_t steps = 0;   // 0: woke early, nothing runs and no redraw
    Instant next_step;    // the new step timer, also the wake-up deadline
};

// now earlier than next_step: nothing. A lag strictly over MAX_BACKLOG
// restarts the timer from now instead of catching up; otherwise every step
// due up to and including now runs.
StepBatch plan_due_steps(Instant next_step, Instant now);

using CursorPosition = std::pair<double, double>;

// Whether this window event ends a screen-saver run whose grace period
// began at `started`. Records the first cursor position (also during the
// grace period) in `first_cursor` as a side effect.
bool saver_input_ends_run(Instant started, std::optional<CursorPosition>& first_cursor, Instant now,
                          const WindowEvent& event);

// Whether a window of this inner size is painted: not minimised (0 x 0),
// no side of 2^31 or more, and its 4-byte pixels within MAX_SURFACE_BYTES.
bool paintable_size(uint32_t width, uint32_t height);

// The frame that the main window's surface was last given whole or in part.
struct ShownFrame {
    bool valid = false;
    uint64_t frame = 0;  // the canvas's frame number
    size_t canvas_width = 0;
    size_t canvas_height = 0;
    uint32_t width = 0;  // the surface's
    uint32_t height = 0;
};

// Whether the present of this frame may copy and show only the tiles it
// and the frame before painted: the surface still holds what it was given
// last, and that was the frame just before on the same canvas, at the same
// sizes. Otherwise the whole picture, bars included.
bool present_changes_only(const ShownFrame& shown, uint64_t frame, size_t canvas_width, size_t canvas_height,
                          uint32_t width, uint32_t height, bool surface_kept);

// The windowed main window: 640 k x 480 k with k from the primary monitor.
std::pair<uint32_t, uint32_t> windowed_size(uint32_t monitor_width, uint32_t monitor_height);

// What a look-up of a candidate screenshot name found. The look-up may be
// the attempt to take the name itself: `exists` when something had it.
struct NameLookup {
    bool exists = false;
    std::string error;  // the look-up failed, for another reason than "no such file"
};

struct ScreenshotName {
    std::string name;
    std::string error;  // not empty: the look-up of `name` failed with this
};

// "screenshot-{stamp}.png", or "screenshot-{stamp}-N.png" (N = 2, 3, ...,
// at most 999999) for the first N whose name does not exist, so that two
// shots in one second (or in the hour the clocks go back) never replace a
// kept file. Only "no such file" makes a name free: any other failure of
// `look` ends the search at once, as the save's error.
template <typename Lookup>
ScreenshotName screenshot_name(const std::string& stamp, Lookup&& look) {
    std::string name = "screenshot-" + stamp + ".png";
    for (unsigned n = 2;; ++n) {
        NameLookup found = look(name);
        if (!found.error.empty()) return {std::move(name), std::move(found.error)};
        if (!found.exists || n >= 1000000) return {std::move(name), {}};
        name = "screenshot-" + stamp + "-" + std::to_string(n) + ".png";
    }
}
