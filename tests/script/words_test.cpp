/*
 * Checks the word tables behind the script language: fixed member numbers, lookups from word to
 * member and back, and the texts for words that are not found. Lookups by name return either a
 * member or an error that quotes the word, while spots come back as a pointer that is null when
 * the name is unknown. Pictures and props have plain yes or no checks. The last test covers the
 * reader for unsigned decimal numbers.
 */
#include <gtest/gtest.h>

#include <string>

#include "script/words.h"

namespace {

TEST(Words, MembersHaveTheirTableNumbers) {
    // Other subsystems index tables by these numbers.
    EXPECT_EQ(static_cast<int>(ArmPosition::wave), 3);
    // With ten arm positions numbered from 0, this is the last one, so a member added before it
    // shows up here.
    EXPECT_EQ(static_cast<int>(ArmPosition::carry), 9);
    EXPECT_EQ(static_cast<int>(LegPosition::lie), 4);
    EXPECT_EQ(static_cast<int>(Flag::washing), 4);
    EXPECT_EQ(static_cast<int>(EventKind::seal_clap), 19);
    EXPECT_EQ(static_cast<int>(EventKind::fish_toss), 33);
    EXPECT_EQ(static_cast<int>(SoundKind::boing), 12);
    EXPECT_EQ(static_cast<int>(SoundKind::sneeze), 16);
}

// Each word is tried in all eight tables, so a word that leaks into the wrong one is noticed. Some
// belong to two with unrelated numbers: "wave" is arm position 3 and event 30, "splat" is sound 8
// and flag 0. Matching is exact, so "wav", "wave " and "Calm" are found nowhere.
TEST(Words, LookupsFindWordsAtTheirNumbers) {
    struct Case {
        std::string_view word;
        int arm, leg, place, weather, sound, event, time, flag;  // -1: not in that table
    };
    const Case cases[] = {
        // word        arm leg place weath sound event time flag
        {"down",         0, -1, -1,  -1,   -1,   -1,  -1,  -1},
        {"cheer",        8, -1, -1,  -1,   -1,   -1,  -1,  -1},
        {"wave",         3, -1, -1,  -1,   -1,   30,  -1,  -1},
        {"crouch",      -1,  3, -1,  -1,   -1,   -1,  -1,  -1},
        {"floor",       -1,  2, -1,  -1,   -1,   -1,  -1,  -1},
        {"tower",       -1, -1,  1,  -1,   -1,   -1,  -1,  -1},
        {"storm",       -1, -1, -1,   4,   -1,   -1,  -1,  -1},
        {"fog",         -1, -1, -1,   3,   -1,   -1,  -1,  -1},
        {"splat",       -1, -1, -1,  -1,    8,   -1,  -1,   0},
        {"ufo",         -1, -1, -1,  -1,   14,   26,  -1,  -1},
        {"tune",        -1, -1, -1,  -1,   13,   -1,  -1,  -1},
        {"boat_in",     -1, -1, -1,  -1,   -1,    0,  -1,  -1},
        {"cat_home",    -1, -1, -1,  -1,   -1,   22,  -1,  -1},
        {"shooting_star", -1, -1, -1, -1,  -1,   27,  -1,  -1},
        {"dusk",        -1, -1, -1,  -1,   -1,   -1,   2,  -1},
        {"night",       -1, -1, -1,  -1,   -1,   -1,   3,  -1},
        {"music",       -1, -1, -1,  -1,   -1,   -1,  -1,   3},
        {"Calm",        -1, -1, -1,  -1,   -1,   -1,  -1,  -1},
        {"DAWN",        -1, -1, -1,  -1,   -1,   -1,  -1,  -1},
        {"wave ",       -1, -1, -1,  -1,   -1,   -1,  -1,  -1},
        {"wav",         -1, -1, -1,  -1,   -1,   -1,  -1,  -1},
        {"",            -1, -1, -1,  -1,   -1,   -1,  -1,  -1},
    };
    // Takes any of the lookup results, whatever their member type. Members count from 0, so -1
    // cannot be mistaken for one.
    auto number = [](const auto& found) { return found ? static_cast<int>(*found) : -1; };
    for (const Case& c : cases) {
        // Adds the word to the failure text of the eight checks below, which would otherwise show
        // just two numbers.
        SCOPED_TRACE(std::string(c.word));
        EXPECT_EQ(number(parse_arm_position(c.word)), c.arm);
        EXPECT_EQ(number(parse_leg_position(c.word)), c.leg);
        EXPECT_EQ(number(parse_place(c.word)), c.place);
        EXPECT_EQ(number(parse_weather(c.word)), c.weather);
        EXPECT_EQ(number(parse_sound(c.word)), c.sound);
        EXPECT_EQ(number(parse_event(c.word)), c.event);
        EXPECT_EQ(number(parse_time_of_day(c.word)), c.time);
        EXPECT_EQ(number(parse_flag(c.word)), c.flag);
    }
}

// The member type cannot be deduced from the arguments, so callers name it. Numbers from 0 up to
// count are cast to members, which needs an enum without gaps.
template <typename E, typename Lookup>
void expect_round_trip(int count, Lookup lookup) {
    for (int i = 0; i < count; ++i) {
        E member = static_cast<E>(i);
        auto found = lookup(word_of(member));
        // Leaves this helper but not the calling test, so the remaining enums are still checked.
        ASSERT_TRUE(found) << word_of(member);
        EXPECT_EQ(*found, member) << word_of(member);
    }
}

// The plain counts are kept by hand: a member added to one of those enums goes untested until its
// count is raised. Events and sounds use the constants that come with them.
TEST(Words, EveryMemberReadsBackFromItsWord) {
    expect_round_trip<ArmPosition>(10, parse_arm_position);
    expect_round_trip<LegPosition>(5, parse_leg_position);
    expect_round_trip<TimeOfDay>(4, parse_time_of_day);
    expect_round_trip<Weather>(5, parse_weather);
    expect_round_trip<Place>(2, parse_place);
    expect_round_trip<Flag>(5, parse_flag);
    expect_round_trip<EventKind>(EVENT_KIND_COUNT, parse_event);
    expect_round_trip<SoundKind>(SOUND_KIND_COUNT, parse_sound);
}

// The table's name in the message need not match the function's: an unknown event is reported as
// an unknown actor. An empty word still gets its pair of quotes.
TEST(Words, FailedLookupsNameTheirTableAndQuoteTheWord) {
    EXPECT_EQ(parse_arm_position("sideways").error, "unknown arm position 'sideways'");
    EXPECT_EQ(parse_leg_position("dance").error, "unknown leg position 'dance'");
    EXPECT_EQ(parse_place("shed").error, "unknown place 'shed'");
    EXPECT_EQ(parse_weather("Calm").error, "unknown weather 'Calm'");
    EXPECT_EQ(parse_sound("Bell").error, "unknown sound 'Bell'");
    EXPECT_EQ(parse_event("kraken").error, "unknown actor 'kraken'");
    EXPECT_EQ(parse_time_of_day("noon").error, "unknown time of day 'noon'");
    EXPECT_EQ(parse_flag("loud").error, "unknown flag 'loud'");
    EXPECT_EQ(parse_flag("").error, "unknown flag ''");
}

TEST(Words, Spots) {
    // Has to hold before going on, because front and back are undefined on an empty table.
    ASSERT_EQ(spots().size(), 14u);
    EXPECT_EQ(spots().front().name, "jetty_end");
    EXPECT_EQ(spots().back().name, "gallery_right");
    struct Case {
        std::string_view name;
        float x;
        bool on_gallery;
    };
    const Case cases[] = {
        {"jetty_end", 46, false},    {"cottage_door", 225, false}, {"line", 300, false},
        {"tower_door", 456, false},  {"lookout", 560, false},      {"gallery_left", 436, true},
        {"gallery_right", 478, true},
    };
    for (const Case& c : cases) {
        const Spot* spot = find_spot(c.name);
        // A null spot would be dereferenced by the checks that follow.
        ASSERT_NE(spot, nullptr) << c.name;
        EXPECT_EQ(spot->name, c.name);
        // Exact comparison is fine here, since whole numbers this small have an exact float value.
        EXPECT_EQ(spot->x, c.x) << c.name;
        EXPECT_EQ(spot->on_gallery, c.on_gallery) << c.name;
    }
    // The rows above name just seven of the 14 spots, so this counts over the whole table to show
    // that no other spot is on the gallery.
    int on_gallery = 0;
    for (const Spot& spot : spots()) on_gallery += spot.on_gallery ? 1 : 0;
    EXPECT_EQ(on_gallery, 2);
    EXPECT_EQ(find_spot("Jetty"), nullptr);
    // The start of a name is not enough, even where two spots share it, as with "gallery".
    EXPECT_EQ(find_spot("jetty_"), nullptr);
    EXPECT_EQ(find_spot("gallery"), nullptr);
}

// The two tables overlap without either containing the other: "fish" and "sock" are in both,
// "heart" is just a picture and "lantern" just a prop. "nothing" is in neither, although the hold
// command accepts it, so that command has to treat it separately.
TEST(Words, PicturesAndPropsAreTheirOwnTables) {
    struct Case {
        std::string_view word;
        bool picture, prop;
    };
    const Case cases[] = {
        {"fish", true, true},     {"heart", true, false},     {"zzz", true, false},
        {"sock", true, true},     {"question", true, false},  {"lantern", false, true},
        {"squeezebox", false, true}, {"bigfish", false, true}, {"nothing", false, false},
        {"Lantern", false, false}, {"storm", true, false},    {"rain", true, false},
        {"ufo", true, false},     {"flag", false, true},      {"moon", true, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(is_picture(c.word), c.picture) << c.word;
        EXPECT_EQ(is_prop(c.word), c.prop) << c.word;
    }
}

// The script word is lower case and the display name starts with a capital, so the two must not be
// swapped: lookups refuse "Calm".
TEST(Words, WordsAndDisplayNames) {
    EXPECT_EQ(word_of(TimeOfDay::Dawn), "dawn");
    EXPECT_EQ(display_name(TimeOfDay::Dawn), "Dawn");
    EXPECT_EQ(display_name(TimeOfDay::Night), "Night");
    EXPECT_EQ(word_of(Weather::Breezy), "breezy");
    EXPECT_EQ(display_name(Weather::Breezy), "Breezy");
    EXPECT_EQ(display_name(Weather::Storm), "Storm");
    EXPECT_EQ(word_of(EventKind::ship_close), "ship_close");
    EXPECT_EQ(word_of(SoundKind::foghorn), "foghorn");
    EXPECT_EQ(word_of(Place::cottage), "cottage");
    EXPECT_EQ(word_of(Flag::shiver), "shiver");
    EXPECT_EQ(word_of(LegPosition::sit), "sit");
}

// Accepts one optional plus sign followed by digits and nothing else, so even "-0" and surrounding
// blanks are refused. The limit is on the value, not the length: 4294967295 passes behind a long
// run of zeros, while 4294967296 is one too many. The row of twenty nines does not fit in 64 bits
// either, so a wider sum checked at the end could wrap unnoticed.
TEST(Words, DecimalNumbers) {
    struct Case {
        std::string_view text;
        std::optional<uint32_t> value;
    };
    const Case cases[] = {
        {"0", 0u},
        {"7", 7u},
        {"+3", 3u},
        {"007", 7u},
        {"+0", 0u},
        {"4294967295", 4294967295u},
        {"000000000000000000004294967295", 4294967295u},
        {"4294967296", std::nullopt},
        {"99999999999999999999", std::nullopt},
        {"", std::nullopt},
        {"+", std::nullopt},
        {"-", std::nullopt},
        {"-1", std::nullopt},
        {"-0", std::nullopt},
        {"++1", std::nullopt},
        {"+-1", std::nullopt},
        {" 1", std::nullopt},
        {"1 ", std::nullopt},
        {"\t1", std::nullopt},
        {"0x10", std::nullopt},
        {"1.5", std::nullopt},
        {"1e3", std::nullopt},
        {"12a", std::nullopt},
        {"\xef\xbc\x91", std::nullopt},  // a full-width digit one
    };
    for (const Case& c : cases) {
        // Compares the optionals as a whole, so a refused text is not confused with a value of 0.
        // The quotes make blanks visible in the failure text.
        EXPECT_EQ(parse_decimal_u32(c.text), c.value) << "'" << c.text << "'";
    }
}

}  // namespace
