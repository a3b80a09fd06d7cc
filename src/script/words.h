#pragma once
// The fixed word tables of the scene language and the enumerations they
// define. Every enumeration is numbered from 0 in table order; other code
// indexes tables by these numbers, so the order must never change.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "script/expected.h"

struct Spot {
    std::string_view name;
    float x;
    bool on_gallery;
};

enum class ArmPosition : uint8_t { down, forward, up, wave, hips, head, out, low, cheer, carry };
enum class LegPosition : uint8_t { stand, sit, floor, crouch, lie };
enum class TimeOfDay : uint8_t { Dawn, Day, Dusk, Night };
enum class Weather : uint8_t { Calm, Breezy, Rain, Fog, Storm };
enum class Place : uint8_t { cottage, tower };
enum class Flag : uint8_t { splat, wet, shiver, music, washing };

enum class EventKind : uint8_t {
    boat_in, boat_out, albatross_in, albatross_out, whales, ship, ship_close, gulls,
    bottle_in, bottle_out, stone, gull_bomb, gull_thief, hat_off, hat_on, crab_in,
    crab_out, seal_in, seal_out, seal_clap, penguins, cat_come, cat_home, dolphins,
    iceberg, periscope, ufo, shooting_star, aurora, rainbow, wave, fish_jump, serpent,
    fish_toss,
};
inline constexpr int EVENT_KIND_COUNT = 34;

enum class SoundKind : uint8_t {
    foghorn, gull, chop, splash, bell, thunder, horn, wash, splat, pinch, bark, meow,
    boing, tune, ufo, snore, sneeze,
};
inline constexpr int SOUND_KIND_COUNT = 17;

// The fourteen spots, in table order.
std::span<const Spot> spots();
// Exact, case-sensitive lookup; nothing when the word is not a spot.
const Spot* find_spot(std::string_view word);

Expected<ArmPosition> parse_arm_position(std::string_view word);
Expected<LegPosition> parse_leg_position(std::string_view word);
Expected<Place> parse_place(std::string_view word);
Expected<Weather> parse_weather(std::string_view word);
Expected<SoundKind> parse_sound(std::string_view word);
Expected<EventKind> parse_event(std::string_view word);
Expected<TimeOfDay> parse_time_of_day(std::string_view word);
Expected<Flag> parse_flag(std::string_view word);
bool is_picture(std::string_view word);
bool is_prop(std::string_view word);

// The script word of each member ("boat_in", "foghorn", "calm", "dawn" ...).
std::string_view word_of(ArmPosition v);
std::string_view word_of(LegPosition v);
std::string_view word_of(TimeOfDay v);
std::string_view word_of(Weather v);
std::string_view word_of(Place v);
std::string_view word_of(Flag v);
std::string_view word_of(EventKind v);
std::string_view word_of(SoundKind v);

// The capitalised display names ("Dawn", "Calm") used by the status line
// and the debug output.
std::string_view display_name(TimeOfDay v);
std::string_view display_name(Weather v);

// The decimal u32 rule shared by the scene language, the command line and
// state.ini: an optional '+', then one or more ASCII digits and nothing
// else, at most 4294967295.
std::optional<uint32_t> parse_decimal_u32(std::string_view text);
