/*
 * Checks how an argument vector becomes a CommandLine and how scenes become lines of text. Input
 * is judged in two stages: screensaver_switch looks at the first argument, and read_command_line
 * either settles the outcome from that or has the arguments parsed from the first one on.
 * parse_options is also tested directly, through tables that compare the action, the exact message
 * or a whole Options value. The tests share no state, so their order does not matter.
 */
#include "app/options.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/cli_test_support.h"
#include "script/parser.h"

namespace {

using Action = CommandLine::Action;

// Builds the long form of an error: the message, an empty line, then the help text. Unknown
// arguments and missing values get this form, while a value that is present but wrong gets its one
// line alone.
std::string with_help(const std::string& first_line) { return first_line + "\n\n" + EXPECTED_HELP; }

// Both texts are compared character for character, so a change of wording or version has to be
// made here or in EXPECTED_HELP as well.
TEST(HelpText, IsTheNineteenLinesWithoutAFinalLineFeed) {
    EXPECT_EQ(help_text(), EXPECTED_HELP);
    EXPECT_EQ(version_line(), "tidewick 0.2.0");
}

// The letter counts in either case, but only behind a slash or a hyphen. The run letter must stand
// alone, so "/s:1" and "/sx" give none, while the letter c may be followed by anything: "-config"
// and "-cx" quit just as "/c" does.
TEST(ScreensaverSwitch, FirstArgumentDecides) {
    struct Case {
        std::vector<std::string> args;
        SaverSwitch expected;
    };
    const Case cases[] = {
        {{}, SaverSwitch::none},
        {{"/s"}, SaverSwitch::run},
        {{"/S"}, SaverSwitch::run},
        {{"-s"}, SaverSwitch::run},
        {{"-S", "--mute"}, SaverSwitch::run},
        {{"/s:1"}, SaverSwitch::none},
        {{"/sx"}, SaverSwitch::none},
        {{"s"}, SaverSwitch::none},
        {{"/c"}, SaverSwitch::quit},
        {{"/C:1234"}, SaverSwitch::quit},
        {{"-C:99"}, SaverSwitch::quit},
        {{"-config"}, SaverSwitch::quit},
        {{"-cx"}, SaverSwitch::quit},
        {{"/p", "4242"}, SaverSwitch::quit},
        {{"-P"}, SaverSwitch::quit},
        {{"/"}, SaverSwitch::none},
        {{"-"}, SaverSwitch::none},
        {{"c"}, SaverSwitch::none},
        {{"/x"}, SaverSwitch::none},
        // Only the first argument is looked at.
        {{"--mute", "/c"}, SaverSwitch::none},
        {{"--mute", "/s"}, SaverSwitch::none},
    };
    // The first row has no arguments, so the label must not read args[0] there.
    for (const Case& c : cases) {
        EXPECT_EQ(screensaver_switch(c.args), c.expected) << (c.args.empty() ? "(none)" : c.args[0]);
    }
}

// Neither later argument has an effect: --mute does not reach the options and --bogus does not
// turn the run into an error.
TEST(ReadCommandLine, SaverRunIgnoresTheRest) {
    const std::vector<std::string> args = {"/S", "--mute", "--bogus"};
    const CommandLine line = read_command_line(args);
    EXPECT_EQ(line.action, Action::run);
    // Starts from the defaults and sets the three flags a saver run implies. Mute stays off here,
    // which is how an applied --mute would show up.
    Options expected;
    expected.fullscreen = expected.cover_others = expected.saver = true;
    EXPECT_EQ(line.options, expected);
}

// The quit decision comes before parsing: "--bogus" behind "-C:99" would otherwise be reported as
// an unknown argument, and so would the "77" behind "/p".
TEST(ReadCommandLine, ConfigureAndPreviewQuitWithoutLookingFurther) {
    // Naming the type of the first element fixes the element type of the list; the bare braces
    // after it have no type of their own and convert to it.
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"/c"}, {"/p", "77"}, {"-C:99", "--bogus"}, {"-config"}}) {
        EXPECT_EQ(read_command_line(args).action, Action::quit) << args[0];
    }
}

// "/s:1" is no screensaver switch, so nothing is consumed before parsing and the walk meets it as
// its own first argument. Skipping the first argument here would give a plain run instead of the
// error.
TEST(ReadCommandLine, NoSwitchParsesEveryArgumentIncludingTheFirst) {
    const CommandLine line = read_command_line(std::vector<std::string>{"/s:1"});
    EXPECT_EQ(line.action, Action::error);
    EXPECT_EQ(line.message, with_help("unknown argument /s:1"));
}

