/*
 * Feeds short scene texts to parse_scenes and compares what comes back, the scenes kept and the
 * error strings, with exact expected values. Messages are matched whole, with source name and line
 * number, so a change of wording in the parser shows up here. A scene with a bad line is expected
 * to be missing from the result while its neighbours stay. Several tests loop over tables of
 * cases; single-line checks go through only_step, which wraps the line in a scene and returns its
 * one step. The last test runs on a small stack to prove that long step chains need no recursion
 * per level.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "script/parser.h"
#include "small_stack.h"
#include "step_print.h"

namespace {

using Errors = std::vector<std::string>;

// Order and duplicates are kept, so one comparison checks which scenes came back and in what
// sequence.
std::vector<std::string> names(const ParsedScenes& parsed) {
    std::vector<std::string> out;
    for (const Scene& scene : parsed.scenes) out.push_back(scene.name);
    return out;
}

Step only_step(std::string_view line) {
    ParsedScenes parsed = parse_scenes("t", "scene s\n" + std::string(line) + "\nend\n");
    // ASSERT macros return without a value, so they can't be used in a function that returns a
    // Step; EXPECT records the failure and the size check below guards the indexing.
    EXPECT_EQ(parsed.errors, Errors{}) << line;
    if (parsed.scenes.size() != 1 || parsed.scenes[0].steps.size() != 1) {
        ADD_FAILURE() << "no single step from: " << line;
        return {};
    }
    return parsed.scenes[0].steps[0];
}

// Builds the expected step by hand, without the parser. Fields other than kind and spot stay at
// Step's defaults.
Step walk_to(std::string_view spot) {
    Step step;
    step.kind = StepKind::walk;
    step.spot = spot;
    return step;
}

TEST(Parser, EmptyAndCommentOnlyTexts) {
    // Covers no text at all, bare line feeds, indented comments, and white space with a carriage
    // return: none may open a scene or count as an unknown word.
    for (std::string_view text : {"", "\n\n", "# nothing here\n   # nor here", " \t\r\n"}) {
        ParsedScenes parsed = parse_scenes("a.scenes", text);
        EXPECT_TRUE(parsed.scenes.empty());
        EXPECT_EQ(parsed.errors, Errors{});
    }
}

TEST(Parser, SceneWithDefaultsAndStepsInOrder) {
    ParsedScenes parsed = parse_scenes("a.scenes",
                                       "scene morning\n"
                                       "  walk bench\n"
                                       "\tpose wave sit  # and sit down\n"
                                       "  wait 2\n"
                                       "end\n");
    // Fatal assertions come first here because the lines below index into the vectors and would
    // read past the end if parsing had failed.
    ASSERT_EQ(parsed.errors, Errors{});
    ASSERT_EQ(parsed.scenes.size(), 1u);
    const Scene& scene = parsed.scenes[0];
    EXPECT_EQ(scene.name, "morning");
    EXPECT_TRUE(scene.times.empty());
    EXPECT_TRUE(scene.weathers.empty());
    // An absent chapter is nullopt, not 0, because "chapter 0" is a valid header that the Headers
    // test expects to store as 0.
    EXPECT_EQ(scene.chapter, std::nullopt);
    EXPECT_EQ(scene.weight, 10u);
    EXPECT_EQ(scene.after, 0u);
    ASSERT_EQ(scene.steps.size(), 3u);
    EXPECT_EQ(scene.steps[0], walk_to("bench"));
    EXPECT_EQ(scene.steps[1].kind, StepKind::pose);
    EXPECT_EQ(scene.steps[1].leg, LegPosition::sit);
    // The text gives seconds and the step stores ticks, 20 to the second: "wait 2" becomes 40.
    EXPECT_EQ(scene.steps[2].ticks, 40u);
}

TEST(Parser, Headers) {
    ParsedScenes parsed = parse_scenes("h.scenes",
                                       "scene a\n"
                                       "time dawn night\n"
                                       "weather fog fog rain\n"
                                       "walk bench\n"
                                       "weight 0 extra\n"
                                       "chapter 0\n"
                                       "after +0012\n"
                                       "time day\n"
                                       "end\n"
                                       "scene b\n"
                                       "weather storm\n"
                                       "time night\n"
                                       "chapter 3\n"
                                       "weight 4294967295\n"
                                       "time\n"
                                       "weather\n"
                                       "hide\n"
                                       "end\n");
    ASSERT_EQ(parsed.errors, Errors{});
    ASSERT_EQ(parsed.scenes.size(), 2u);
    const Scene& a = parsed.scenes[0];
    // A repeated header replaces the earlier one: "time dawn night" followed by "time day" leaves
    // Day alone. Replacement still works after the walk command.
    EXPECT_EQ(a.times, std::vector<TimeOfDay>{TimeOfDay::Day});
    // Duplicates inside one header are kept, so fog appears twice. The extra parentheses stop the
    // preprocessor from splitting the braced list at its commas into several macro arguments.
    EXPECT_EQ(a.weathers, (std::vector<Weather>{Weather::Fog, Weather::Fog, Weather::Rain}));
    // Zero is a valid weight, and the word "extra" after the number is ignored.
    EXPECT_EQ(a.weight, 0u);
    EXPECT_EQ(a.chapter, 0u);
    // A plus sign and leading zeros are accepted and the number is read as decimal: "+0012" gives
    // 12, where an octal reading would give 10.
    EXPECT_EQ(a.after, 12u);
    const Scene& b = parsed.scenes[1];
    // A bare "time" or "weather" is no error: it empties the list, so the earlier night and storm
    // are gone.
    EXPECT_TRUE(b.times.empty());
    EXPECT_TRUE(b.weathers.empty());
    EXPECT_EQ(b.chapter, 3u);
    // The largest 32-bit unsigned value is still accepted; one more, 4294967296, is rejected in
    // HeaderFailuresDropTheScene.
    EXPECT_EQ(b.weight, 4294967295u);
}

TEST(Parser, HeaderFailuresDropTheScene) {
    struct Case {
        std::string_view header;
        std::string_view message;
    };
    // Words are case sensitive, and one bad word spoils a header even after a good one, as in
    // "calm Storm". Numbers must be whole, unsigned decimals that fit 32 bits; a lone "+" has no
    // digits and counts as no number.
    const Case cases[] = {
        {"time day noon", "unknown time of day 'noon'"},
        {"time Dawn", "unknown time of day 'Dawn'"},
        {"weather calm Storm", "unknown weather 'Storm'"},
        {"weight", "weight needs a number"},
        {"weight -1", "weight needs a number"},
        {"weight 1.5", "weight needs a number"},
        {"weight 4294967296", "weight needs a number"},
        {"weight  0x1", "weight needs a number"},
        {"after", "after needs a number"},
        {"after ten", "after needs a number"},
        {"chapter", "chapter needs a number"},
        {"chapter +", "chapter needs a number"},
    };
    for (const Case& c : cases) {
        std::string text = "scene x\nwalk bench\n" + std::string(c.header) + "\nwait 1\nend\n";
        ParsedScenes parsed = parse_scenes("s", text);
        EXPECT_TRUE(parsed.scenes.empty()) << c.header;
        EXPECT_EQ(parsed.errors, Errors{"s:3: " + std::string(c.message)}) << c.header;
    }
}

TEST(Parser, OneBadCommandDropsItsSceneOnly) {
    ParsedScenes parsed = parse_scenes("a.scenes",
                                       "scene first\n"    // 1
                                       "walk bench\n"     // 2
                                       "wait 1\n"         // 3
                                       "jump\n"           // 4
                                       "hide\n"           // 5
                                       "walk moon\n"      // 6
                                       "appear jetty\n"   // 7
                                       "dance 1\n"        // 8
                                       "face left\n"      // 9
                                       "sound bell\n"     // 10
                                       "leave\n"          // 11
                                       "end\n"            // 12
                                       "scene second\n"   // 13
                                       "hide\n"           // 14
                                       "end\n");          // 15
    EXPECT_EQ(parsed.errors, Errors{"a.scenes:6: unknown spot 'moon'"});
    EXPECT_EQ(names(parsed), std::vector<std::string>{"second"});
}

// A failed scene is still parsed to its end, so an author sees each mistake in one run instead of
// one per attempt.
TEST(Parser, EveryBadLineOfAFailedSceneIsReported) {
    ParsedScenes parsed = parse_scenes("f",
                                       "scene a\n"
                                       "weight x\n"
                                       "walk\n"
                                       "after y\n"
                                       "end\n");
    EXPECT_EQ(parsed.errors, (Errors{"f:2: weight needs a number", "f:3: 'walk' needs more arguments",
                                     "f:4: after needs a number"}));
    EXPECT_TRUE(parsed.scenes.empty());
}

TEST(Parser, StateMachine) {
    struct Case {
        std::string_view name;
        std::string_view text;
        std::vector<std::string> scenes;  // names of the returned scenes, in order
        // Compared in order: messages with a line number follow the text, and the one for a scene
        // left open comes last, without a number.
        Errors errors;
    };
    const Case cases[] = {
        {"scene inside a scene keeps the first open",
         "scene a\nwalk bench\nscene b\nwait 1\nend\n",
         {"a"},
         {"x:3: 'scene' inside a scene: missing 'end'"}},
        {"scene inside a failed scene leaves it failed",
         "scene a\njump x\nscene b\nwait 1\nend\n",
         {},
         {"x:2: jump takes a number of hops", "x:3: 'scene' inside a scene: missing 'end'"}},
        {"a nameless scene opens nothing",
         "scene\nwalk bench\nend\n",
         {},
         {"x:1: scene needs a name", "x:2: 'walk' outside a scene", "x:3: 'end' outside a scene"}},
        {"words after the name and after end are ignored",
         "scene a b c\nhide\nend of it\n",
         {"a"},
         {}},
        {"a scene without commands",
         "\n# headers only\nscene quiet\ntime night\nweight 3\nend\n",
         {},
         {"x:6: scene quiet has no commands"}},
        {"a failed scene without commands gets one message",
         "scene a\nweight x\nend\n",
         {},
         {"x:2: weight needs a number"}},
        {"a new scene clears the failed mark",
         "scene a\nwalk x\nend\nscene b\nhide\nend\n",
         {"b"},
         {"x:2: unknown spot 'x'"}},
        {"scenes of one name are all kept, in order of their end",
         "scene twin\nhide\nend\nscene other\nhide\nend\nscene twin\nleave\nend\n",
         {"twin", "other", "twin"},
         {}},
        {"lines outside a scene",
         "end\nwalk bench\ntime day\nweight 3\n",
         {},
         {"x:1: 'end' outside a scene", "x:2: 'walk' outside a scene", "x:3: 'time' outside a scene",
          "x:4: 'weight' outside a scene"}},
        {"capitalised keywords are not keywords",
         "Scene a\nscene b\nEnd\nhide\nend\nEnd\n",
         {},
         {"x:1: 'Scene' outside a scene", "x:3: unknown command 'End'", "x:6: 'End' outside a scene"}},
        {"a scene open at the end of the text",
         "scene a\nhide\nend\nscene late\nhide\n",
         {"a"},
         {"x: scene late has no 'end'"}},
        {"the end-of-text message follows the located ones",
         "scene late\nwalk\n",
         {},
         {"x:2: 'walk' needs more arguments", "x: scene late has no 'end'"}},
        {"a byte-order mark is a character of the first word",
         "\xef\xbb\xbfscene a\nhide\nend\n",
         {},
         {"x:1: '\xef\xbb\xbfscene' outside a scene", "x:2: 'hide' outside a scene",
          "x:3: 'end' outside a scene"}},
        {"headers may stand between commands",
         "scene a\nhide\ntime dusk\nleave\nweather rain\nend\n",
         {"a"},
         {}},
    };
    for (const Case& c : cases) {
        ParsedScenes parsed = parse_scenes("x", c.text);
        EXPECT_EQ(names(parsed), c.scenes) << c.name;
        EXPECT_EQ(parsed.errors, c.errors) << c.name;
    }
}

TEST(Parser, CommentsStartAtAnyHash) {
    EXPECT_EQ(only_step("walk bench # to the bench"), walk_to("bench"));
    EXPECT_EQ(only_step("walk bench#x"), walk_to("bench"));
    EXPECT_EQ(only_step("walk bench #"), walk_to("bench"));
    // The hash needs no space before it, so the name is "a" and "end#" still closes the scene.
    ParsedScenes parsed = parse_scenes("c", "scene a#b\nhide\nend#\n");
    EXPECT_EQ(names(parsed), std::vector<std::string>{"a"});
}

TEST(Parser, LineEndings) {
    // Has a blank line, a comment, a failed scene, a good one, and an open scene whose last line
    // lacks a line feed.
    const std::string lf = "scene a\n\n# note\nwalk bench\nwait x\nend\nscene b\nhide\nend\nscene c";
    std::string crlf;
    // Turns each line feed into a carriage return plus line feed and copies other characters as
    // they are.
    for (char ch : lf) crlf += ch == '\n' ? std::string("\r\n") : std::string(1, ch);
    const Errors expected = {"p:5: 'x' is not a number of seconds", "p: scene c has no 'end'"};
    for (const std::string& text : {lf, crlf}) {
        ParsedScenes parsed = parse_scenes("p", text);
        EXPECT_EQ(names(parsed), std::vector<std::string>{"b"});
        EXPECT_EQ(parsed.errors, expected);
    }
    // A last line without a line feed still counts.
    ParsedScenes last = parse_scenes("p", "scene a\nhide\nend");
    EXPECT_EQ(names(last), std::vector<std::string>{"a"});
    ParsedScenes last_crlf = parse_scenes("p", "scene a\r\nhide\r\nend\r");
    EXPECT_EQ(names(last_crlf), std::vector<std::string>{"a"});
    // A carriage return elsewhere is white space like any other.
    EXPECT_EQ(only_step("walk\rbench\r\r"), walk_to("bench"));
}

TEST(Parser, EveryUnicodeWhiteSpaceSeparatesWords) {
    // Above ASCII, the separators are UTF-8 sequences of two or three bytes, so the parser has to
    // recognise whole sequences rather than single bytes.
    const std::string_view spaces[] = {
        "\t", "\v", "\f", "\r", " ", "\xc2\x85", "\xc2\xa0", "\xe1\x9a\x80",
        "\xe2\x80\x80", "\xe2\x80\x81", "\xe2\x80\x82", "\xe2\x80\x83", "\xe2\x80\x84",
        "\xe2\x80\x85", "\xe2\x80\x86", "\xe2\x80\x87", "\xe2\x80\x88", "\xe2\x80\x89",
        "\xe2\x80\x8a", "\xe2\x80\xa8", "\xe2\x80\xa9", "\xe2\x80\xaf", "\xe2\x81\x9f",
        "\xe3\x80\x80",
    };
    for (std::string_view space : spaces) {
        std::string sp(space);
        // The separator also leads, doubles and trails, which checks that runs of it create no
        // empty words.
        EXPECT_EQ(only_step(sp + "walk" + sp + sp + "bench" + sp), walk_to("bench"))
            << "separator bytes " << testing::PrintToString(sp);
    }
}

TEST(Parser, OtherCharactersDoNotSeparateWords) {
    struct Case {
        std::string_view line;
        std::string_view message;
    };
    // Literals are split after some hex escapes because the escape would otherwise swallow the "b"
    // and "e" of "bench" as further hex digits. Malformed UTF-8 is an ordinary part of a word and
    // must reach the message byte for byte: a lone \xa0 is one unknown spot, whereas \xc2\xa0
    // would be a space.
    const Case cases[] = {
        {"walk\xe2\x80\x8b" "bench", "unknown command 'walk\xe2\x80\x8b" "bench'"},  // zero-width space
        {"walk\xe1\xa0\x8e" "bench", "unknown command 'walk\xe1\xa0\x8e" "bench'"},  // vowel separator
        {"walk\x1f" "bench", "unknown command 'walk\x1f" "bench'"},
        {"walk\xef\xbb\xbf" "bench", "unknown command 'walk\xef\xbb\xbf" "bench'"},  // no-break zero width
        {"walk \xa0", "unknown spot '\xa0'"},                  // a lone continuation byte
        {"walk \xc2", "unknown spot '\xc2'"},                  // cut-off sequence
        {"walk \xe0\x80\xa0x", "unknown spot '\xe0\x80\xa0x'"},  // overlong form of a space
        {"walk \xff\xfe", "unknown spot '\xff\xfe'"},
        {"walk \xe2\x80", "unknown spot '\xe2\x80'"},
    };
    for (const Case& c : cases) {
        ParsedScenes parsed = parse_scenes("u", "scene a\n" + std::string(c.line) + "\nend\n");
        EXPECT_EQ(parsed.errors, Errors{"u:2: " + std::string(c.message)}) << c.message;
    }
}

TEST(Parser, SourceNameAndLineNumbersInMessages) {
    ParsedScenes parsed = parse_scenes("/home/k/.config/x/scenes/my scenes.scenes",
                                       "# one\n\n\nscene a\r\n\r\nwait\n");
    EXPECT_EQ(parsed.errors, (Errors{"/home/k/.config/x/scenes/my scenes.scenes:6: 'wait' needs more arguments",
                                     "/home/k/.config/x/scenes/my scenes.scenes: scene a has no 'end'"}));
}

TEST(Parser, DeepMaybeChainInASceneText) {
    // The stack is 1 MiB, about 10 bytes for each of the 100000 levels, too little for even one
    // call frame per level.
    run_on_small_stack([] {
        constexpr size_t depth = 100000;
        std::string text = "scene deep\n";
        // Each "maybe 99" takes the rest of the line as its inner step, so the whole line forms
        // one step nested 100000 deep around "sound bell".
        for (size_t i = 0; i < depth; ++i) text += "maybe 99 ";
        text += "sound bell\nend\n";
        ParsedScenes parsed = parse_scenes("d", text);
        ASSERT_EQ(parsed.errors, Errors{});
        ASSERT_EQ(parsed.scenes.size(), 1u);
        ASSERT_EQ(parsed.scenes[0].steps.size(), 1u);
        size_t levels = 0;
        const Step* s = &parsed.scenes[0].steps[0];
        // Walks the chain with a plain pointer, borrowed from parsed, and stops at the first step
        // that isn't a maybe.
        for (; s->kind == StepKind::maybe; s = s->inner.get()) ++levels;
        EXPECT_EQ(levels, depth);
        EXPECT_EQ(s->sound, SoundKind::bell);

        // Copying and comparing must manage the full depth too, and so must destruction, since
        // copies and parsed are destroyed when the lambda returns, still on the small stack.
        std::vector<Scene> copies(2, parsed.scenes[0]);
        EXPECT_EQ(copies[1].steps[0], parsed.scenes[0].steps[0]);
    });
}

}  // namespace
