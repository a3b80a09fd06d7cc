#pragma once
// The daily story: where it stands, read from and written to "state.ini" in
// the configuration directory.
#include <cstdint>
#include <ctime>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>

struct Scene;

struct StoryState {
    std::string date;      // local "%Y-%m-%d" of the day `chapter` was last advanced
    uint32_t chapter = 0;  // 0 = the story has not started
    bool shown = false;    // the chapter of `date` has been played to its end
    bool sounds = true;    // false: no sound in any run
    bool operator==(const StoryState&) const = default;
};

// The reading rules of state.ini over a text; unknown keys and lines
// without '=' are ignored, a repeated key overrides.
StoryState parse_story(std::string_view text);

// The file as the writer produces it: the comment line, then chapter,
// date, shown and sounds.
std::string story_text(const StoryState& story);

// config_dir()/state.ini through parse_story; defaults when it cannot be
// read, without a message.
StoryState load_story();

// Writes `story` to dir/state.ini through a temporary file of this save
// alone ("state.ini.tmp." and a unique suffix), creating dir first, then
// flushes it to disk and renames it over state.ini. Returns the first
// error's text; state.ini is either the old file or the complete new one,
// and a failed save leaves no temporary file.
std::optional<std::string> save_story_in(const std::filesystem::path& dir, const StoryState& story);

// save_story_in over config_dir().
std::optional<std::string> save_story(const StoryState& story);

// save_story, printing "warning: cannot save the story: {}" when it fails;
// the run goes on either way.
void save_story_or_warn(const StoryState& story);

// The daily rule alone: with `today` different from `date` the chapter
// moves on by one (wrapping to 1 after `highest_chapter`, absent when no
// scene has a chapter). Returns whether today's chapter still has to be
// played.
bool apply_daily_rule(StoryState& story, std::optional<uint32_t> highest_chapter, std::string_view today);

// The daily rule with today's local date, then save_story; a failed save
// prints "warning: cannot save the story: ..." and the run goes on.
bool advance_story(StoryState& story, std::optional<uint32_t> highest_chapter);

// "%Y-%m-%d" of a moment in local time.
std::string local_date(std::time_t moment);

// The seed from a system time given as seconds and nanoseconds since
// 1970: the nanoseconds reduced to 64 bits, plus 1; 1 before 1970.
uint64_t seed_from_time(int64_t seconds, int64_t nanoseconds);

// seed_from_time of the system clock now.
uint64_t seed_from_clock();

// The highest chapter among the scenes that carry one; absent when none does.
std::optional<uint32_t> highest_chapter(std::span<const Scene> scenes);
