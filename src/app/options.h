#pragma once
// Everything the command line can set. Made once by main, then read by the
// modes (and owned by the App of a window run).
#include <cstdint>
#include <optional>
#include <string>

#include "script/words.h"

struct ClockTime {
    uint32_t hours = 0;    // 0..23
    uint32_t minutes = 0;  // 0..59
    bool operator==(const ClockTime&) const = default;
};

struct SnapshotSpec {
    std::string dir;
    uint32_t steps = 0;
    uint32_t every = 0;
    bool operator==(const SnapshotSpec&) const = default;
};

struct BenchSpec {
    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t frames = 0;
    bool operator==(const BenchSpec&) const = default;
};

struct Options {
    bool fullscreen = false;
    bool cover_others = false;
    bool saver = false;
    bool mute = false;
    std::optional<ClockTime> time;
    std::optional<Weather> weather;
    std::optional<std::string> scene;
    std::optional<uint32_t> chapter;
    bool list = false;
    std::optional<SnapshotSpec> snapshot;
    std::optional<BenchSpec> bench;
    bool debug = false;
    bool operator==(const Options&) const = default;
};
