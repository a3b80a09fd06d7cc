#include "app/story.h"

#include <chrono>
#include <cstdio>
#include <system_error>

#include "app/config.h"
#include "app/platform.h"
#include "script/parser.h"
#include "script/words.h"

namespace fs = std::filesystem;

namespace {

bool is_white_space(char32_t c) {
    return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F ||
           c == 0x3000;
}

// Length of the UTF-8 sequence that starts with byte b (1 for stray bytes).
size_t sequence_length(unsigned char b) {
    if (b >= 0xF0) return 4;
    if (b >= 0xE0) return 3;
    if (b >= 0xC0) return 2;
    return 1;
}

char32_t decode_at(std::string_view text, size_t pos, size_t length) {
    const auto byte = [&](size_t i) { return static_cast<unsigned char>(text[pos + i]); };
    switch (length) {
        case 2: return (char32_t(byte(0) & 0x1F) << 6) | (byte(1) & 0x3F);
        case 3: return (char32_t(byte(0) & 0x0F) << 12) | (char32_t(byte(1) & 0x3F) << 6) | (byte(2) & 0x3F);
        case 4:
            return (char32_t(byte(0) & 0x07) << 18) | (char32_t(byte(1) & 0x3F) << 12) |
                   (char32_t(byte(2) & 0x3F) << 6) | (byte(3) & 0x3F);
        default: return byte(0);
    }
}

// Trims Unicode white space at both ends of UTF-8 text.
std::string_view trim(std::string_view text) {
    for (;;) {
        if (text.empty()) return text;
        const size_t n = sequence_length(static_cast<unsigned char>(text[0]));
        if (n > text.size() || !is_white_space(decode_at(text, 0, n))) break;
        text.remove_prefix(n);
    }
    for (;;) {
        if (text.empty()) return text;
        size_t start = text.size() - 1;
        while (start > 0 && text.size() - start < 4 && (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80) {
            --start;
        }
        const size_t n = text.size() - start;
        if (sequence_length(static_cast<unsigned char>(text[start])) != n ||
            !is_white_space(decode_at(text, start, n))) {
            break;
        }
        text.remove_suffix(n);
    }
    return text;
}

// A name no other save uses at the same time: the process and a count,
// with a few bits of the clock so that a run with a reused process number
// rarely meets a stray file of an earlier one.
std::string temporary_name(unsigned attempt) {
    const auto nanoseconds = std::chrono::duration_cast<std::chrono::nanoseconds>(
                                 std::chrono::system_clock::now().time_since_epoch())
                                 .count();
    return "state.ini.tmp." + std::to_string(process_id()) + "." + std::to_string(nanoseconds % 1000000) + "." +
           std::to_string(attempt);
}

}  // namespace

StoryState parse_story(std::string_view text) {
    StoryState story;
    while (!text.empty()) {
        const size_t feed = text.find('\n');
        std::string_view line = text.substr(0, feed);
        text = feed == std::string_view::npos ? std::string_view() : text.substr(feed + 1);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);

        const size_t equals = line.find('=');
        if (equals == std::string_view::npos) continue;
        const std::string_view key = trim(line.substr(0, equals));
        const std::string_view value = trim(line.substr(equals + 1));
        if (key == "date") {
            story.date.clear();
            for (const char c : value) {
                if (story.date.size() == 10) break;
                if ((c >= '0' && c <= '9') || c == '-') story.date += c;
            }
        } else if (key == "shown") {
            story.shown = value == "1";
        } else if (key == "sounds") {
            story.sounds = value != "0";
        } else if (key == "chapter") {
            story.chapter = parse_decimal_u32(value).value_or(0);
        }
    }
    return story;
}

std::string story_text(const StoryState& story) {
    return "# Tidewick. sounds=0 turns the sound off.\nchapter=" + std::to_string(story.chapter) +
           "\ndate=" + story.date + "\nshown=" + (story.shown ? "1" : "0") + "\nsounds=" +
           (story.sounds ? "1" : "0") + "\n";
}

StoryState load_story() {
    Expected<std::string> text = read_text_file(config_dir() / "state.ini");
    if (!text) return StoryState{};
    return parse_story(*text);
}

std::optional<std::string> save_story_in(const fs::path& dir, const StoryState& story) {
    if (std::optional<std::string> failure = make_directories(dir)) return failure;

    // Each save has a temporary file of its own, so starts that save at the
    // same moment never write into one another's file, and whatever a
    // killed run left behind is never opened.
    // The whole text is on the disk before the rename: a short or failed
    // write must never replace a good state.ini. A file that could not be
    // written is removed by the writer.
    const std::string text = story_text(story);
    std::optional<WriteFailure> written;
    fs::path temporary;
    for (unsigned attempt = 0; attempt < 100; ++attempt) {
        temporary = dir / temporary_name(attempt);
        written = write_whole_file(temporary, text, FileWrite{.must_be_new = true, .flush_to_disk = true});
        if (!written || !written->already_exists) break;
    }
    if (written) return written->text;

    std::optional<std::string> failure = replace_file(temporary, dir / "state.ini");
    // A failed save's file would only pile up: no later save reads it.
    if (failure) {
        std::error_code ignored;
        fs::remove(temporary, ignored);
    }
    return failure;
}

std::optional<std::string> save_story(const StoryState& story) { return save_story_in(config_dir(), story); }

bool apply_daily_rule(StoryState& story, std::optional<uint32_t> highest_chapter, std::string_view today) {
    if (story.date == today) return !story.shown;
    const uint32_t limit = highest_chapter && *highest_chapter > 0 ? *highest_chapter : 1;
    story.chapter = story.chapter < limit ? story.chapter + 1 : 1;
    story.date = std::string(today);
    story.shown = false;
    return true;
}

bool advance_story(StoryState& story, std::optional<uint32_t> highest_chapter) {
    const bool play = apply_daily_rule(story, highest_chapter, local_date(std::time(nullptr)));
    save_story_or_warn(story);
    return play;
}

void save_story_or_warn(const StoryState& story) {
    if (std::optional<std::string> failure = save_story(story)) {
        std::fprintf(stderr, "warning: cannot save the story: %s\n", failure->c_str());
    }
}

std::string local_date(std::time_t moment) {
    std::tm local {};
    if (!local_time(moment, local)) return {};
    char text[64];
    const size_t n = std::strftime(text, sizeof text, "%Y-%m-%d", &local);
    return std::string(text, n);
}

uint64_t seed_from_time(int64_t seconds, int64_t nanoseconds) {
    if (seconds < 0) return 1;
    return static_cast<uint64_t>(seconds) * 1000000000u + static_cast<uint64_t>(nanoseconds) + 1u;
}

uint64_t seed_from_clock() {
    timespec now {};
    ::clock_gettime(CLOCK_REALTIME, &now);
    return seed_from_time(now.tv_sec, now.tv_nsec);
}

std::optional<uint32_t> highest_chapter(std::span<const Scene> scenes) {
    std::optional<uint32_t> highest;
    for (const Scene& scene : scenes) {
        if (scene.chapter && (!highest || *scene.chapter > *highest)) highest = scene.chapter;
    }
    return highest;
}
