/*
 * Translates the words of the scene language to enumeration values and back through one constant
 * table per enumeration, where a word's index is the numeric value of its member. Parsing scans a
 * table and either casts the index it finds or fails with a message quoting the word; the way back
 * indexes the same table, so both directions depend on table and enumeration having the same
 * order. Picture and prop words have no enumeration and are only tested for membership. Nothing
 * here changes at run time, so calls may come in any order.
 */
#include "script/words.h"

#include <array>

namespace {

// Ground spots run from left to right and the two gallery spots come last. The gallery's x values,
// 436 and 478, fall among the ground ones, so x alone does not tell which level a spot is on.
constexpr std::array<Spot, 14> SPOTS = {{
    {"jetty_end",     46, false},
    {"jetty",         98, false},
    {"steps_top",    182, false},
    {"cottage_door", 225, false},
    {"woodpile",     292, false},
    {"line",         300, false},
    {"garden",       342, false},
    {"bench",        390, false},
    {"tower_side",   412, false},
    {"tower_door",   456, false},
    {"flagpole",     510, false},
    {"lookout",      560, false},
    {"gallery_left", 436, true},
    {"gallery_right", 478, true},
}};

constexpr std::array<std::string_view, 10> ARM_WORDS = {
    "down", "forward", "up", "wave", "hips", "head", "out", "low", "cheer", "carry",
};
constexpr std::array<std::string_view, 5> LEG_WORDS = {"stand", "sit", "floor", "crouch", "lie"};
constexpr std::array<std::string_view, 4> TIME_WORDS = {"dawn", "day", "dusk", "night"};
// Must keep the order of TIME_WORDS, since the same enumeration value indexes both tables. These
// spellings are for output only and are not accepted when parsing.
constexpr std::array<std::string_view, 4> TIME_NAMES = {"Dawn", "Day", "Dusk", "Night"};
constexpr std::array<std::string_view, 5> WEATHER_WORDS = {"calm", "breezy", "rain", "fog", "storm"};
constexpr std::array<std::string_view, 5> WEATHER_NAMES = {"Calm", "Breezy", "Rain", "Fog", "Storm"};
constexpr std::array<std::string_view, 2> PLACE_WORDS = {"cottage", "tower"};
constexpr std::array<std::string_view, 5> FLAG_WORDS = {"splat", "wet", "shiver", "music", "washing"};

// The size comes from the header's count. A word too many fails to compile, but a missing one
// compiles and leaves an empty entry at the end, so the count and the list have to change
// together.
constexpr std::array<std::string_view, EVENT_KIND_COUNT> EVENT_WORDS = {
    "boat_in",   "boat_out",  "albatross_in",  "albatross_out", "whales",    "ship",
    "ship_close", "gulls",    "bottle_in",     "bottle_out",    "stone",     "gull_bomb",
    "gull_thief", "hat_off",  "hat_on",        "crab_in",       "crab_out",  "seal_in",
    "seal_out",  "seal_clap", "penguins",      "cat_come",      "cat_home",  "dolphins",
    "iceberg",   "periscope", "ufo",           "shooting_star", "aurora",    "rainbow",
    "wave",      "fish_jump", "serpent",       "fish_toss",
};

constexpr std::array<std::string_view, SOUND_KIND_COUNT> SOUND_WORDS = {
    "foghorn", "gull", "chop", "splash", "bell", "thunder", "horn", "wash", "splat",
    "pinch",   "bark", "meow", "boing",  "tune", "ufo",     "snore", "sneeze",
};

// The order has no meaning here, unlike the tables above, because only membership is asked for.
constexpr std::array<std::string_view, 30> PICTURE_WORDS = {
    "heart", "fish",  "ship",     "letter", "star", "tea",     "home",  "whale", "zzz",  "sun",
    "carrot", "question", "note", "bird",   "storm", "lamp",   "exclaim", "anger", "cat", "penguin",
    "crab",  "boot",  "moon",     "rain",   "seal", "ufo",     "hat",   "kite",  "bone", "sock",
};

constexpr std::array<std::string_view, 33> PROP_WORDS = {
    "crate", "can",   "cup",   "lantern", "bottle", "letter",     "book",  "fish",   "bucket",
    "logs",  "parcel", "rag",  "pen",     "rod",    "axe",        "scope", "brush",  "sandwich",
    "umbrella", "kite", "squeezebox", "broom", "net", "hammer",   "flag",  "boot",   "spade",
    "carrot", "bigfish", "flowers", "balloon", "ball", "sock",
};

// Index of `word` in `table`, or -1. Plain byte equality: no folding,
// trimming or prefix matching.
template <size_t N>
int index_in(const std::array<std::string_view, N>& table, std::string_view word) {
    for (size_t i = 0; i < N; ++i) {
        if (table[i] == word) return static_cast<int>(i);
    }
    return -1;
}

// The cast relies on E being numbered from 0 in table order: "rain" is at index 2 and becomes
// Weather::Rain. The label serves only the message, as in: unknown weather 'hail'.
template <typename E, size_t N>
Expected<E> lookup(const std::array<std::string_view, N>& table, std::string_view label,
                   std::string_view word) {
    int i = index_in(table, word);
    if (i < 0) {
        std::string message = "unknown ";
        message += label;
        message += " '";
        message += word;
        message += "'";
        return Expected<E>::failure(std::move(message));
    }
    return Expected<E>::success(static_cast<E>(i));
}

template <typename E, size_t N>
std::string_view word_in(const std::array<std::string_view, N>& table, E v) {
    size_t i = static_cast<size_t>(v);
    // A value cast from a number outside the table gives an empty view instead of a read past the
    // array.
    return i < N ? table[i] : std::string_view{};
}

}  // namespace

