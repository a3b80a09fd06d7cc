/*
 * Turns the program's arguments into a CommandLine, and produces the texts and output handling
 * that go with it. read_command_line looks for a screen-saver switch in the first argument and
 * otherwise leaves everything to parse_options, which walks the arguments from left to right and
 * stops at the first error, help or version request. Nothing is printed while parsing: the outcome
 * travels back as an action for the caller to carry out. Output goes through write_text, which
 * remembers the first failure on standard output until flush_stdout reports it, so flush_stdout
 * belongs after the last write.
 */
#include "app/options.h"

#include <cerrno>
#include <cstddef>
#include <system_error>

#include "app/platform.h"
#include "script/parser.h"

namespace {

// Option lines of the help text: the option with its argument names, then
// what it does. The option column is 20 characters wide.
struct HelpLine {
    std::string_view option;
    std::string_view text;
};

constexpr HelpLine HELP_OPTIONS[] = {
    {"--fullscreen",        "fill the screen instead of a window"},
    {"--cover-others",      "with --fullscreen: picture on the primary monitor, the others black"},
    {"--saver",             "end at the first key press, click or mouse movement"},
    {"--mute",              "no sound (also: sounds=0 in ~/.config/tidewick/state.ini)"},
    {"--time HHMM",         "pretend it is this time of day"},
    {"--weather W",         "keep this weather (calm breezy rain fog storm)"},
    {"--scene NAME",        "play only this scene, over and over"},
    {"--chapter N",         "show story chapter N now"},
    {"--list",              "list the scenes and exit"},
    {"--snapshot DIR N K",  "run N steps without a window, saving every K-th frame as a PNG in DIR"},
    {"--bench W H N",       "draw N frames for a W x H screen without a window and print the time each takes"},
    {"--debug",             "print each scene as it starts"},
    {"-V, --version",       "print the version"},
    {"-h, --help",          "print this help"},
};

// Counts the option text without the two spaces before it. The longest entry, "--snapshot DIR N
// K", has 18 characters and so keeps a gap of two.
constexpr std::size_t OPTION_COLUMN = 20;

std::string make_help_text() {
    std::string text = "Usage: tidewick [options]\n\n";
    for (const HelpLine& line : HELP_OPTIONS) {
        text += "  ";
        text += line.option;
        // The sizes are unsigned, so without this test a longer option would wrap the subtraction
        // to a huge count. "--mute" has 6 characters and gets 14 spaces.
        if (line.option.size() < OPTION_COLUMN) text.append(OPTION_COLUMN - line.option.size(), ' ');
        text += line.text;
        text += '\n';
    }
    text += "\nEsc closes the window. F12 saves a screenshot in ~/.config/tidewick.\n";
    text += "Extra scenes are read from ~/.config/tidewick/scenes/*.scenes (see README.md).";
    return text;
}

// Changes A to Z alone, whatever the locale; bytes of non-ASCII characters pass through as they
// are.
std::string ascii_lower(std::string_view text) {
    std::string out(text);
    for (char& c : out) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return out;
}

std::string missing_value(std::string_view option) {
    std::string message(option);
    message += " needs a value\n\n";
    message += help_text();
    return message;
}

// Walks the arguments; every value option takes the next argument as it is.
class ArgumentWalk {
public:
    // Keeps a view, not a copy: the strings must outlive the walk and the references and pointers
    // it hands out.
    explicit ArgumentWalk(std::span<const std::string> args) : args_(args) {}

    bool done() const { return pos_ >= args_.size(); }
    // Requires that done() is false, as there is no bounds check here.
    const std::string& take() { return args_[pos_++]; }
    // The next argument as a value, or nothing when the arguments ran out.
    const std::string* value() { return done() ? nullptr : &args_[pos_++]; }

private:
    std::span<const std::string> args_;
    std::size_t pos_ = 0;
};

// Starts from a fresh CommandLine, so options read before the error are dropped.
CommandLine fail(std::string message) {
    CommandLine result;
    result.action = CommandLine::Action::error;
    result.message = std::move(message);
    return result;
}

}  // namespace

