#pragma once
// Everything the command line can set. Made once by main, then read by the
// modes (and owned by the App of a window run).
#include <cstdint>
#include <cstdio>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "script/words.h"

struct Scene;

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

// The largest screen side "--bench" accepts, in pixels: larger than any
// screen, small enough that the canvas size cannot overflow. A larger side
// is a mistake of the command line.
inline constexpr uint32_t MAX_BENCH_SIDE = 16384;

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

// What the first argument says about a screen-saver start.
enum class SaverSwitch {
    none,   // no switch: the option parser reads every argument
    run,    // "/s": a full-screen saver run, nothing else is read
    quit,   // "/c" or "/p": end at once, status 0, no output
};

// args are the arguments after the program name.
SaverSwitch screensaver_switch(std::span<const std::string> args);

// The defaults with fullscreen, cover_others and saver set.
Options saver_options();

// The outcome of reading the command line.
struct CommandLine {
    enum class Action {
        run,      // options complete: go on with the run
        quit,     // screen-saver configure/preview: status 0, print nothing
        help,     // print help_text() and a line feed on stdout, status 0
        version,  // print version_line() and a line feed on stdout, status 0
        error,    // print message and a line feed on stderr, status 2
    };
    Action action = Action::run;
    Options options;
    std::string message;  // the error message, without its final line feed
};

// The option parser alone (no screen-saver switch).
CommandLine parse_options(std::span<const std::string> args);

// The screen-saver switch, then the option parser when there is no switch.
CommandLine read_command_line(std::span<const std::string> args);

// The 19 lines of the help text, joined by line feeds, no final line feed.
std::string_view help_text();

// "tidewick 0.2.0", without a line feed.
std::string_view version_line();

// One line of the scene list, with its line feed: the name padded to 32
// characters, a space, then "chapter N" or "everyday".
std::string scene_list_line(std::string_view name, std::optional<uint32_t> chapter);

// The whole scene list for "--list": one scene_list_line per scene, in
// list order.
std::string scene_list_text(std::span<const Scene> scenes);

// Writes text whole (it may hold NUL bytes, which scene words can carry).
// A failed write to standard output is kept for flush_stdout.
void write_text(std::FILE* stream, std::string_view text);

// Flushes standard output. Returns the error's text when any write to it
// through write_text, or the flush itself, failed.
std::optional<std::string> flush_stdout();
