/*
 * Checks the built-in scene text in two forms: as raw characters, for layout and a few blocks
 * quoted word for word, and as parsed scenes, for headers and steps. The parse happens once and
 * the tests share its result read-only, so they do not depend on the order they run in. Expected
 * story steps are written as short command strings and put through the same parser, so steps are
 * compared with steps. Everyday scenes are held more loosely: their steps become short text marks,
 * and only the marks an account names must be present. The remaining tests check rules across all
 * scenes, such as which events may be awaited.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "script/default_scenes.h"
#include "script/parser.h"
#include "step_print.h"

namespace {

// The function-local static is filled on the first call and lives until the program ends, so
// references and pointers into it stay good in every test. Parse errors are kept in the result and
// not checked here; ParseIntoAllScenesInOrderWithoutMessages reports them.
const ParsedScenes& built_in() {
    static const ParsedScenes parsed = parse_scenes("default.scenes", default_scenes_text());
    return parsed;
}

// Returns the first scene of that name as a pointer into the shared result, so callers must not
// delete it. An unknown name gives nullptr, which the callers assert against before they read the
// steps.
const Scene* find_scene(std::string_view name) {
    for (const Scene& scene : built_in().scenes)
        if (scene.name == name) return &scene;
    return nullptr;
}

// The steps of commands written one after the other, separated by "; ",
// parsed as a scene of their own.
std::vector<Step> steps_of(const std::string& commands) {
    // The commands are wrapped as a complete scene because parse_scenes takes whole scenes. "hide;
    // pose down" becomes the lines "scene x", "  hide", "  pose down" and "end"; the name x never
    // matters, since only the steps are returned.
    std::string text = "scene x\n";
    size_t at = 0;
    // For "hide; pose down" (15 characters) the separator is found at 4, so the first piece is
    // "hide" and at moves to 6. The next search finds nothing, end becomes 15, the piece is "pose
    // down", and at becomes 17, which ends the loop. With at equal to the size, substr still gives
    // an empty piece, so an empty string adds one line of two spaces.
    while (at <= commands.size()) {
        size_t end = commands.find("; ", at);
        if (end == std::string::npos) end = commands.size();
        text += "  " + commands.substr(at, end - at) + "\n";
        at = end + 2;
    }
    text += "end\n";
    ParsedScenes parsed = parse_scenes("expected", text);
    // The streamed part is evaluated only when the expectation fails, that is when there is at
    // least one error, so front() is never called on an empty list.
    EXPECT_TRUE(parsed.errors.empty()) << parsed.errors.front();
    // The expectation above does not stop the function, so a failed parse can get here with no
    // scene at all. The empty list then keeps front() from being called on nothing, and the
    // caller's comparison with a scene that has steps fails as well.
    return parsed.scenes.empty() ? std::vector<Step>{} : parsed.scenes.front().steps;
}

// Every scene's headers: times and weathers as their words in the order
// written ("" = any), weight, chapter (0 = none; no built-in story scene is
// chapter 0) and after.
struct HeaderRow {
    const char* name;
    const char* times;
    const char* weathers;
    uint32_t weight;
    uint32_t chapter;
    uint32_t after;
};

// Rows stand in the order of the scenes in the text, and EveryHeaderAsListed pairs them by index,
// so a new scene needs its row at the same position. The order of words inside a row counts too:
// "rain storm fog" and "storm rain" are compared as written. A new scene also changes the count of
// 78 in TheTenChaptersComeFirstEachOnce.
const HeaderRow kHeaders[] = {
    {"arrival", "", "", 10, 1, 0},
    {"first_light", "", "", 10, 2, 0},
    {"the_albatross", "", "", 10, 3, 0},
    {"fog_comes_in", "", "", 10, 4, 0},
    {"message_in_a_bottle", "", "", 10, 5, 0},
    {"the_storm", "", "", 10, 6, 0},
    {"ship_in_peril", "", "", 10, 7, 0},
    {"writing_back", "", "", 10, 8, 0},
    {"the_whales", "", "", 10, 9, 0},
    {"supply_day", "", "", 10, 10, 0},
    {"fishing", "dawn day dusk", "calm breezy", 12, 0, 0},
    {"chopping_wood", "day dusk", "calm breezy fog", 10, 0, 0},
    {"the_garden", "dawn day", "calm breezy", 8, 0, 0},
    {"cup_of_tea", "day dusk", "calm breezy", 9, 0, 0},
    {"keeping_watch", "", "", 10, 0, 0},
    {"painting_the_tower", "day", "calm", 6, 0, 0},
    {"polishing_the_lamp", "dusk night dawn", "", 10, 0, 0},
    {"night_watch", "night", "", 8, 0, 0},
    {"to_bed", "night", "", 14, 0, 0},
    {"morning_stretch", "dawn", "", 10, 0, 0},
    {"reading_inside", "", "rain storm fog", 12, 0, 0},
    {"checking_the_lamp_in_the_storm", "", "storm rain", 8, 0, 0},
    {"foghorn_duty", "", "fog", 10, 0, 0},
    {"skipping_stones", "day dusk", "calm", 6, 0, 0},
    {"feeding_the_gulls", "dawn day", "calm breezy", 6, 0, 0},
    {"waving_at_a_ship", "day dusk", "calm breezy", 5, 0, 0},
    {"whale_spotting", "day", "calm breezy", 3, 0, 9},
    {"old_friend", "day dusk", "calm breezy", 4, 0, 3},
    {"the_logbook", "", "calm breezy fog", 8, 0, 0},
    {"a_tune", "dusk night", "calm", 5, 0, 0},
    {"gull_trouble", "dawn day dusk", "calm breezy", 9, 0, 0},
    {"gull_steals_lunch", "day", "calm breezy fog", 8, 0, 0},
    {"gull_steals_the_catch", "dawn day dusk", "calm breezy", 7, 0, 0},
    {"the_cap_and_the_wind", "", "breezy storm", 9, 0, 0},
    {"crab_at_the_bench", "day dusk", "calm breezy fog", 7, 0, 0},
    {"the_seal_calls", "dawn day dusk", "calm breezy", 8, 0, 0},
    {"penguin_parade", "dawn day dusk", "", 6, 0, 0},
    {"cat_on_the_bench", "day dusk", "calm breezy fog", 8, 0, 0},
    {"supper_for_the_cat", "dawn dusk", "calm breezy fog", 7, 0, 0},
    {"dolphins_passing", "dawn day dusk", "calm breezy", 5, 0, 0},
    {"iceberg", "dawn day dusk", "calm breezy rain", 3, 0, 0},
    {"something_in_the_water", "", "calm breezy", 4, 0, 0},
    {"visitors_from_far_away", "night", "calm breezy", 3, 0, 0},
    {"a_wish", "night", "calm breezy", 6, 0, 0},
    {"the_tidewicks", "night", "calm breezy", 5, 0, 0},
    {"after_the_rain", "day", "calm breezy", 3, 0, 0},
    {"soaked", "", "breezy rain storm", 8, 0, 0},
    {"the_big_one", "dawn day dusk", "calm breezy", 7, 0, 0},
    {"an_old_boot", "dawn day dusk", "calm breezy fog", 6, 0, 0},
    {"a_morning_dip", "dawn day", "calm", 5, 0, 0},
    {"washing_day", "day", "calm breezy", 6, 0, 0},
    {"bringing_in_the_washing", "dusk", "calm breezy fog", 5, 0, 0},
    {"flying_a_kite", "day dusk", "breezy", 7, 0, 0},
    {"a_jig", "day dusk", "calm breezy", 6, 0, 0},
    {"squeezebox_at_dusk", "dusk night", "calm breezy", 7, 0, 0},
    {"sweeping_up", "dawn day", "calm breezy fog", 6, 0, 0},
    {"out_in_the_rain", "", "rain", 9, 0, 0},
    {"raising_the_flag", "dawn", "", 9, 0, 0},
    {"signalling", "day", "calm breezy", 5, 0, 0},
    {"keeping_fit", "dawn day", "calm breezy", 6, 0, 0},
    {"forty_winks", "day", "calm", 6, 0, 0},
    {"a_nap_on_the_bench", "day dusk", "calm breezy", 7, 0, 0},
    {"hay_fever", "dawn day", "calm breezy", 5, 0, 0},
    {"the_prize_carrot", "day", "calm breezy", 5, 0, 0},
    {"stargazing", "night", "calm breezy", 7, 0, 0},
    {"the_rounds", "night", "", 8, 0, 0},
    {"what_was_that", "", "calm breezy", 2, 0, 0},
    {"mending_the_bench", "day", "calm breezy fog", 5, 0, 0},
    {"netting", "dawn day dusk", "calm breezy", 5, 0, 0},
    {"digging", "day", "calm breezy", 5, 0, 0},
    {"slippery_steps", "", "rain fog", 6, 0, 0},
    {"thunder", "", "storm", 9, 0, 0},
    {"foghorn_fright", "", "fog", 7, 0, 0},
    {"the_gulls_take_the_lot", "dawn day", "calm breezy", 5, 0, 0},
    {"where_is_that_cat", "dusk night", "calm breezy fog", 5, 0, 0},
    {"pacing", "", "fog rain", 5, 0, 0},
    {"a_letter_from_home", "day dusk", "calm breezy", 5, 0, 5},
    {"flowers_for_the_window", "day", "calm breezy", 4, 0, 0},
};


// Each parser message becomes a failure of its own, so one run shows them all. Comparing the whole
// list of names then catches a scene that is missing, extra, repeated or out of place.
TEST(DefaultScenes, ParseIntoAllScenesInOrderWithoutMessages) {
    const ParsedScenes& parsed = built_in();
    for (const std::string& error : parsed.errors) ADD_FAILURE() << error;
    std::vector<std::string> names;
    for (const Scene& scene : parsed.scenes) names.push_back(scene.name);
    std::vector<std::string> expected;
    for (const HeaderRow& row : kHeaders) expected.push_back(row.name);
    EXPECT_EQ(names, expected);
}

// Works on the raw text, since parsed scenes no longer show blank lines, indentation or comments.
// The text is cut into lines, the three opening comment lines are checked, and then one pass
// follows whether the current line lies inside a scene and applies the rule for that place.
// Searches in the whole text at the end settle the order of the sections.
TEST(DefaultScenes, LayoutOfTheText) {
    std::string_view text = default_scenes_text();
    // Fatal, because back() on an empty view is undefined.
    ASSERT_FALSE(text.empty());
    EXPECT_EQ(text.back(), '\n');
    EXPECT_EQ(text.find('\r'), std::string_view::npos);
    // Three newlines in a row mean two empty lines one after the other; a single empty line
    // between scenes is only two newlines.
    EXPECT_EQ(text.find("\n\n\n"), std::string_view::npos) << "scenes are apart by one empty line";

    std::vector<std::string_view> lines;
    // The entries are views into the text without their newline. As the text ends in a newline, at
    // lands exactly on text.size() after the last line, so no empty entry is added at the end.
    for (size_t at = 0; at < text.size();) {
        size_t end = text.find('\n', at);
        lines.push_back(text.substr(at, end - at));
        at = end + 1;
    }
    ASSERT_GE(lines.size(), 3u);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(lines[i].substr(0, 2), "# ") << lines[i];
    EXPECT_NE(lines[0].find("Tidewick"), std::string_view::npos);
    EXPECT_EQ(lines[1], "# Format: see README.md. Times are in seconds.");
    EXPECT_NE(lines[2].find("~/.config/tidewick/scenes/*.scenes"), std::string_view::npos);

    // Compared with whole lines, so any change to the wording of that comment in the scene text
    // has to be made here too.
    const std::string_view version_line =
        "# Version 0.2: the gulls, the cap, the crab, the seal, the penguins, the cat and the rest.";
    // True from a "scene " line until its "end". A second "scene " line while it is true means the
    // scene before was not closed, and an "end" while it is false has nothing to close.
    bool inside = false;
    int rules_found = 0;
    for (size_t i = 0; i < lines.size(); ++i) {
        std::string_view line = lines[i];
        if (line.starts_with("scene ")) {
            EXPECT_FALSE(inside) << "line " << i + 1;
            // The test for i == 0 comes first so that lines[i - 1] is not read for the very first
            // line. Besides an empty line, a "# ---" rule may stand directly above a scene.
            EXPECT_TRUE(i == 0 || lines[i - 1].empty() || lines[i - 1].starts_with("# ---"))
                << "line " << i + 1 << " should follow an empty line";
            inside = true;
        } else if (line == "end") {
            EXPECT_TRUE(inside) << "line " << i + 1;
            inside = false;
        } else if (inside) {
            // The indent must be exactly two spaces: a third space fails, and so does a line of
            // nothing but two spaces. Empty lines and comments starting in the first column fail
            // here as well, so inside a scene they are not allowed.
            EXPECT_TRUE(line.starts_with("  ") && line.size() > 2 && line[2] != ' ')
                << "line " << i + 1 << " is not indented by two spaces: " << line;
            // Durations carry at most two decimals.
            size_t dot = line.find('.');
            // Counts the digits directly after the first dot of the line. "swing wave up 0.4 3"
            // gives 1 and passes, "1.25" would give 2 and pass, and "0.125" would give 3 and fail.
            // A line without a dot is skipped.
            if (dot != std::string_view::npos) {
                size_t digits = 0;
                while (dot + 1 + digits < line.size() && line[dot + 1 + digits] >= '0' &&
                       line[dot + 1 + digits] <= '9')
                    ++digits;
                EXPECT_LE(digits, 2u) << "line " << i + 1;
            }
        } else {
            EXPECT_TRUE(line.empty() || line.starts_with("#")) << "line " << i + 1 << ": " << line;
        }
        // Stands outside the chain of branches above, because the version line is a comment and
        // has already passed through the last of them.
        if (line == version_line) {
            ++rules_found;
            ASSERT_GT(i, 0u);
            ASSERT_LT(i + 1, lines.size());
            EXPECT_TRUE(lines[i - 1].starts_with("# ---")) << "rule above the version line";
            EXPECT_TRUE(lines[i + 1].starts_with("# ---")) << "rule below the version line";
            EXPECT_EQ(lines[i + 3], "scene gull_trouble");
        }
    }
    // Still true here would mean that the last scene has no "end".
    EXPECT_FALSE(inside);
    EXPECT_EQ(rules_found, 1);
    size_t story = text.find("the story, one chapter a day");
    size_t everyday = text.find("everyday life");
    // Both headings have to be found before their positions are compared. A failed find gives
    // npos, the largest size_t, so a missing everyday heading would otherwise count as lying after
    // supply_day.
    ASSERT_NE(story, std::string_view::npos);
    ASSERT_NE(everyday, std::string_view::npos);
    EXPECT_LT(story, text.find("scene arrival"));
    EXPECT_LT(text.find("scene supply_day"), everyday);
    EXPECT_LT(everyday, text.find("scene fishing"));
}

// Joins the words with single spaces, so a scene for day and dusk gives "day dusk". An empty list
// gives "", which is how the table writes "any". One template serves both times and weathers
// because word_of is called on the element type.
template <typename T>
std::string words_of(const std::vector<T>& list) {
    std::string out;
    for (T v : list) out += (out.empty() ? "" : " ") + std::string(word_of(v));
    return out;
}

TEST(DefaultScenes, EveryHeaderAsListed) {
    const std::vector<Scene>& scenes = built_in().scenes;
    // Fatal, because the loop uses one index for both lists and a different length would let it
    // run past the end of the table.
    ASSERT_EQ(scenes.size(), std::size(kHeaders));
    for (size_t i = 0; i < scenes.size(); ++i) {
        const HeaderRow& row = kHeaders[i];
        SCOPED_TRACE(row.name);
        EXPECT_EQ(scenes[i].name, row.name);
        EXPECT_EQ(words_of(scenes[i].times), row.times);
        EXPECT_EQ(words_of(scenes[i].weathers), row.weathers);
        EXPECT_EQ(scenes[i].weight, row.weight);
        // The table has no optional, so its 0 is turned into nullopt here. A row with 3 expects
        // the chapter to be 3, and a row with 0 expects none to be set.
        EXPECT_EQ(scenes[i].chapter, row.chapter ? std::optional<uint32_t>(row.chapter) : std::nullopt);
        EXPECT_EQ(scenes[i].after, row.after);
    }
}

// Repeats the nonzero entries of the after column on purpose as a closed list in text order.
// Giving another scene an after value therefore needs a change here as well as in its kHeaders
// row.
TEST(DefaultScenes, OnlyThreeScenesWaitForTheStory) {
    std::vector<std::pair<std::string, uint32_t>> later;
    for (const Scene& scene : built_in().scenes)
        if (scene.after != 0) later.emplace_back(scene.name, scene.after);
    std::vector<std::pair<std::string, uint32_t>> expected = {
        {"whale_spotting", 9}, {"old_friend", 3}, {"a_letter_from_home", 5}};
    EXPECT_EQ(later, expected);
}

// The chapter has to equal the position plus one, so index 0 is chapter 1 and index 9 is chapter
// 10. That rules out gaps, repeats and swapped chapters, and each scene from index 10 on must have
// no chapter. The fixed count of 78 has to be raised when a scene is added.
TEST(DefaultScenes, TheTenChaptersComeFirstEachOnce) {
    const std::vector<Scene>& scenes = built_in().scenes;
    ASSERT_EQ(scenes.size(), 78u);
    for (size_t i = 0; i < scenes.size(); ++i) {
        if (i < 10)
            EXPECT_EQ(scenes[i].chapter, std::optional<uint32_t>(static_cast<uint32_t>(i + 1)))
                << scenes[i].name;
        else
            EXPECT_FALSE(scenes[i].chapter.has_value()) << scenes[i].name;
    }
}

// Story chapters are pinned completely: each step, its values and its place in the sequence must
// match. The expected strings hold only commands; the headers of these scenes are checked through
// kHeaders.
TEST(DefaultScenes, StoryChaptersCommandByCommand) {
    const std::pair<const char*, const char*> chapters[] = {
        {"arrival",
         "hide; spawn boat_in; await boat_in; appear jetty_end; face right; pose forward; "
         "hold crate; wait 1.5; think home 3; walk cottage_door; enter cottage; wait 4; "
         "exit cottage; walk steps_top; face left; pose wave; swing wave up 0.4 3; "
         "spawn boat_out; sound horn; pose down; wait 3"},
        {"first_light",
         "walk tower_door; enter tower; wait 3; gallery; hold rag; pose forward; "
         "swing forward up 0.5 6; walk gallery_right; swing forward up 0.5 5; hold nothing; "
         "think lamp 3; think star 3; leave; wait 2; exit tower"},
        {"the_albatross",
         "walk lookout; face right; spawn albatross_in; await albatross_in; think bird 3; "
         "hold fish; pose forward; wait 4; hold nothing; pose down; think heart 4; wait 3; "
         "spawn albatross_out; pose wave; swing wave up 0.4 3; pose down; await albatross_out"},
        {"fog_comes_in",
         "set-weather fog; walk tower_door; think question 2; enter tower; "
         "sound foghorn; wait 6; sound foghorn; wait 6; spawn ship; sound foghorn; wait 6; "
         "think ship 3; sound foghorn; wait 6; exit tower"},
        {"message_in_a_bottle",
         "spawn bottle_in; walk jetty_end; face right; await bottle_in; pose forward; "
         "hold bottle; think question 3; hold letter; wait 2; think letter 3; walk bench; "
         "pose forward sit; wait 5; think heart 3; pose down stand"},
        {"the_storm",
         "set-weather storm; hold lantern; pose forward; walk tower_door; enter tower; wait 3; "
         "gallery; hold lantern; pose forward; wait 4; think storm 3; leave; wait 4; "
         "exit tower; walk cottage_door; enter cottage; wait 6"},
        {"ship_in_peril",
         "walk tower_door; enter tower; wait 2; gallery; walk gallery_right; face right; "
         "spawn ship_close; think question 2; hold lantern; pose up; swing up wave 0.4 6; "
         "sound bell; swing up wave 0.4 6; sound bell; await ship_close; hold nothing; "
         "pose down; think heart 3; leave; exit tower"},
        {"writing_back",
         "walk bench; pose forward sit; hold letter; wait 4; hold pen; wait 5; think letter 3; "
         "hold bottle; pose down stand; walk jetty_end; face right; pose up; wait 1; "
         "spawn bottle_out; hold nothing; pose forward; await bottle_out; pose wave; "
         "swing wave up 0.4 3; pose down"},
        {"the_whales",
         "walk lookout; face left; spawn whales; hold scope; pose forward; wait 6; "
         "hold nothing; think whale 4; pose wave; swing wave up 0.5 4; pose down; wait 3; "
         "think heart 3; await whales"},
        {"supply_day",
         "walk steps_top; face left; spawn boat_in; think ship 3; walk jetty_end; "
         "await boat_in; face left; pose forward; wait 2; hold parcel; wait 1; hold letter; "
         "think heart 4; face right; pose wave; swing wave up 0.4 3; spawn boat_out; "
         "sound horn; hold parcel; pose forward; walk cottage_door; enter cottage; wait 5"},
    };
    for (const auto& [name, commands] : chapters) {
        SCOPED_TRACE(name);
        const Scene* scene = find_scene(name);
        // Fatal, because the next line reads through the pointer. A misspelt or removed chapter
        // therefore ends the test, and the chapters after it are not compared in that run.
        ASSERT_NE(scene, nullptr);
        EXPECT_EQ(scene->steps, steps_of(commands));
    }
}

// Searches the raw text for whole blocks, from the "scene" line to "end", so header order, spaces
// and the way numbers are written all count here. These are also the three everyday scenes that
// have no entry in the accounts further down.
TEST(DefaultScenes, QuotedScenesLineByLine) {
    const std::pair<const char*, const char*> quoted[] = {
        {"to_bed",
         "scene to_bed\n  time night\n  weight 14\n  walk cottage_door\n  enter cottage\n"
         "  wait 6\n  think zzz 6\n  wait 20\nend\n"},
        {"reading_inside",
         "scene reading_inside\n  weather rain storm fog\n  weight 12\n  walk cottage_door\n"
         "  enter cottage\n  wait 15\n  maybe 30 think tea 3\n  wait 10\nend\n"},
        {"painting_the_tower",
         "scene painting_the_tower\n  time day\n  weather calm\n  weight 6\n"
         "  walk tower_side\n  face right\n  hold brush\n  swing forward up 0.6 12\n"
         "  hold nothing\n  pose down\n  wait 1\nend\n"},
    };
    for (const auto& [name, block] : quoted) {
        SCOPED_TRACE(name);
        EXPECT_NE(default_scenes_text().find(block), std::string_view::npos)
            << "the text does not hold these lines as written:\n" << block;
    }
}

// The named scenes mark the limits and all others must lie strictly between them, with 6 to 32
// steps. A maybe counts as one step together with the command behind it: reading_inside has walk,
// enter, wait, maybe and wait, which makes 5. A new scene outside the range needs its own branch.
TEST(DefaultScenes, LongestAndShortestScenes) {
    const std::vector<Scene>& scenes = built_in().scenes;
    ASSERT_FALSE(scenes.empty());
    for (const Scene& scene : scenes) {
        SCOPED_TRACE(scene.name);
        if (scene.name == "the_seal_calls") {
            EXPECT_EQ(scene.steps.size(), 33u);
        } else if (scene.name == "to_bed" || scene.name == "reading_inside") {
            EXPECT_EQ(scene.steps.size(), 5u);
        } else {
            EXPECT_LT(scene.steps.size(), 33u);
            EXPECT_GT(scene.steps.size(), 5u);
        }
    }
}

// The step a maybe would run, or the step itself.
const Step& innermost(const Step& step) {
    // A pointer is used because a reference cannot be moved on to the next step. The loop goes
    // through maybes nested in maybes, and a maybe without an inner step is returned as it is. The
    // result refers into the step passed in and is good only as long as that step lives.
    const Step* s = &step;
    while (s->kind == StepKind::maybe && s->inner) s = s->inner.get();
    return *s;
}

// An await stands still until its event is over, up to four minutes. So a
// scene awaits only what it started itself, never an event that is never
// busy (the await would be pointless), and the seal's clap only once the
// seal is up on its rock (otherwise the clap does not happen at all).
TEST(DefaultScenes, EveryAwaitIsForAnEventTheSceneStartedAndThatEnds) {
    const std::set<EventKind> never_busy = {EventKind::iceberg, EventKind::serpent,
                                            EventKind::aurora, EventKind::rainbow,
                                            EventKind::hat_on};
    // Counted so that the test cannot pass merely because no await was found in any scene.
    int awaits = 0;
    for (const Scene& scene : built_in().scenes) {
        SCOPED_TRACE(scene.name);
        // Both sets start empty for each scene, so an event spawned by one scene does not entitle
        // another to await it.
        std::set<EventKind> spawned;
        std::set<EventKind> awaited;
        for (const Step& outer : scene.steps) {
            // Maybes are looked through on both sides: a spawn that happens only by chance counts
            // as started, and an await behind a maybe is held to the same rules as a plain one.
            const Step& step = innermost(outer);
            // The steps are walked in order and the set is filled on the way, so an await placed
            // before its spawn finds nothing and fails. Events are not taken out again, which lets
            // one spawn serve several awaits.
            if (step.kind == StepKind::spawn) spawned.insert(step.event);
            if (step.kind != StepKind::await) continue;
            ++awaits;
            std::string event(word_of(step.event));
            EXPECT_TRUE(spawned.count(step.event)) << "await " << event << " before any spawn";
            EXPECT_FALSE(never_busy.count(step.event)) << "await " << event << " never waits";
            // A spawn of seal_in is not enough here; it must have been awaited earlier in the same
            // scene. That is why awaited is filled only after this check, at the end of the loop
            // body.
            if (step.event == EventKind::seal_clap) {
                EXPECT_TRUE(awaited.count(EventKind::seal_in)) << "the seal is not up yet";
            }
            awaited.insert(step.event);
        }
    }
    EXPECT_GT(awaits, 0);
}

// Things that come and stay until sent away are sent away by the scene
// that brought them, so the next scene does not find a crab on the bench.
TEST(DefaultScenes, VisitorsThatStayAreSentAway) {
    const std::pair<EventKind, EventKind> pairs[] = {
        {EventKind::boat_in, EventKind::boat_out},
        {EventKind::albatross_in, EventKind::albatross_out},
        {EventKind::crab_in, EventKind::crab_out},
        {EventKind::seal_in, EventKind::seal_out},
    };
    for (const Scene& scene : built_in().scenes) {
        SCOPED_TRACE(scene.name);
        for (const auto& [comes, goes] : pairs) {
            // came keeps the index of the first arrival and went that of the last departure. In
            // arrival, boat_in is step 1 and boat_out step 17, so the pair passes. A scene that
            // spawns only the departure leaves came empty and is not checked.
            std::optional<size_t> came, went;
            for (size_t i = 0; i < scene.steps.size(); ++i) {
                const Step& step = innermost(scene.steps[i]);
                if (step.kind != StepKind::spawn) continue;
                if (step.event == comes && !came) came = i;
                if (step.event == goes) went = i;
            }
            if (came) {
                // went is tested before it is read, so an arrival without a departure fails in the
                // same way as a departure that comes too early.
                EXPECT_TRUE(went && *went > *came) << word_of(comes) << " is never sent away";
            }
        }
    }
}

// What a step shows of itself to the summary check below: the spot, prop,
// event, picture, sound, flag, place or posture it names. A step behind a
// maybe is marked with its percentage, so "35%spawn:fish_jump" is a fish
// that jumps in 35 of 100 runs, and an unconditional spawn does not count
// for it.
void add_marks(const Step& step, const std::string& prefix, std::vector<std::string>& out) {
    // Puts the chances gathered so far in front of each mark. The prefix is empty for a step that
    // stands directly in the scene.
    auto mark = [&](std::string text) { out.push_back(prefix + text); };
    switch (step.kind) {
        case StepKind::walk: mark("at:" + std::string(step.spot)); break;
        case StepKind::run: mark("run:" + std::string(step.spot)); break;
        case StepKind::appear: mark("appear:" + std::string(step.spot)); break;
        // Leaves two marks so that an account can ask for either: a_morning_dip wants just "jump",
        // while crab_at_the_bench wants "jump:3". Wait and swing work the same way, with a bare
        // mark and a more exact one.
        case StepKind::jump:
            mark("jump");
            mark("jump:" + std::to_string(step.hops));
            break;
        case StepKind::set:
            mark("set:" + std::string(word_of(step.flag)) + (step.on ? "_on" : "_off"));
            break;
        case StepKind::dive: mark("dive"); break;
        case StepKind::chase: mark("chase"); break;
        case StepKind::dance: mark("dance"); break;
        case StepKind::look_around: mark("look-around"); break;
        case StepKind::pose:
            mark("pose:" + std::string(word_of(step.arm)));
            // The leg posture is optional in a pose, so "pose forward sit" gives both
            // "pose:forward" and "leg:sit", while "pose forward" gives only the first.
            if (step.leg) mark("leg:" + std::string(word_of(*step.leg)));
            break;
        // A hold without a prop is written as "hold:nothing", so putting a thing down leaves a
        // mark too.
        case StepKind::hold: mark("hold:" + step.prop.value_or("nothing")); break;
        case StepKind::wait:
            mark("wait");
            // The number is in ticks, not in the seconds of the scene text, so "wait:160" in the
            // account of flying_a_kite means 160 ticks.
            mark("wait:" + std::to_string(step.ticks));
            break;
        case StepKind::swing:
            mark("swing");
            if (step.sound) mark("swing:" + std::string(word_of(*step.sound)));
            break;
        case StepKind::think: mark("think:" + step.picture); break;
        case StepKind::spawn: mark("spawn:" + std::string(word_of(step.event))); break;
        case StepKind::await: mark("await:" + std::string(word_of(step.event))); break;
        case StepKind::enter: mark("enter:" + std::string(word_of(step.place))); break;
        case StepKind::exit: mark("exit:" + std::string(word_of(step.place))); break;
        case StepKind::gallery: mark("gallery"); break;
        case StepKind::sound: mark("sound:" + std::string(word_of(*step.sound))); break;
        case StepKind::maybe:
            // The inner step is marked by the same function with the chance added to the prefix,
            // so "maybe 30 think tea 3" gives "30%think:tea". Chances of nested maybes line up
            // from the outside in, as in "50%30%think:tea".
            if (step.inner) add_marks(*step.inner, prefix + std::to_string(step.percent) + "%", out);
            break;
        // Kinds without a case leave no mark, so an account cannot ask for them.
        default: break;
    }
}

// Each everyday scene keeps what its account names: where it happens, what
// he holds, what comes, what he thinks of, what is heard, and the chances.
// A mark written twice must be there twice.
TEST(DefaultScenes, EverydayScenesKeepWhatTheirAccountNames) {
    // An account is a list of marks separated by single spaces. It does not fix their order, and
    // steps it leaves out may be added or changed freely. The percentage is part of the mark, so
    // changing a chance from 35 to 40 in a scene breaks its account if the mark is named there.
    const std::pair<const char*, const char*> accounts[] = {
        {"fishing", "at:jetty_end hold:rod 35%spawn:fish_jump 40%think:fish hold:fish enter:cottage"},
        {"chopping_wood", "at:woodpile hold:axe swing:chop swing:chop 25%pose:head 25%wait hold:logs enter:cottage"},
        {"the_garden", "at:garden hold:can 20%spawn:gull_bomb 50%think:carrot"},
        {"cup_of_tea", "hold:cup at:bench leg:sit 20%spawn:gull_bomb 30%spawn:cat_come 50%think:tea 30%think:home"},
        {"keeping_watch",
         "at:lookout hold:scope 15%spawn:dolphins 10%spawn:iceberg 30%spawn:ship 50%think:ship"},
        {"polishing_the_lamp", "gallery at:gallery_right hold:rag swing swing 40%think:star"},
        {"night_watch",
         "gallery hold:scope 30%spawn:shooting_star 8%spawn:aurora 40%think:star 20%think:ship"},
        {"morning_stretch", "exit:cottage pose:up think:sun"},
        {"checking_the_lamp_in_the_storm", "hold:lantern enter:tower exit:tower enter:cottage"},
        {"foghorn_duty", "enter:tower sound:foghorn sound:foghorn exit:tower"},
        {"skipping_stones", "at:jetty_end spawn:stone 50%think:heart"},
        {"feeding_the_gulls", "hold:bucket spawn:gulls await:gulls"},
        {"waving_at_a_ship", "at:lookout spawn:ship pose:wave sound:horn"},
        {"whale_spotting", "at:lookout spawn:whales hold:scope"},
        {"old_friend", "at:lookout spawn:albatross_in spawn:albatross_out pose:wave"},
        {"the_logbook", "at:bench hold:book hold:pen 30%spawn:cat_come"},
        {"a_tune", "at:bench leg:sit think:note"},
        {"gull_trouble", "at:garden spawn:gull_bomb hold:rag set:splat_off look-around"},
        {"gull_steals_lunch", "at:bench hold:sandwich spawn:gull_thief"},
        {"gull_steals_the_catch", "at:jetty_end 60%spawn:fish_jump hold:fish spawn:gull_thief"},
        {"the_cap_and_the_wind", "at:garden spawn:hat_off chase spawn:hat_on"},
        {"crab_at_the_bench", "at:bench hold:book spawn:crab_in jump:3 spawn:crab_out"},
        {"the_seal_calls",
         "at:jetty_end spawn:seal_in spawn:fish_toss spawn:fish_toss spawn:seal_clap spawn:seal_clap "
         "pose:wave spawn:seal_out"},
        {"penguin_parade", "at:bench leg:sit hold:cup spawn:penguins look-around"},
        {"cat_on_the_bench", "at:bench leg:sit spawn:cat_come spawn:cat_home"},
        {"supper_for_the_cat", "hold:fish at:woodpile leg:crouch spawn:cat_come"},
        {"dolphins_passing", "at:lookout spawn:dolphins pose:cheer jump:2 pose:wave"},
        {"iceberg", "spawn:iceberg gallery think:penguin"},
        {"something_in_the_water", "at:tower_side spawn:periscope think:question look-around"},
        {"visitors_from_far_away", "at:garden spawn:ufo run:cottage_door enter:cottage await:ufo exit:cottage"},
        {"a_wish", "at:bench spawn:shooting_star 60%spawn:shooting_star think:star think:heart"},
        {"the_tidewicks", "at:lookout spawn:aurora leg:floor 50%spawn:shooting_star"},
        {"after_the_rain", "at:steps_top spawn:rainbow pose:cheer"},
        {"soaked",
         "at:lookout spawn:wave set:shiver_on run:cottage_door enter:cottage set:shiver_off set:wet_off"},
        {"the_big_one", "at:jetty_end spawn:fish_jump dive appear:jetty_end set:shiver_on"},
        {"an_old_boot", "at:jetty_end hold:rod hold:boot sound:splash"},
        {"a_morning_dip", "at:jetty_end jump dive appear:jetty_end set:shiver_on run:cottage_door enter:cottage"},
        {"washing_day", "at:line hold:sock set:washing_on 50%think:sun"},
        {"bringing_in_the_washing", "at:line set:washing_off hold:bucket"},
        {"flying_a_kite", "at:flagpole hold:kite wait:160"},
        {"a_jig", "at:tower_side hold:squeezebox set:music_on sound:tune dance dance"},
        {"squeezebox_at_dusk", "at:bench leg:sit hold:squeezebox 60%spawn:cat_come"},
        {"sweeping_up", "at:cottage_door hold:broom at:woodpile at:steps_top"},
        {"out_in_the_rain", "hold:umbrella at:lookout at:bench 40%think:rain"},
        {"raising_the_flag", "at:flagpole hold:flag"},
        {"signalling", "at:lookout spawn:ship hold:flag sound:horn"},
        {"keeping_fit", "at:steps_top swing jump:5 leg:crouch"},
        {"forty_winks", "at:lookout leg:lie sound:snore spawn:crab_in"},
        {"a_nap_on_the_bench", "at:bench leg:sit sound:snore 60%spawn:gull_bomb hold:rag 60%swing"},
        {"hay_fever", "at:lookout hold:flowers sound:sneeze sound:sneeze jump jump"},
        {"the_prize_carrot", "at:garden hold:carrot leg:floor pose:cheer jump"},
        {"stargazing", "at:lookout hold:scope 60%spawn:shooting_star think:moon"},
        {"the_rounds", "hold:lantern at:jetty_end at:lookout 30%think:star"},
        {"what_was_that", "at:lookout hold:scope spawn:serpent"},
        {"mending_the_bench", "at:bench hold:hammer leg:sit"},
        {"netting", "hold:net 50%spawn:fish_jump 40%spawn:gull_thief"},
        {"digging", "at:garden hold:spade hold:can 50%think:carrot"},
        {"slippery_steps", "at:steps_top leg:floor think:anger"},
        {"thunder", "at:woodpile hold:logs sound:thunder run:cottage_door enter:cottage"},
        {"foghorn_fright", "at:bench hold:cup sound:foghorn"},
        {"the_gulls_take_the_lot", "hold:bucket spawn:gulls spawn:gull_thief await:gulls"},
        {"where_is_that_cat", "hold:fish spawn:cat_come await:cat_come look-around"},
        {"pacing", "at:steps_top at:tower_side"},
        {"a_letter_from_home", "at:bench hold:letter think:home"},
        {"flowers_for_the_window", "at:flagpole hold:flowers enter:cottage"},
    };
    for (const auto& [name, account] : accounts) {
        SCOPED_TRACE(name);
        const Scene* scene = find_scene(name);
        ASSERT_NE(scene, nullptr);
        std::vector<std::string> marks;
        for (const Step& step : scene->steps) add_marks(step, "", marks);
        // The loop cuts one mark at a time off the front of this view. At the last mark find gives
        // npos, so substr takes all that is left, and the view is then set to empty to end the
        // loop.
        std::string_view rest = account;
        while (!rest.empty()) {
            size_t space = rest.find(' ');
            std::string wanted(rest.substr(0, space));
            rest = space == std::string_view::npos ? std::string_view{} : rest.substr(space + 1);
            auto found = std::find(marks.begin(), marks.end(), wanted);
            if (found == marks.end()) {
                // Not fatal, so one run names all missing marks of all the scenes.
                ADD_FAILURE() << "missing " << wanted;
            } else {
                // A mark that has been matched is removed so that it cannot serve twice: the two
                // "swing:chop" of chopping_wood need two separate swing steps with that sound.
                marks.erase(found);
            }
        }
    }
}

}  // namespace