std::string_view help_text() {
    // Built on the first call and kept for the life of the program, which is what keeps the
    // returned view valid.
    static const std::string text = make_help_text();
    return text;
}

std::string_view version_line() { return "tidewick 0.2.0"; }

SaverSwitch screensaver_switch(std::span<const std::string> args) {
    if (args.empty()) return SaverSwitch::none;
    const std::string first = ascii_lower(args[0]);
    if (first == "/s" || first == "-s") return SaverSwitch::run;
    // "c" and "p" match as prefixes, so "/c:123" also quits, while "s" above must be the whole
    // argument. "--chapter" is not mistaken for "-c" because its second character is a dash. The
    // length test guards the two index reads.
    if (first.size() >= 2 && (first[0] == '/' || first[0] == '-') && (first[1] == 'c' || first[1] == 'p')) {
        return SaverSwitch::quit;
    }
    return SaverSwitch::none;
}

Options saver_options() {
    Options options;
    options.fullscreen = true;
    options.cover_others = true;
    options.saver = true;
    return options;
}

// A repeated option overwrites its earlier value. Order also decides between outcomes: "--help
// --bogus" gives the help, "--bogus --help" gives the error.
CommandLine parse_options(std::span<const std::string> args) {
    CommandLine result;
    Options& o = result.options;
    ArgumentWalk walk(args);
    while (!walk.done()) {
        const std::string& arg = walk.take();
        if (arg == "--fullscreen") {
            o.fullscreen = true;
        } else if (arg == "--cover-others") {
            o.cover_others = true;
        } else if (arg == "--saver") {
            o.saver = true;
        } else if (arg == "--mute") {
            o.mute = true;
        } else if (arg == "--list") {
            o.list = true;
        } else if (arg == "--debug") {
            o.debug = true;
        } else if (arg == "--time") {
            // The value is taken without a look at its form: in "--time --mute" the second word is
            // consumed as the time and then rejected as a number.
            const std::string* v = walk.value();
            if (!v) return fail(missing_value(arg));
            const std::optional<uint32_t> n = parse_decimal_u32(*v);
            // The number is read as hours times 100 plus minutes: 2359 splits into 23 and 59,
            // while 1275 fails because its last two digits, 75, are not minutes. The test for an
            // empty result must come first, before n is read.
            if (!n || *n >= 2400 || *n % 100 >= 60) return fail("--time takes HHMM, not " + *v);
            o.time = ClockTime{*n / 100, *n % 100};
        } else if (arg == "--weather") {
            const std::string* v = walk.value();
            if (!v) return fail(missing_value(arg));
            Expected<Weather> w = parse_weather(*v);
            if (!w) return fail(w.error);
            o.weather = *w;
        } else if (arg == "--scene") {
            const std::string* v = walk.value();
            if (!v) return fail(missing_value(arg));
            // Any name is accepted here, because the scenes are not loaded yet; the caller looks
            // it up later.
            o.scene = *v;
        } else if (arg == "--chapter") {
            const std::string* v = walk.value();
            if (!v) return fail(missing_value(arg));
            const std::optional<uint32_t> n = parse_decimal_u32(*v);
            if (!n) return fail("--chapter takes a number, not " + *v);
            o.chapter = *n;
        } else if (arg == "--snapshot") {
            const std::string* dir = walk.value();
            if (!dir) return fail(missing_value(arg));
            const std::string* steps = walk.value();
            if (!steps) return fail(missing_value(arg));
            const std::optional<uint32_t> n = parse_decimal_u32(*steps);
            if (!n) return fail("--snapshot N must be a number");
            const std::string* every = walk.value();
            if (!every) return fail(missing_value(arg));
            const std::optional<uint32_t> k = parse_decimal_u32(*every);
            if (!k) return fail("--snapshot K must be a number");
            // Stored once all three values have been read. Zero is allowed for either number;
            // run_snapshot treats a K of 0 as 1.
            o.snapshot = SnapshotSpec{*dir, *n, *k};
        } else if (arg == "--bench") {
            uint32_t values[3] = {};
            for (uint32_t& value : values) {
                const std::string* v = walk.value();
                if (!v) return fail(missing_value(arg));
                const std::optional<uint32_t> n = parse_decimal_u32(*v);
                if (!n) return fail("--bench takes W H N");
                value = *n;
            }
            // Limits the two sides but not the frame count. A side of 16384 passes and 16385 is
            // refused.
            if (values[0] > MAX_BENCH_SIDE || values[1] > MAX_BENCH_SIDE) {
                return fail("--bench takes a screen size of at most " + std::to_string(MAX_BENCH_SIDE) + " x " +
                            std::to_string(MAX_BENCH_SIDE) + ", not " + std::to_string(values[0]) + " x " +
                            std::to_string(values[1]));
            }
            o.bench = BenchSpec{values[0], values[1], values[2]};
        } else if (arg == "-V" || arg == "--version") {
            result.action = CommandLine::Action::version;
            return result;
        } else if (arg == "-h" || arg == "--help") {
            result.action = CommandLine::Action::help;
            return result;
        } else {
            return fail("unknown argument " + arg + "\n\n" + std::string(help_text()));
        }
    }
    return result;
}

