/*
 * Checks how script lines turn into steps, and how those steps are copied, compared and destroyed.
 * A line is cut into words and parsed, and the result is compared with a step built by hand from a
 * default one, with just the fields filled in that the command sets. Refused lines are checked by
 * the exact text of their error. The expected times count 20 ticks to the second. The last tests
 * are about ownership: a maybe step owns the step it wraps, so copying, assigning and dropping
 * have to follow the whole chain.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "script/step.h"
#include "small_stack.h"
#include "step_print.h"

namespace {

// Test lines use single spaces between words.
std::vector<std::string_view> split(std::string_view line) {
    // The views point into the caller's text, so that text has to outlive them. An empty line
    // gives an empty list.
    std::vector<std::string_view> words;
    size_t at = 0;
    // The end of the line acts as a last space. For "jump" the search finds nothing, space becomes
    // 4, the word is taken from 0 to 4, and at becomes 5, which ends the loop. The check that
    // space is past at drops the empty word a trailing space would leave.
    while (at <= line.size()) {
        size_t space = line.find(' ', at);
        if (space == std::string_view::npos) space = line.size();
        if (space > at) words.push_back(line.substr(at, space - at));
        at = space + 1;
    }
    return words;
}

// The list of words is a temporary that is gone once this returns, so the step must not refer to
// it. The characters still belong to the line.
Expected<Step> parse_line(std::string_view line) { return parse_step(split(line)); }

// Fields that the fill leaves alone keep their defaults, so an expected step also states that the
// parser has left them alone.
template <typename Fill>
Step make(StepKind kind, Fill fill) {
    Step step;
    step.kind = kind;
    fill(step);
    return step;
}
Step make(StepKind kind) {
    return make(kind, [](Step&) {});
}
// Takes the inner step by value and moves it into its box, so nested calls pass one chain
// outwards. The percentage is stored as given: limiting it to 100 is the parser's work, which is
// why the row for "maybe 250" passes 100 here.
Step maybe(uint32_t percent, Step inner) {
    Step step;
    step.kind = StepKind::maybe;
    step.percent = percent;
    step.inner = box_step(std::move(inner));
    return step;
}

// Hops are held between 1 and 20: "jump" and "jump 0" both give 1, and "jump 25" gives 20. Words
// left over after a complete command are ignored, as in "dive now". In swing the first time is the
// period and the second the duration, so "0.25 3" gives 5 and 60 ticks.
TEST(Step, CommandsAndTheirPayloads) {
    struct Case {
        std::string_view line;
        Step expected;
    };
    const Case cases[] = {
        {"walk bench", make(StepKind::walk, [](Step& s) { s.spot = "bench"; })},
        {"run gallery_right", make(StepKind::run, [](Step& s) { s.spot = "gallery_right"; })},
        {"appear jetty_end now", make(StepKind::appear, [](Step& s) { s.spot = "jetty_end"; })},
        {"jump", make(StepKind::jump, [](Step& s) { s.hops = 1; })},
        {"jump 0", make(StepKind::jump, [](Step& s) { s.hops = 1; })},
        {"jump +3", make(StepKind::jump, [](Step& s) { s.hops = 3; })},
        {"jump 020", make(StepKind::jump, [](Step& s) { s.hops = 20; })},
        {"jump 25", make(StepKind::jump, [](Step& s) { s.hops = 20; })},
        {"jump 4294967295", make(StepKind::jump, [](Step& s) { s.hops = 20; })},
        {"set music on", make(StepKind::set, [](Step& s) { s.flag = Flag::music; s.on = true; })},
        {"set washing off", make(StepKind::set, [](Step& s) { s.flag = Flag::washing; s.on = false; })},
        {"dive now", make(StepKind::dive)},
        {"chase hat", make(StepKind::chase)},
        {"dance 2", make(StepKind::dance, [](Step& s) { s.ticks = 40; })},
        {"look-around 0.5", make(StepKind::look_around, [](Step& s) { s.ticks = 10; })},
        {"wait 1 extra words", make(StepKind::wait, [](Step& s) { s.ticks = 20; })},
        {"face right", make(StepKind::face, [](Step& s) { s.right = true; })},
        {"face left", make(StepKind::face, [](Step& s) { s.right = false; })},
        {"pose wave", make(StepKind::pose, [](Step& s) { s.arm = ArmPosition::wave; })},
        {"pose carry lie", make(StepKind::pose, [](Step& s) {
             s.arm = ArmPosition::carry;
             s.leg = LegPosition::lie;
         })},
        {"hold nothing", make(StepKind::hold)},
        {"hold squeezebox", make(StepKind::hold, [](Step& s) { s.prop = "squeezebox"; })},
        {"swing up down 1 2", make(StepKind::swing, [](Step& s) {
             s.arm = ArmPosition::up;
             s.arm_b = ArmPosition::down;
             s.period = 20;
             s.duration = 40;
         })},
        {"swing out low 0.25 3 chop", make(StepKind::swing, [](Step& s) {
             s.arm = ArmPosition::out;
             s.arm_b = ArmPosition::low;
             s.period = 5;
             s.duration = 60;
             s.sound = SoundKind::chop;
         })},
        {"think zzz 3", make(StepKind::think, [](Step& s) { s.picture = "zzz"; s.ticks = 60; })},
        {"spawn fish_toss", make(StepKind::spawn, [](Step& s) { s.event = EventKind::fish_toss; })},
        {"await boat_in", make(StepKind::await, [](Step& s) { s.event = EventKind::boat_in; })},
        {"enter tower", make(StepKind::enter, [](Step& s) { s.place = Place::tower; })},
        {"exit cottage", make(StepKind::exit, [](Step& s) { s.place = Place::cottage; })},
        {"gallery please", make(StepKind::gallery)},
        {"leave", make(StepKind::leave)},
        {"hide", make(StepKind::hide)},
        {"sound sneeze", make(StepKind::sound, [](Step& s) { s.sound = SoundKind::sneeze; })},
        {"set-weather fog", make(StepKind::set_weather, [](Step& s) { s.weather = Weather::Fog; })},
        {"maybe 250 sound bell",
         maybe(100, make(StepKind::sound, [](Step& s) { s.sound = SoundKind::bell; }))},
        {"maybe 0 dive", maybe(0, make(StepKind::dive))},
        {"maybe +07 maybe 30 jump 2",
         maybe(7, maybe(30, make(StepKind::jump, [](Step& s) { s.hops = 2; })))},
    };
    for (const Case& c : cases) {
        Expected<Step> step = parse_line(c.line);
        // Must stop here on a refused line, because the next check dereferences the step. It ends
        // the whole test, so later rows are not tried.
        ASSERT_TRUE(step) << c.line << ": " << step.error;
        EXPECT_EQ(*step, c.expected) << c.line;
    }
}

// Pins the numeric value of a sample of kinds from 0 to 24. Inserting or reordering a kind shifts
// those after it and shows up here.
TEST(Step, KindsAreNumberedInKeywordOrder) {
    struct Case {
        std::string_view line;
        int kind;
    };
    const Case cases[] = {
        {"walk bench", 0},  {"jump", 2},         {"chase hat", 5},   {"look-around 1", 7},
        {"pose up", 9},     {"wait 1", 11},      {"swing up down 1 1", 12},
        {"think sun 1", 13}, {"await ship", 15}, {"exit tower", 17}, {"leave", 19},
        {"hide", 21},       {"set-weather rain", 23}, {"maybe 1 hide", 24},
    };
    for (const Case& c : cases) {
        Expected<Step> step = parse_line(c.line);
        ASSERT_TRUE(step) << c.line;
        EXPECT_EQ(static_cast<int>(step->kind), c.kind) << c.line;
        // Goes back from the kind to its keyword. The spelling has to match the typed one, so
        // "look-around" keeps its hyphen although the member is look_around.
        EXPECT_EQ(keyword_of(step->kind), split(c.line)[0]);
    }
}

TEST(Step, SpotKeepsTheRowsOwnName) {
    // The world finds the row again by this text long after the line is gone.
    std::string line = "walk lookout";
    Expected<Step> step = parse_line(line);
    ASSERT_TRUE(step);
    // Overwrites the line in place, at the same length so that the buffer is kept. A spot that
    // still pointed into the line would now read "xxxxxxx".
    line.assign(line.size(), 'x');
    // Compares addresses, not text: a copy of the name would pass the text check below but fail
    // this one.
    EXPECT_EQ(step->spot.data(), find_spot("lookout")->name.data());
    EXPECT_EQ(step->spot, "lookout");
}

// Words are judged from left to right and the first problem is the one reported. "set loud" names
// the unknown flag although on or off is missing too, while "set music" gets past the flag and
// then reports the missing word. A problem behind a maybe prefix is reported as if the inner
// command stood alone. Keywords and names are case-sensitive.
TEST(Step, Messages) {
    struct Case {
        std::string_view line;
        std::string_view message;
    };
    const Case cases[] = {
        {"Walk bench", "unknown command 'Walk'"},
        {"look_around 1", "unknown command 'look_around'"},
        {"set_weather calm", "unknown command 'set_weather'"},
        {"walk", "'walk' needs more arguments"},
        {"walk Jetty", "unknown spot 'Jetty'"},
        {"run", "'run' needs more arguments"},
        {"appear nowhere", "unknown spot 'nowhere'"},
        {"jump -1", "jump takes a number of hops"},
        {"jump 1.5", "jump takes a number of hops"},
        {"jump +", "jump takes a number of hops"},
        {"jump 4294967296", "jump takes a number of hops"},
        {"set", "'set' needs more arguments"},
        {"set music", "'set' needs more arguments"},
        {"set loud", "unknown flag 'loud'"},
        {"set loud on", "unknown flag 'loud'"},
        {"set music maybe", "set music on or off, not 'maybe'"},
        {"set wet On", "set wet on or off, not 'On'"},
        {"chase", "'chase' needs more arguments"},
        {"chase cat", "chase hat, not 'cat'"},
        {"dance", "'dance' needs more arguments"},
        {"look-around soon", "'soon' is not a number of seconds"},
        {"wait -1", "-1 seconds is out of range"},
        {"face", "'face' needs more arguments"},
        {"face up", "face left or right, not 'up'"},
        {"pose", "'pose' needs more arguments"},
        {"pose sideways", "unknown arm position 'sideways'"},
        {"pose wave dance", "unknown leg position 'dance'"},
        {"hold", "'hold' needs more arguments"},
        {"hold Lantern", "unknown prop 'Lantern'"},
        {"hold heart", "unknown prop 'heart'"},
        {"swing", "'swing' needs more arguments"},
        {"swing up", "'swing' needs more arguments"},
        {"swing up down", "'swing' needs more arguments"},
        {"swing up down 1", "'swing' needs more arguments"},
        {"swing up sideways 1", "unknown arm position 'sideways'"},
        {"swing up down x 2", "'x' is not a number of seconds"},
        {"swing up down 1 4000", "4000 seconds is out of range"},
        {"swing up down 1 2 loud", "unknown sound 'loud'"},
        {"think", "'think' needs more arguments"},
        {"think heart", "'think' needs more arguments"},
        {"think nothing 1", "unknown picture 'nothing'"},
        {"think lantern", "unknown picture 'lantern'"},
        {"think heart 1s", "'1s' is not a number of seconds"},
        {"spawn", "'spawn' needs more arguments"},
        {"spawn kraken", "unknown actor 'kraken'"},
        {"await Ship", "unknown actor 'Ship'"},
        {"enter", "'enter' needs more arguments"},
        {"exit shed", "unknown place 'shed'"},
        {"sound", "'sound' needs more arguments"},
        {"sound Bell", "unknown sound 'Bell'"},
        {"set-weather", "'set-weather' needs more arguments"},
        {"set-weather Calm", "unknown weather 'Calm'"},
        {"maybe", "'maybe' needs more arguments"},
        {"maybe x sound bell", "maybe needs a percentage"},
        {"maybe -5 sound bell", "maybe needs a percentage"},
        {"maybe 50", "maybe needs a command after the percentage"},
        {"maybe 50 walk", "'walk' needs more arguments"},
        {"maybe 50 maybe", "'maybe' needs more arguments"},
        {"maybe 50 maybe 2", "maybe needs a command after the percentage"},
        {"maybe 50 maybe 20 Walk bench", "unknown command 'Walk'"},
        {"maybe 50 maybe 20 walk Bench", "unknown spot 'Bench'"},
    };
    for (const Case& c : cases) {
        Expected<Step> step = parse_line(c.line);
        // Carries on after a failure, since the error can be read either way and the step itself
        // is not touched.
        EXPECT_FALSE(step) << c.line;
        EXPECT_EQ(step.error, c.message) << c.line;
    }
}

// Seconds are multiplied by 20, rounded with halves away from zero, and raised to at least 1 tick.
// The range 0 to 3600 is checked on the seconds, before rounding: "-0.01" would round to 0 ticks
// but is refused, while "-0" passes because it is not below zero. Text that reads as a number but
// is infinite, not a number or too large gets the range message; text that is not wholly a number
// gets the other one.
TEST(Step, Seconds) {
    struct Case {
        std::string_view word;
        uint32_t ticks;            // when accepted
        std::string_view message;  // when refused
    };
    const Case cases[] = {
        {"1", 20, ""},
        {"0", 1, ""},
        {"-0", 1, ""},
        {"0.0", 1, ""},
        {"0.05", 1, ""},
        {"0.075", 2, ""},   // 1.5 ticks rounds away from zero
        {"0.125", 3, ""},   // 2.5 ticks too, not to the even 2
        {"0.12", 2, ""},    // 2.4 ticks
        {"3600", 72000, ""},
        {"+2", 40, ""},
        {".5", 10, ""},
        {"5.", 100, ""},
        {"1e2", 2000, ""},
        {"25E-1", 50, ""},
        {"1e-60", 1, ""},   // too small for f32: zero, not an error
        {"3600.5", 0, "3600.5 seconds is out of range"},
        {"3601", 0, "3601 seconds is out of range"},
        {"-1", 0, "-1 seconds is out of range"},
        {"-0.01", 0, "-0.01 seconds is out of range"},
        {"inf", 0, "inf seconds is out of range"},
        {"-infinity", 0, "-infinity seconds is out of range"},
        {"nan", 0, "nan seconds is out of range"},
        {"1e60", 0, "1e60 seconds is out of range"},
        {"+1e999999999999", 0, "+1e999999999999 seconds is out of range"},
        {"1,5", 0, "'1,5' is not a number of seconds"},
        {"2s", 0, "'2s' is not a number of seconds"},
        {".", 0, "'.' is not a number of seconds"},
        {"+", 0, "'+' is not a number of seconds"},
        {"e5", 0, "'e5' is not a number of seconds"},
        {"1e", 0, "'1e' is not a number of seconds"},
        {"1e+", 0, "'1e+' is not a number of seconds"},
        {"0x10", 0, "'0x10' is not a number of seconds"},
        {"--1", 0, "'--1' is not a number of seconds"},
        {"1.2.3", 0, "'1.2.3' is not a number of seconds"},
        {"nan(1)", 0, "'nan(1)' is not a number of seconds"},
        {"infinit", 0, "'infinit' is not a number of seconds"},
        {"", 0, "'' is not a number of seconds"},
    };
    for (const Case& c : cases) {
        Expected<uint32_t> ticks = parse_seconds(c.word);
        // Rows without a message are the accepted ones. The 0 ticks in refused rows is filler and
        // is not compared.
        if (c.message.empty()) {
            ASSERT_TRUE(ticks) << c.word << ": " << ticks.error;
            EXPECT_EQ(*ticks, c.ticks) << c.word;
        } else {
            EXPECT_FALSE(ticks) << c.word;
            EXPECT_EQ(ticks.error, c.message) << c.word;
        }
    }
}

// Covers both ways to copy, clone_step and assignment, on a step that owns another.
TEST(Step, CopiesAreDeep) {
    Expected<Step> parsed = parse_line("maybe 40 hold lantern");
    ASSERT_TRUE(parsed);
    Step copy = clone_step(*parsed);
    // The inner step is dereferenced further down, so a missing one has to end the test here.
    ASSERT_NE(copy.inner, nullptr);
    // Different boxes with equal contents: together with the next check this shows that equality
    // looks through the pointer instead of comparing addresses.
    EXPECT_NE(copy.inner.get(), parsed->inner.get());
    EXPECT_EQ(copy, *parsed);
    // Writes through the copy; if the two shared an inner step, the original would now hold a
    // crate as well.
    copy.inner->prop = "crate";
    EXPECT_EQ(parsed->inner->prop, "lantern");

    Step assigned = make(StepKind::dive);
    // The target starts as a plain dive without an inner step, so the assignment has to change its
    // kind and also give it a box of its own.
    assigned = *parsed;
    EXPECT_EQ(assigned, *parsed);
    EXPECT_NE(assigned.inner.get(), parsed->inner.get());
}

TEST(Step, AssigningAStepItsOwnInnerStep) {
    Step outer = maybe(10, maybe(20, make(StepKind::sound, [](Step& s) { s.sound = SoundKind::bell; })));
    // The source lives inside the chain the target owns. If the assignment freed the old inner
    // step before taking what it needs from it, it would read freed memory. Afterwards the 10
    // percent level is gone and the 20 percent one is outermost.
    outer = *outer.inner;
    EXPECT_EQ(outer, maybe(20, make(StepKind::sound, [](Step& s) { s.sound = SoundKind::bell; })));
}

// A line with this many nested prefixes must be parsed, copied, compared and
// destroyed without recursion; recursion this deep overflows the small stack
// the test runs on.
TEST(Step, DeepMaybeChain) {
    // The steps are declared inside this lambda, so their destructors run on the small stack too.
    run_on_small_stack([] {
        constexpr size_t depth = 100000;
        std::vector<std::string_view> words;
        for (size_t i = 0; i < depth; ++i) {
            words.push_back("maybe");
            // Even levels read "+120", which is limited to 100, and odd levels read 50. The
            // alternation lets the walk below notice levels linked in the wrong order, since the
            // first prefix has to be the outermost. The words are literals, so the views stay
            // valid.
            words.push_back(i % 2 ? "50" : "+120");
        }
        words.push_back("wait");
        words.push_back("2");

        Expected<Step> parsed = parse_step(words);
        ASSERT_TRUE(parsed) << parsed.error;
        size_t levels = 0;
        const Step* s = &*parsed;
        // Follows plain pointers from the outside in and stops at the first step that is not a
        // maybe. It relies on a maybe step having an inner step.
        for (; s->kind == StepKind::maybe; s = s->inner.get()) {
            EXPECT_EQ(s->percent, levels % 2 ? 50u : 100u);
            ++levels;
        }
        EXPECT_EQ(levels, depth);
        EXPECT_EQ(s->kind, StepKind::wait);
        EXPECT_EQ(s->ticks, 40u);
        EXPECT_EQ(s->inner, nullptr);

        // Comparing the copy with the original walks both chains of 100001 steps, so equality is
        // put to the test here along with copying.
        Step copy = clone_step(*parsed);
        EXPECT_EQ(copy, *parsed);
        // The chain changes hands; copy is not used after this.
        Step moved = std::move(copy);
        EXPECT_EQ(moved, *parsed);
        // Builds three separate deep copies from one step through the copy constructor.
        std::vector<Step> many(3, moved);
        EXPECT_EQ(many[2], *parsed);
        // Assigning over a deep chain drops the old chain without recursion too.
        many[0] = make(StepKind::hide);
        // Has to release the long chain the element already holds as well as copy a new one.
        many[1] = *parsed;
        EXPECT_EQ(many[1], *parsed);
        EXPECT_EQ(many[0], make(StepKind::hide));

        // The bad word is the very last, so the parser meets it after reading 100000 prefixes and
        // has to give up whatever it has built by then on the small stack.
        words.back() = "x";
        Expected<Step> refused = parse_step(words);
        EXPECT_EQ(refused.error, "'x' is not a number of seconds");
    });
}

}  // namespace