std::span<const Spot> spots() { return SPOTS; }

// The result points into the constant table, so it stays valid for the whole run and the caller
// must not free it.
const Spot* find_spot(std::string_view word) {
    for (const Spot& spot : SPOTS) {
        if (spot.name == word) return &spot;
    }
    return nullptr;
}

Expected<ArmPosition> parse_arm_position(std::string_view word) {
    return lookup<ArmPosition>(ARM_WORDS, "arm position", word);
}
Expected<LegPosition> parse_leg_position(std::string_view word) {
    return lookup<LegPosition>(LEG_WORDS, "leg position", word);
}
Expected<Place> parse_place(std::string_view word) { return lookup<Place>(PLACE_WORDS, "place", word); }
Expected<Weather> parse_weather(std::string_view word) {
    return lookup<Weather>(WEATHER_WORDS, "weather", word);
}
Expected<SoundKind> parse_sound(std::string_view word) {
    return lookup<SoundKind>(SOUND_WORDS, "sound", word);
}
Expected<EventKind> parse_event(std::string_view word) {
    // The label differs from the type's name: a bad event word is reported as an unknown actor.
    return lookup<EventKind>(EVENT_WORDS, "actor", word);
}
Expected<TimeOfDay> parse_time_of_day(std::string_view word) {
    return lookup<TimeOfDay>(TIME_WORDS, "time of day", word);
}
Expected<Flag> parse_flag(std::string_view word) { return lookup<Flag>(FLAG_WORDS, "flag", word); }

bool is_picture(std::string_view word) { return index_in(PICTURE_WORDS, word) >= 0; }
bool is_prop(std::string_view word) { return index_in(PROP_WORDS, word) >= 0; }

std::string_view word_of(ArmPosition v) { return word_in(ARM_WORDS, v); }
std::string_view word_of(LegPosition v) { return word_in(LEG_WORDS, v); }
std::string_view word_of(TimeOfDay v) { return word_in(TIME_WORDS, v); }
std::string_view word_of(Weather v) { return word_in(WEATHER_WORDS, v); }
std::string_view word_of(Place v) { return word_in(PLACE_WORDS, v); }
std::string_view word_of(Flag v) { return word_in(FLAG_WORDS, v); }
std::string_view word_of(EventKind v) { return word_in(EVENT_WORDS, v); }
std::string_view word_of(SoundKind v) { return word_in(SOUND_WORDS, v); }

std::string_view display_name(TimeOfDay v) { return word_in(TIME_NAMES, v); }
std::string_view display_name(Weather v) { return word_in(WEATHER_NAMES, v); }

std::optional<uint32_t> parse_decimal_u32(std::string_view text) {
    // Written out by hand: library conversions accept leading spaces, a
    // minus sign or a base prefix, none of which the rule allows.
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    // Catches a lone "+" as well as empty text. Only one sign was removed, so "++5" fails at the
    // digit test below.
    if (text.empty()) return std::nullopt;
    // Being 64 bits wide, it cannot overflow: the test after each digit keeps it at or below
    // 4294967295 before the next multiplication by ten. "4294967296" is refused at its last digit,
    // while leading zeros of any number are accepted.
    uint64_t value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + static_cast<uint64_t>(c - '0');
        if (value > UINT32_MAX) return std::nullopt;
    }
    return static_cast<uint32_t>(value);
}