CommandLine read_command_line(std::span<const std::string> args) {
    switch (screensaver_switch(args)) {
        case SaverSwitch::run: {
            // The action keeps its default, run, so only the options need setting.
            CommandLine result;
            result.options = saver_options();
            return result;
        }
        case SaverSwitch::quit: {
            CommandLine result;
            result.action = CommandLine::Action::quit;
            return result;
        }
        case SaverSwitch::none:
            break;
    }
    return parse_options(args);
}

std::string scene_list_line(std::string_view name, std::optional<uint32_t> chapter) {
    // The field is 32 characters, not bytes: count code points, i.e. every
    // byte that is not a UTF-8 continuation byte.
    std::size_t chars = 0;
    for (const char c : name) {
        // In "café" the last letter is the bytes C3 A9. C3 masks to C0 and counts, A9 masks to 80
        // and does not, so the five bytes count as 4 characters and get 28 spaces.
        if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++chars;
    }
    std::string line(name);
    // A name of 32 characters or more is not cut; just the single space below separates it from
    // the chapter.
    if (chars < 32) line.append(32 - chars, ' ');
    line += ' ';
    line += chapter ? "chapter " + std::to_string(*chapter) : std::string("everyday");
    line += '\n';
    return line;
}

std::string scene_list_text(std::span<const Scene> scenes) {
    std::string text;
    for (const Scene& scene : scenes) text += scene_list_line(scene.name, scene.chapter);
    return text;
}

namespace {
// The error number of the first write to standard output that failed.
int stdout_error = 0;
}  // namespace

void write_text(std::FILE* stream, std::string_view text) {
    // Cleared so that an error number left by some earlier call is not blamed on this write. If
    // the write fails without setting one, EIO stands in.
    errno = 0;
    // Keeps the first failure, which is nearest the cause. A failed write to another stream is
    // ignored.
    if (std::fwrite(text.data(), 1, text.size(), stream) != text.size() && stream == stdout && stdout_error == 0) {
        stdout_error = errno != 0 ? errno : EIO;
    }
}

std::optional<std::string> flush_stdout() {
    if (standard_output_detached()) return std::nullopt;
    errno = 0;
    // fwrite may merely fill the buffer, so a full disk can show up here for the first time. An
    // error already kept by write_text is not overwritten.
    if (std::fflush(stdout) != 0 && stdout_error == 0) stdout_error = errno != 0 ? errno : EIO;
    // The stream's error flag also catches failed writes that did not go through write_text; their
    // error number is no longer known, hence EIO.
    if (stdout_error == 0 && std::ferror(stdout)) stdout_error = EIO;
    if (stdout_error == 0) return std::nullopt;
    // The C library's error number, on every system.
    return error_code_text(std::error_code(stdout_error, std::generic_category()));
}