// Arguments that end the walk with a message (status 2).
TEST(ParseOptions, ErrorMessages) {
    // Values are checked one by one as they are taken. "--snapshot out x" therefore reports the
    // bad N although K is missing too, while "--snapshot out 5" gets past N and reports the
    // missing value.
    struct Case {
        std::vector<std::string> args;
        // The whole message is compared, including its quoting: a weather name stands in single
        // quotes, a time or a chapter does not. An empty value leaves the message ending in a
        // space.
        std::string message;
    };
    // Times are read as a decimal number whose last two digits are the minutes: 960 would be 9:60
    // and 2400 would be 24:00, so both fail. 4294967296 is one more than 32 bits hold and must
    // fail rather than wrap to 0. For --bench, 20000 20000 x gives the number error because the
    // size is judged only after the third value has been read.
    const Case cases[] = {
        {{"--bogus"}, with_help("unknown argument --bogus")},
        {{"--time=1200"}, with_help("unknown argument --time=1200")},
        {{"--Fullscreen"}, with_help("unknown argument --Fullscreen")},
        {{"--full"}, with_help("unknown argument --full")},
        {{"-hV"}, with_help("unknown argument -hV")},
        {{""}, with_help("unknown argument ")},
        {{"--time"}, with_help("--time needs a value")},
        {{"--weather"}, with_help("--weather needs a value")},
        {{"--scene"}, with_help("--scene needs a value")},
        {{"--chapter"}, with_help("--chapter needs a value")},
        {{"--snapshot"}, with_help("--snapshot needs a value")},
        {{"--snapshot", "out"}, with_help("--snapshot needs a value")},
        {{"--snapshot", "out", "5"}, with_help("--snapshot needs a value")},
        {{"--bench"}, with_help("--bench needs a value")},
        {{"--bench", "640"}, with_help("--bench needs a value")},
        {{"--bench", "640", "480"}, with_help("--bench needs a value")},
        {{"--time", "2400"}, "--time takes HHMM, not 2400"},
        {{"--time", "960"}, "--time takes HHMM, not 960"},
        {{"--time", "12:00"}, "--time takes HHMM, not 12:00"},
        {{"--time", "-100"}, "--time takes HHMM, not -100"},
        {{"--time", ""}, "--time takes HHMM, not "},
        {{"--time", " 930"}, "--time takes HHMM, not  930"},
        {{"--time", "0x10"}, "--time takes HHMM, not 0x10"},
        {{"--time", "4294967296"}, "--time takes HHMM, not 4294967296"},
        {{"--weather", "Calm"}, "unknown weather 'Calm'"},
        {{"--weather", "sunny"}, "unknown weather 'sunny'"},
        {{"--chapter", "4294967296"}, "--chapter takes a number, not 4294967296"},
        {{"--chapter", "-1"}, "--chapter takes a number, not -1"},
        {{"--chapter", "+"}, "--chapter takes a number, not +"},
        {{"--snapshot", "out", "x", "5"}, "--snapshot N must be a number"},
        // K is not read once N has failed.
        {{"--snapshot", "out", "x"}, "--snapshot N must be a number"},
        {{"--snapshot", "out", "5", "x"}, "--snapshot K must be a number"},
        {{"--snapshot", "out", "5", "-1"}, "--snapshot K must be a number"},
        {{"--bench", "x"}, "--bench takes W H N"},
        {{"--bench", "640", "x"}, "--bench takes W H N"},
        {{"--bench", "640", "480", "1.5"}, "--bench takes W H N"},
        // The first failing value ends the walk before later ones are missed.
        {{"--bench", "640", "x", "--help"}, "--bench takes W H N"},
        // A size no screen has is a mistake of the command line, checked
        // once all three values are numbers.
        {{"--bench", "16385", "100", "1"}, "--bench takes a screen size of at most 16384 x 16384, not 16385 x 100"},
        {{"--bench", "100", "4294967295", "0"}, "--bench takes a screen size of at most 16384 x 16384, not 100 x 4294967295"},
        {{"--bench", "20000", "20000", "x"}, "--bench takes W H N"},
        {{"--bench", "20000", "20000", "1", "--help"},
         "--bench takes a screen size of at most 16384 x 16384, not 20000 x 20000"},
    };
    // No row is empty, so args[0] can be used as the label without a guard.
    for (const Case& c : cases) {
        const CommandLine line = parse_options(c.args);
        EXPECT_EQ(line.action, Action::error) << c.args[0];
        EXPECT_EQ(line.message, c.message) << c.args[0];
    }
}

