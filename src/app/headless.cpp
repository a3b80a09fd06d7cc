#include "app/headless.h"

#include <chrono>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <system_error>
#include <unistd.h>

#include "app/config.h"
#include "app/file_save.h"
#include "app/platform.h"
#include "gfx/engine/canvas.h"
#include "gfx/picture/frame.h"
#include "gfx/engine/png.h"
#include "world/world.h"

namespace {

// Writes the whole byte list as the frame file, creating it or replacing a
// regular one (anything else there is an error, never followed or waited
// on). The frame appears under its name only when whole; a failed one
// leaves the old file as it was. The error's text on failure.
std::optional<std::string> write_file(const std::filesystem::path& path, const std::vector<uint8_t>& bytes) {
    return save_whole_file(path, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

// The physical memory of the machine in bytes, or nothing when unknown.
// A canvas larger than this would be touched page by page until the
// system kills the process, so the bench run refuses it up front.
std::optional<uint64_t> physical_memory() {
#if defined(_SC_PHYS_PAGES) && defined(_SC_PAGESIZE)
    const long pages = sysconf(_SC_PHYS_PAGES);
    const long page = sysconf(_SC_PAGESIZE);
    if (pages > 0 && page > 0) return uint64_t(pages) * uint64_t(page);
#endif
    return std::nullopt;
}

// Whole seconds plus the nanoseconds over them, as a 64-bit float.
double seconds_of(std::chrono::steady_clock::duration d) {
    const int64_t ns = std::chrono::duration_cast<std::chrono::nanoseconds>(d).count();
    return double(ns / 1000000000) + double(ns % 1000000000) / 1e9;
}

void step_world(World& world, const ClockTime& clock) {
    advance_world(world, clock.hours, clock.minutes);
    world.sound_queue.clear();  // no sound in a headless run
}

}  // namespace

ClockTime headless_clock(const Options& options) {
    if (options.time) return *options.time;
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    local_time(now, local);
    const uint32_t s = uint32_t(local.tm_hour) * 3600 + uint32_t(local.tm_min) * 60 + uint32_t(local.tm_sec);
    return ClockTime{s / 3600, (s / 60) % 60};
}

std::string snapshot_file_name(uint64_t step) {
    char name[40];
    std::snprintf(name, sizeof name, "step%06llu.png", static_cast<unsigned long long>(step));
    return name;
}

int run_snapshot(World& world, const Options& options) {
    const SnapshotSpec& spec = *options.snapshot;
    const std::filesystem::path dir = path_from_utf8(spec.dir);
    if (const std::optional<std::string> failure = make_directories(dir)) {
        std::fprintf(stderr, "error: %s: %s\n", spec.dir.c_str(), failure->c_str());
        return 1;
    }
    Canvas canvas = Canvas::create(1280, 960);
    const ClockTime clock = headless_clock(options);
    const uint64_t every = spec.every > 0 ? spec.every : 1;
    // 64-bit, so that a run of 4294967295 steps ends.
    for (uint64_t step = 1; step <= uint64_t(spec.steps); ++step) {
        step_world(world, clock);
        if (step % every != 0) continue;
        draw_frame(world, canvas);
        const std::filesystem::path path = dir / snapshot_file_name(step);
        const std::string shown = utf8_from_path(path);
        const std::vector<uint8_t> png = encode_png(canvas.width, canvas.height, canvas.pixels);
        if (std::optional<std::string> err = write_file(path, png)) {
            std::fprintf(stderr, "error: %s: %s\n", shown.c_str(), err->c_str());
            return 1;
        }
        write_text(stdout, shown + " " + status_line(world) + "\n");
    }
    return 0;
}

int run_bench(World& world, const Options& options) {
    const BenchSpec& spec = *options.bench;
    const uint32_t w = spec.width > 16 ? spec.width : 16;
    const uint32_t h = spec.height > 16 ? spec.height : 16;
    // Pixels, mask and scenery cache: nine bytes a pixel, all touched by
    // every frame.
    const CanvasFit fit = fit_canvas(w, h);
    const uint64_t bytes = uint64_t(fit.width) * uint64_t(fit.height) * 9u;
    const std::optional<uint64_t> memory = physical_memory();
    std::optional<Canvas> made;
    if (!memory || bytes <= *memory) made = Canvas::try_create(w, h);
    if (!made) {
        std::fprintf(stderr, "error: cannot allocate a canvas for a %u x %u screen\n", w, h);
        return 1;
    }
    Canvas canvas = std::move(*made);
    const ClockTime clock = headless_clock(options);
    const uint64_t frames = spec.frames > 0 ? spec.frames : 1;
    using Clock = std::chrono::steady_clock;
    Clock::duration total{0};
    Clock::duration worst{0};
    for (uint64_t i = 0; i < frames; ++i) {
        step_world(world, clock);
        const Clock::time_point t0 = Clock::now();
        draw_frame(world, canvas);
        const Clock::time_point t1 = Clock::now();
        const Clock::duration d = t1 > t0 ? t1 - t0 : Clock::duration{0};
        total += d;
        if (d > worst) worst = d;
    }
    const double mean_ms = seconds_of(total) * 1000.0 / double(frames);
    const double worst_ms = seconds_of(worst) * 1000.0;
    char times[160];
    std::snprintf(times, sizeof times, "%zu x %zu picture: %.1f ms a frame on average, %.1f ms at worst (",
                  canvas.width, canvas.height, mean_ms, worst_ms);
    write_text(stdout, times + status_line(world) + " " + optional_weather_name(options.weather) + ")\n");
    return 0;
}
