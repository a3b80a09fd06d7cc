#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <ostream>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "script/default_scenes.h"
#include "script/parser.h"
#include "step_print.h"

// Readable failures: words instead of bytes. Internal linkage, so other
// test files of the program may print these their own way.
static void PrintTo(TimeOfDay v, std::ostream* os) { *os << word_of(v); }
static void PrintTo(Weather v, std::ostream* os) { *os << word_of(v); }
static void PrintTo(EventKind v, std::ostream* os) { *os << word_of(v); }

namespace {

const ParsedScenes& built_in() {
    static const ParsedScenes parsed = parse_scenes("default.scenes", default_scenes_text());
    return parsed;
}

const Scene* find_scene(std::string_view name) {
    for (const Scene& scene : built_in().scenes)
        if (scene.name == name) return &scene;
    return nullptr;
}

// The steps of commands written one after the other, separated by "; ",
// parsed as a scene of their own.
std::vector<Step> steps_of(const std::string& commands) {
    std::string text = "scene x\n";
    size_t at = 0;
    while (at <= commands.size()) {
        size_t end = commands.find("; ", at);
        if (end == std::string::npos) end = commands.size();
        text += "  " + commands.substr(at, end - at) + "\n";
        at = end + 2;
    }
    text += "end\n";
    ParsedScenes parsed = parse_scenes("expected", text);
    EXPECT_TRUE(parsed.errors.empty()) << parsed.errors.front();
    return parsed.scenes.empty() ? std::vector<Step>{} : parsed.scenes.front().steps;
}

const char* const kSceneOrder[] = {
    "arrival", "first_light", "the_albatross", "fog_comes_in", "message_in_a_bottle",
    "the_storm", "ship_in_peril", "writing_back", "the_whales", "supply_day",
    "fishing", "chopping_wood", "the_garden", "cup_of_tea", "keeping_watch",
    "painting_the_tower", "polishing_the_lamp", "night_watch", "to_bed", "morning_stretch",
    "reading_inside", "checking_the_lamp_in_the_storm", "foghorn_duty", "skipping_stones",
    "feeding_the_gulls", "waving_at_a_ship", "whale_spotting", "old_friend", "the_logbook",
    "a_tune", "gull_trouble", "gull_steals_lunch", "gull_steals_the_catch",
    "the_cap_and_the_wind", "crab_at_the_bench", "the_seal_calls", "penguin_parade",
    "cat_on_the_bench", "supper_for_the_cat", "dolphins_passing", "iceberg",
    "something_in_the_water", "visitors_from_far_away", "a_wish", "the_tidewicks",
    "after_the_rain", "soaked", "the_big_one", "an_old_boot", "a_morning_dip", "washing_day",
    "bringing_in_the_washing", "flying_a_kite", "a_jig", "squeezebox_at_dusk", "sweeping_up",
    "out_in_the_rain", "raising_the_flag", "signalling", "keeping_fit", "forty_winks",
    "a_nap_on_the_bench", "hay_fever", "the_prize_carrot", "stargazing", "the_rounds",
    "what_was_that", "mending_the_bench", "netting", "digging", "slippery_steps", "thunder",
    "foghorn_fright", "the_gulls_take_the_lot", "where_is_that_cat", "pacing",
    "a_letter_from_home", "flowers_for_the_window",
};

TEST(DefaultScenes, ParseIntoAllScenesInOrderWithoutMessages) {
    const ParsedScenes& parsed = built_in();
    for (const std::string& error : parsed.errors) ADD_FAILURE() << error;
    std::vector<std::string> names;
    for (const Scene& scene : parsed.scenes) names.push_back(scene.name);
    EXPECT_EQ(names, std::vector<std::string>(std::begin(kSceneOrder), std::end(kSceneOrder)));
}

TEST(DefaultScenes, LayoutOfTheText) {
    std::string_view text = default_scenes_text();
    ASSERT_FALSE(text.empty());
    EXPECT_EQ(text.back(), '\n');
    EXPECT_EQ(text.find('\r'), std::string_view::npos);
    EXPECT_EQ(text.find("\n\n\n"), std::string_view::npos) << "scenes are apart by one empty line";

    std::vector<std::string_view> lines;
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

    const std::string_view version_line =
        "# Version 0.2: the gulls, the cap, the crab, the seal, the penguins, the cat and the rest.";
    bool inside = false;
    int rules_found = 0;
    for (size_t i = 0; i < lines.size(); ++i) {
        std::string_view line = lines[i];
        if (line.starts_with("scene ")) {
            EXPECT_FALSE(inside) << "line " << i + 1;
            EXPECT_TRUE(i == 0 || lines[i - 1].empty() || lines[i - 1].starts_with("# ---"))
                << "line " << i + 1 << " should follow an empty line";
            inside = true;
        } else if (line == "end") {
            EXPECT_TRUE(inside) << "line " << i + 1;
            inside = false;
        } else if (inside) {
            EXPECT_TRUE(line.starts_with("  ") && line.size() > 2 && line[2] != ' ')
                << "line " << i + 1 << " is not indented by two spaces: " << line;
            // Durations carry at most two decimals.
            size_t dot = line.find('.');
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
        if (line == version_line) {
            ++rules_found;
            ASSERT_GT(i, 0u);
            ASSERT_LT(i + 1, lines.size());
            EXPECT_TRUE(lines[i - 1].starts_with("# ---")) << "rule above the version line";
            EXPECT_TRUE(lines[i + 1].starts_with("# ---")) << "rule below the version line";
            EXPECT_EQ(lines[i + 3], "scene gull_trouble");
        }
    }
    EXPECT_FALSE(inside);
    EXPECT_EQ(rules_found, 1);
    size_t story = text.find("the story, one chapter a day");
    size_t everyday = text.find("everyday life");
    ASSERT_NE(story, std::string_view::npos);
    ASSERT_NE(everyday, std::string_view::npos);
    EXPECT_LT(story, text.find("scene arrival"));
    EXPECT_LT(text.find("scene supply_day"), everyday);
    EXPECT_LT(everyday, text.find("scene fishing"));
}

struct HeaderRow {
    const char* name;
    std::vector<TimeOfDay> times;
    std::vector<Weather> weathers;
    uint32_t weight;
    std::optional<uint32_t> chapter;
    uint32_t after;
};

TEST(DefaultScenes, HeadersOfSelectedScenes) {
    using T = TimeOfDay;
    using W = Weather;
    const HeaderRow rows[] = {
        {"arrival", {}, {}, 10, 1, 0},
        {"supply_day", {}, {}, 10, 10, 0},
        {"fishing", {T::Dawn, T::Day, T::Dusk}, {W::Calm, W::Breezy}, 12, std::nullopt, 0},
        {"chopping_wood", {T::Day, T::Dusk}, {W::Calm, W::Breezy, W::Fog}, 10, std::nullopt, 0},
        {"keeping_watch", {}, {}, 10, std::nullopt, 0},
        // the order of a header's words is kept as written
        {"polishing_the_lamp", {T::Dusk, T::Night, T::Dawn}, {}, 10, std::nullopt, 0},
        {"to_bed", {T::Night}, {}, 14, std::nullopt, 0},
        {"reading_inside", {}, {W::Rain, W::Storm, W::Fog}, 12, std::nullopt, 0},
        {"checking_the_lamp_in_the_storm", {}, {W::Storm, W::Rain}, 8, std::nullopt, 0},
        {"whale_spotting", {T::Day}, {W::Calm, W::Breezy}, 3, std::nullopt, 9},
        {"old_friend", {T::Day, T::Dusk}, {W::Calm, W::Breezy}, 4, std::nullopt, 3},
        {"the_cap_and_the_wind", {}, {W::Breezy, W::Storm}, 9, std::nullopt, 0},
        {"the_seal_calls", {T::Dawn, T::Day, T::Dusk}, {W::Calm, W::Breezy}, 8, std::nullopt, 0},
        {"what_was_that", {}, {W::Calm, W::Breezy}, 2, std::nullopt, 0},
        {"pacing", {}, {W::Fog, W::Rain}, 5, std::nullopt, 0},
        {"a_letter_from_home", {T::Day, T::Dusk}, {W::Calm, W::Breezy}, 5, std::nullopt, 5},
        {"flowers_for_the_window", {T::Day}, {W::Calm, W::Breezy}, 4, std::nullopt, 0},
    };
    for (const HeaderRow& row : rows) {
        SCOPED_TRACE(row.name);
        const Scene* scene = find_scene(row.name);
        ASSERT_NE(scene, nullptr);
        EXPECT_EQ(scene->times, row.times);
        EXPECT_EQ(scene->weathers, row.weathers);
        EXPECT_EQ(scene->weight, row.weight);
        EXPECT_EQ(scene->chapter, row.chapter);
        EXPECT_EQ(scene->after, row.after);
    }
}

TEST(DefaultScenes, OnlyThreeScenesWaitForTheStory) {
    std::vector<std::pair<std::string, uint32_t>> later;
    for (const Scene& scene : built_in().scenes)
        if (scene.after != 0) later.emplace_back(scene.name, scene.after);
    std::vector<std::pair<std::string, uint32_t>> expected = {
        {"whale_spotting", 9}, {"old_friend", 3}, {"a_letter_from_home", 5}};
    EXPECT_EQ(later, expected);
}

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
        ASSERT_NE(scene, nullptr);
        EXPECT_EQ(scene->steps, steps_of(commands));
    }
}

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
    const Step* s = &step;
    while (s->kind == StepKind::maybe && s->inner) s = s->inner.get();
    return *s;
}