// The first of error, help and version in argument order wins; nothing
// after it is examined.
TEST(ParseOptions, FirstEndingArgumentWins) {
    // Rows put two possible endings into one command line and expect the earlier one, which shows
    // that the walk stops there instead of ranking errors above help or version.
    struct Case {
        std::vector<std::string> args;
        Action action;
        // Empty for help and version: the action alone tells them apart, and message is filled
        // only for errors.
        std::string message;
    };
    // In "--mute --time 99 -V" the walk passes --mute, reads 99 as minute 99 and stops, so -V is
    // not reached. In "--list -V --time" the version ends the walk before the missing value is
    // noticed. The last row shows that 16384 itself is allowed: the size passes and the walk goes
    // on to -V.
    const Case cases[] = {
        {{"--bogus", "--help"}, Action::error, with_help("unknown argument --bogus")},
        {{"--help", "--bogus"}, Action::help, ""},
        {{"-h"}, Action::help, ""},
        {{"-V"}, Action::version, ""},
        {{"--version", "--help"}, Action::version, ""},
        {{"-h", "-V"}, Action::help, ""},
        {{"--mute", "--time", "99", "-V"}, Action::error, "--time takes HHMM, not 99"},
        {{"--list", "-V", "--time"}, Action::version, ""},
        {{"--time", "0930", "--time"}, Action::error, with_help("--time needs a value")},
        {{"--list", "--bench", "20000", "16", "1", "--bogus"}, Action::error,
         "--bench takes a screen size of at most 16384 x 16384, not 20000 x 16"},
        {{"--bogus", "--bench", "20000", "16", "1"}, Action::error, with_help("unknown argument --bogus")},
        {{"-V", "--bench", "20000", "16", "1"}, Action::version, ""},
        {{"--bench", "16384", "16384", "1", "-V"}, Action::version, ""},
    };
    for (const Case& c : cases) {
        const CommandLine line = parse_options(c.args);
        EXPECT_EQ(line.action, c.action) << c.args[0];
        EXPECT_EQ(line.message, c.message) << c.args[0];
    }
}

// Covers command lines that are accepted. Options may come in mixed order and may repeat; the last
// value given replaces the earlier one, so 1200 followed by 0615 leaves 6:15.
TEST(ParseOptions, ValuesAndFlags) {
    struct Case {
        std::vector<std::string> args;
        Options expected;
    };
    // Applies a change to a default Options and returns it. A row then states only what differs
    // from the defaults, and a field set by mistake makes the comparison fail.
    auto with = [](auto change) {
        Options o;
        change(o);
        return o;
    };
    // Numbers may have a plus sign and leading zeros: "+930" is 9:30 and "000000059" is 0:59, so
    // the length of the text is not limited to four digits. Chapter 4294967295 is the largest that
    // fits 32 bits, and chapter 0 is a set value, different from no chapter.
    const Case cases[] = {
        {{}, Options{}},
        {{"--fullscreen", "--cover-others", "--saver", "--mute", "--list", "--debug"}, with([](Options& o) {
             o.fullscreen = o.cover_others = o.saver = o.mute = o.list = o.debug = true;
         })},
        {{"--mute", "--mute"}, with([](Options& o) { o.mute = true; })},
        {{"--time", "0930"}, with([](Options& o) { o.time = ClockTime{9, 30}; })},
        {{"--time", "+930"}, with([](Options& o) { o.time = ClockTime{9, 30}; })},
        {{"--time", "0"}, with([](Options& o) { o.time = ClockTime{0, 0}; })},
        {{"--time", "2359"}, with([](Options& o) { o.time = ClockTime{23, 59}; })},
        {{"--time", "000000059"}, with([](Options& o) { o.time = ClockTime{0, 59}; })},
        {{"--time", "1200", "--time", "0615"}, with([](Options& o) { o.time = ClockTime{6, 15}; })},
        {{"--weather", "storm"}, with([](Options& o) { o.weather = Weather::Storm; })},
        {{"--weather", "rain", "--weather", "fog"}, with([](Options& o) { o.weather = Weather::Fog; })},
        {{"--scene", "a", "--scene", "b"}, with([](Options& o) { o.scene = "b"; })},
        // A value option takes the next argument whatever it looks like.
        {{"--scene", "--list"}, with([](Options& o) { o.scene = "--list"; })},
        {{"--scene", "--help"}, with([](Options& o) { o.scene = "--help"; })},
        {{"--scene", ""}, with([](Options& o) { o.scene = ""; })},
        {{"--snapshot", "-V", "3", "1"}, with([](Options& o) { o.snapshot = SnapshotSpec{"-V", 3, 1}; })},
        {{"--chapter", "0"}, with([](Options& o) { o.chapter = 0u; })},
        {{"--chapter", "4294967295"}, with([](Options& o) { o.chapter = 4294967295u; })},
        {{"--chapter", "007"}, with([](Options& o) { o.chapter = 7u; })},
        {{"--snapshot", "out dir", "+5", "02"}, with([](Options& o) { o.snapshot = SnapshotSpec{"out dir", 5, 2}; })},
        {{"--bench", "640", "480", "0", "--bench", "1", "2", "3"},
         with([](Options& o) { o.bench = BenchSpec{1, 2, 3}; })},
        {{"--list", "--snapshot", "s", "1", "1", "--bench", "8", "6", "2", "--fullscreen"}, with([](Options& o) {
             // An option with several values takes exactly its own: after "s", "1" and "1" the
             // walk reads --bench as an option again, and after 8, 6 and 2 it reads --fullscreen.
             o.list = o.fullscreen = true;
             o.snapshot = SnapshotSpec{"s", 1, 1};
             o.bench = BenchSpec{8, 6, 2};
         })},
        // "/s" is a switch only as the first argument.
        {{"--scene", "/s"}, with([](Options& o) { o.scene = "/s"; })},
    };
    for (const Case& c : cases) {
        const CommandLine line = parse_options(c.args);
        // Stops the test at the first row that is not a run, since its options would have nothing
        // to say; the parser's own message is printed to tell why.
        ASSERT_EQ(line.action, Action::run) << (c.args.empty() ? "(none)" : c.args[0]) << ": " << line.message;
        EXPECT_EQ(line.options, c.expected) << (c.args.empty() ? "(none)" : c.args[0]);
    }
}

// The kind starts in column 34: 32 characters of name and padding, then one space. "fishing" has 7
// characters and gets 25 of padding plus that space. A name of 36 characters is not cut and still
// gets the single space.
TEST(SceneList, NamePaddedToThirtyTwoCharactersThenKind) {
    struct Case {
        std::string name;
        // Whether a chapter is set decides the kind, not its value: chapter 0 prints "chapter 0",
        // and only an unset one prints "everyday".
        std::optional<uint32_t> chapter;
        std::string line;
    };
    const Case cases[] = {
        {"fishing", std::nullopt, "fishing                          everyday\n"},
        {"story_1", 1u, "story_1                          chapter 1\n"},
        {"zero", 0u, "zero                             chapter 0\n"},
        {"abcdefghijklmnopqrstuvwxyz01234", 10u, "abcdefghijklmnopqrstuvwxyz01234  chapter 10\n"},
        {"abcdefghijklmnopqrstuvwxyz012345", std::nullopt, "abcdefghijklmnopqrstuvwxyz012345 everyday\n"},
        {"abcdefghijklmnopqrstuvwxyz0123456789", std::nullopt, "abcdefghijklmnopqrstuvwxyz0123456789 everyday\n"},
        // Padding counts characters: "é" is two bytes but one character.
        {"caf\xC3\xA9", std::nullopt, "caf\xC3\xA9                             everyday\n"},
    };
    for (const Case& c : cases) EXPECT_EQ(scene_list_line(c.name, c.chapter), c.line) << c.name;
}

// The list is neither sorted nor freed of duplicates: b, a, b stays as it is.
TEST(SceneList, OneLinePerSceneInListOrder) {
    // Scenes start without a chapter, so the two left alone are listed as everyday.
    std::vector<Scene> scenes(3);
    scenes[0].name = "b";
    scenes[1].name = "a";
    scenes[1].chapter = 2u;
    scenes[2].name = "b";
    EXPECT_EQ(scene_list_text(scenes),
              "b                                everyday\n"
              "a                                chapter 2\n"
              "b                                everyday\n");
}

}  // namespace