// An await stands still until its event is over, up to four minutes. So a
// scene awaits only what it started itself, never an event that is never
// busy (the await would be pointless), never the cat's walk home (it stalls
// while the cat shelters from rain), and the seal's clap only once the seal
// is up on its rock (otherwise the clap does not happen at all).
TEST(DefaultScenes, EveryAwaitIsForAnEventTheSceneStartedAndThatEnds) {
    const std::set<EventKind> never_busy = {EventKind::iceberg, EventKind::serpent,
                                            EventKind::aurora, EventKind::rainbow,
                                            EventKind::hat_on};
    int awaits = 0;
    for (const Scene& scene : built_in().scenes) {
        SCOPED_TRACE(scene.name);
        std::set<EventKind> spawned;
        std::set<EventKind> awaited;
        for (const Step& outer : scene.steps) {
            const Step& step = innermost(outer);
            if (step.kind == StepKind::spawn) spawned.insert(step.event);
            if (step.kind != StepKind::await) continue;
            ++awaits;
            std::string event(word_of(step.event));
            EXPECT_TRUE(spawned.count(step.event)) << "await " << event << " before any spawn";
            EXPECT_FALSE(never_busy.count(step.event)) << "await " << event << " never waits";
            EXPECT_NE(step.event, EventKind::cat_home);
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
            std::optional<size_t> came, went;
            for (size_t i = 0; i < scene.steps.size(); ++i) {
                const Step& step = innermost(scene.steps[i]);
                if (step.kind != StepKind::spawn) continue;
                if (step.event == comes && !came) came = i;
                if (step.event == goes) went = i;
            }
            if (came) {
                EXPECT_TRUE(went && *went > *came) << word_of(comes) << " is never sent away";
            }
        }
    }
}

}  // namespace
