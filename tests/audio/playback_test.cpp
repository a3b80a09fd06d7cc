/*
 * Checks how queued sounds become voices on an output device, how the device is opened, and how
 * one step of the world ties clock, story and sound together. The audio tests build an AudioEngine
 * over an OutputStream whose driver is a table of functions that append to a FakeDevice's log;
 * they then compare the order of starts, stops and the close with the voices the engine still
 * holds. The engine reaches the device through a bare pointer, so the device has to be declared
 * first and outlive it. The step tests use no audio: they point XDG_CONFIG_HOME at a folder of
 * their own, call `run_step` with a clock that counts its reads, and look at the world, the story
 * and the saved file.
 */
#include "audio/playback.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "script/default_scenes.h"
#include "script/parser.h"
#include "world/world.h"

namespace {

// A device that only writes down what it was asked to do.
struct FakeDevice {
    // A stop carries only its source, with no samples and zero channels and rate; a close uses
    // source 0.
    struct Event {
        char what;  // 's' start, 'x' stop, 'c' close
        uint64_t source;
        std::vector<float> samples;
        uint32_t channels;
        uint32_t rate;
    };
    std::vector<Event> log;

    std::vector<uint64_t> sources(char what) const {
        std::vector<uint64_t> out;
        for (const Event& e : log) {
            if (e.what == what) out.push_back(e.source);
        }
        return out;
    }
    // Writes the log as one string in call order, such as "s1 x1 ", with a space after the last
    // entry as well.
    std::string sequence() const {
        std::string out;
        for (const Event& e : log) out += e.what + std::to_string(e.source) + " ";
        return out;
    }
};

// The entries are start, stop and close, in that order. The first argument is the pointer given to
// OutputStream along with this table, so one table serves any number of devices.
const OutputDriver FAKE_DRIVER = {
    [](void* d, uint64_t source, std::vector<float> samples, uint32_t channels, uint32_t rate) {
        static_cast<FakeDevice*>(d)->log.push_back({'s', source, std::move(samples), channels, rate});
    },
    [](void* d, uint64_t source) {
        static_cast<FakeDevice*>(d)->log.push_back({'x', source, {}, 0, 0});
    },
    [](void* d) { static_cast<FakeDevice*>(d)->log.push_back({'c', 0, {}, 0, 0}); },
};

// An engine over the fake device whose bank holds a short, distinct buffer
// for every sound (its kind number repeated kind + 1 times).
AudioEngine fake_engine(FakeDevice& device) {
    AudioEngine engine{OutputStream(&FAKE_DRIVER, &device)};
    for (int k = 0; k < SOUND_KIND_COUNT; ++k) {
        // One sample more than the kind number, so that kind 0 does not get an empty buffer.
        insert_sound(engine.bank, word_of(static_cast<SoundKind>(k)),
                     std::vector<float>(size_t(k) + 1, float(k)));
    }
    return engine;
}

// Keeps the engine's own order, in which the oldest voice comes first.
std::vector<uint64_t> live_sources(const AudioEngine& engine) {
    std::vector<uint64_t> out;
    for (const Voice& v : engine.voices) out.push_back(v.player.source());
    return out;
}

// Both ends are included, and a last below the first gives an empty list. Sources are numbered
// from 1, so range(1, n) stands for the first n started.
std::vector<uint64_t> range(uint64_t first, uint64_t last) {
    std::vector<uint64_t> out;
    for (uint64_t s = first; s <= last; ++s) out.push_back(s);
    return out;
}

// With ten sounds queued, each start from the seventh on pushes out one voice: sources 1 to 4 are
// stopped and 5 to 10 remain.
TEST(VoiceRule, AtMostSixVoicesTheOldestStoppedWhenASeventhStarts) {
    struct Case {
        size_t queued;
        std::vector<uint64_t> stopped;
        std::vector<uint64_t> live;
    };
    const Case cases[] = {
        {1, {}, {1}},
        {6, {}, range(1, 6)},
        {7, {1}, range(2, 7)},
        {10, range(1, 4), range(5, 10)},
    };
    for (const Case& c : cases) {
        FakeDevice device;
        AudioEngine engine = fake_engine(device);
        std::vector<SoundKind> queue;
        // Each position gets its own kind, so kind k plays as source k + 1 and the samples show
        // which sound a source carries.
        for (size_t k = 0; k < c.queued; ++k) queue.push_back(static_cast<SoundKind>(k));
        start_sounds(engine, queue);
        EXPECT_EQ(device.sources('s'), range(1, c.queued)) << c.queued;
        EXPECT_EQ(device.sources('x'), c.stopped) << c.queued;
        EXPECT_EQ(live_sources(engine), c.live) << c.queued;
        // Each started source carries a copy of its kind's buffer.
        for (const FakeDevice::Event& e : device.log) {
            if (e.what != 's') continue;
            // Undoes that numbering: source 3 must carry kind 2, three samples of 2.0.
            const float kind = float(e.source - 1);
            EXPECT_EQ(e.samples, std::vector<float>(size_t(kind) + 1, kind));
            EXPECT_EQ(e.channels, 1u);
            EXPECT_EQ(e.rate, 22050u);
        }
    }
}

// The new sound starts before the oldest is stopped, so x1 comes after s7 and not before it. The
// table above keeps starts and stops apart and would not notice the order.
TEST(VoiceRule, TheOldestStopsTheMomentTheSeventhStarts) {
    FakeDevice device;
    AudioEngine engine = fake_engine(device);
    const std::vector<SoundKind> queue(8, SoundKind::bell);
    start_sounds(engine, queue);
    EXPECT_EQ(device.sequence(), "s1 s2 s3 s4 s5 s6 s7 x1 s8 x2 ");
}

// The limit holds across calls because the voices live in the engine. The device never reports
// that a sound has ended, so a finished voice keeps its place until newer ones push it out: the
// seventh and eighth step stop sources 1 and 2.
TEST(VoiceRule, LaterStepsKeepPushingOutTheOldestEvenWhenItFinishedLongAgo) {
    FakeDevice device;
    AudioEngine engine = fake_engine(device);
    for (int step = 0; step < 8; ++step) {
        const SoundKind one[] = {SoundKind::chop};
        start_sounds(engine, one);
    }
    EXPECT_EQ(device.sources('x'), range(1, 2));
    EXPECT_EQ(live_sources(engine), range(3, 8));
}

TEST(VoiceRule, TheSameSoundTwiceGivesTwoVoices) {
    FakeDevice device;
    AudioEngine engine = fake_engine(device);
    const SoundKind twice[] = {SoundKind::tune, SoundKind::tune};
    start_sounds(engine, twice);
    ASSERT_EQ(device.sources('s'), range(1, 2));
    EXPECT_EQ(device.log[0].samples, device.log[1].samples);
    EXPECT_EQ(engine.voices.size(), 2u);
    // The bank keeps its own buffer.
    EXPECT_EQ(*find_sound(engine.bank, "tune"), std::vector<float>(14, 13.0f));
}

// The kinds without a buffer, before and after the bell, use up neither a source nor a voice and
// do not stop the rest of the queue.
TEST(VoiceRule, AKindMissingFromTheBankIsSkipped) {
    FakeDevice device;
    AudioEngine engine{OutputStream(&FAKE_DRIVER, &device)};
    insert_sound(engine.bank, "bell", {0.5f});
    const SoundKind queue[] = {SoundKind::gull, SoundKind::bell, SoundKind::ufo};
    start_sounds(engine, queue);
    ASSERT_EQ(device.log.size(), 1u);
    EXPECT_EQ(device.log[0].samples, std::vector<float>{0.5f});
    EXPECT_EQ(engine.voices.size(), 1u);
}

// If the voices went first, each would ask the device to stop its source and the log would hold x1
// to x3.
TEST(AudioEngine, ReleaseClosesTheOutputBeforeTheVoicesGo) {
    FakeDevice device;
    {
        AudioEngine engine = fake_engine(device);
        const SoundKind queue[] = {SoundKind::bell, SoundKind::gull, SoundKind::horn};
        start_sounds(engine, queue);
        // Both engines end with this block, yet the log shows a single close, so the emptied one
        // no longer holds the output.
        AudioEngine moved = std::move(engine);  // players follow the move
        EXPECT_EQ(moved.voices.size(), 3u);
    }
    // Closing silences everything; the voices dropped afterwards ask for
    // nothing more.
    EXPECT_EQ(device.sequence(), "s1 s2 s3 c0 ");
}

// Without an engine the queue must be cleared too, or it would grow with each step of a silent
// run.
TEST(PlaySounds, TheQueueIsEmptiedWhetherOrNotThereIsAudio) {
    World world;
    std::optional<AudioEngine> none;
    world.sound_queue = {SoundKind::bell, SoundKind::thunder};
    play_sounds(world, none);
    EXPECT_TRUE(world.sound_queue.empty());

    FakeDevice device;
    std::optional<AudioEngine> audio(fake_engine(device));
    world.sound_queue = {SoundKind::bell, SoundKind::thunder};
    play_sounds(world, audio);
    EXPECT_TRUE(world.sound_queue.empty());
    EXPECT_EQ(device.sources('s'), range(1, 2));
    // Thunder has kind number 5, hence six samples of 5.0.
    EXPECT_EQ(device.log[1].samples, std::vector<float>(6, 5.0f));
}

// Openers that fail or succeed on each attempt, for open_audio_with.
struct OpenScript {
    // Static, because `open` is passed on as a plain function with no object to carry its answers.
    // The values last from case to case, so each case sets them anew.
    static inline std::vector<OutputAttempt> attempts;
    static inline bool first_ok = false;
    static inline bool second_ok = false;
    static inline FakeDevice device;

    static Expected<OutputStream> open(OutputAttempt attempt) {
        attempts.push_back(attempt);
        const bool ok = attempt == OutputAttempt::default_buffer_size ? first_ok : second_ok;
        if (!ok) {
            // The two attempts fail with different texts, so the test can tell whose error is
            // reported.
            return Expected<OutputStream>::failure(
                attempt == OutputAttempt::default_buffer_size ? "first failure" : "second failure");
        }
        return Expected<OutputStream>::success(OutputStream(&FAKE_DRIVER, &device));
    }
};

// A first attempt that succeeds makes the second needless. A first failure is not reported by
// itself: nothing is printed if the second attempt works, and only the second error appears if
// both fail.
TEST(OpenAudio, TwoAttemptsAndOneWarningWithTheSecondError) {
    struct Case {
        bool first_ok, second_ok;
        size_t attempts;
        bool opened;
        const char* printed;
    };
    const Case cases[] = {
        {true, false, 1, true, ""},
        {false, true, 2, true, ""},
        {false, false, 2, false, "warning: no sound: second failure\n"},
    };
    for (const Case& c : cases) {
        OpenScript::attempts.clear();
        OpenScript::first_ok = c.first_ok;
        OpenScript::second_ok = c.second_ok;
        testing::internal::CaptureStderr();
        std::optional<AudioEngine> audio = open_audio_with(OpenScript::open);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), c.printed);
        EXPECT_EQ(OpenScript::attempts.size(), c.attempts);
        if (c.attempts == 2) {
            EXPECT_EQ(OpenScript::attempts[1], OutputAttempt::as_proposed);
        }
        ASSERT_EQ(audio.has_value(), c.opened);
        if (audio) {
            // Opening yields a bare engine; the sounds have to be put into the bank afterwards.
            EXPECT_TRUE(audio->bank.entries.empty());
            EXPECT_TRUE(audio->voices.empty());
        }
    }
}

// ------------------------------------------------------------ the step

class RunStep : public testing::Test {
protected:
    void SetUp() override {
        const char* old = std::getenv("XDG_CONFIG_HOME");
        // Kept so that TearDown can put it back. Left empty, it means the variable was not set,
        // and TearDown then unsets it instead of setting it to an empty value.
        if (old != nullptr) saved_ = old;
        dir_ = std::filesystem::temp_directory_path() /
               ("tidewick-step-" + std::to_string(::getpid()));
        std::filesystem::remove_all(dir_);
        // Created here because one test puts a plain file directly into it.
        std::filesystem::create_directories(dir_);
        setenv("XDG_CONFIG_HOME", dir_.c_str(), 1);
    }
    void TearDown() override {
        if (saved_) {
            setenv("XDG_CONFIG_HOME", saved_->c_str(), 1);
        } else {
            unsetenv("XDG_CONFIG_HOME");
        }
        std::filesystem::remove_all(dir_);
    }

    World make_world(const Options& options) {
        ParsedScenes parsed = parse_scenes("default.scenes", default_scenes_text());
        return new_world(std::move(parsed.scenes), 7, options, 1, false);
    }

    std::filesystem::path state_file() const { return dir_ / "tidewick" / "state.ini"; }

    std::filesystem::path dir_;
    std::optional<std::string> saved_;
};

// A global, since the clock is handed to `run_step` as a plain function. Each case sets it back to
// 0 before its step.
int clock_reads = 0;
ClockTime fake_clock() {
    ++clock_reads;
    return ClockTime{21, 5};
}

// The world's time is kept in minutes of the day: 9:30 gives 570 and 21:05 gives 1265. With the
// option set the clock is not read at all, and without it once per step.
TEST_F(RunStep, TheTimeOptionReplacesTheClock) {
    struct Case {
        std::optional<ClockTime> option;
        float minute;
        int reads;
    };
    const Case cases[] = {
        {ClockTime{9, 30}, 9 * 60 + 30, 0},
        {std::nullopt, 21 * 60 + 5, 1},
    };
    for (const Case& c : cases) {
        Options options;
        options.time = c.option;
        World world = make_world(options);
        StoryState story;
        std::optional<AudioEngine> audio;
        clock_reads = 0;
        const uint32_t tick = world.tick;
        run_step(world, options, story, audio, fake_clock);
        EXPECT_EQ(world.minute, c.minute);
        EXPECT_EQ(world.tick, tick + 1);
        EXPECT_EQ(clock_reads, c.reads);
    }
}

// `world.story_shown` is the world's signal that the chapter has played; the step turns it into
// `story.shown` and a saved file, then clears it. A step without the signal must leave no file
// behind.
TEST_F(RunStep, AFinishedChapterIsMarkedShownAndSaved) {
    Options options;
    options.time = ClockTime{12, 0};
    World world = make_world(options);
    StoryState story;
    story.chapter = 3;
    story.date = "2026-12-21";
    std::optional<AudioEngine> audio;

    run_step(world, options, story, audio, fake_clock);
    EXPECT_FALSE(story.shown);
    EXPECT_FALSE(std::filesystem::exists(state_file()));

    // Raised by hand in place of playing the chapter through.
    world.story_shown = true;
    testing::internal::CaptureStderr();
    run_step(world, options, story, audio, fake_clock);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_FALSE(world.story_shown);
    EXPECT_TRUE(story.shown);
    std::ifstream in(state_file());
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Reads the file back with the program's own parser, so chapter, date and the shown mark must
    // all survive the round trip.
    EXPECT_EQ(parse_story(text), story);
}

// A chapter chosen by option leaves the reader's own progress alone: neither the story nor the
// file changes. The flag is still cleared, or it would be handled again on the next step.
TEST_F(RunStep, AForcedChapterOnlyClearsTheFlag) {
    Options options;
    options.time = ClockTime{12, 0};
    options.chapter = 2;
    World world = make_world(options);
    StoryState story;
    std::optional<AudioEngine> audio;
    world.story_shown = true;
    run_step(world, options, story, audio, fake_clock);
    EXPECT_FALSE(world.story_shown);
    EXPECT_FALSE(story.shown);
    EXPECT_FALSE(std::filesystem::exists(state_file()));
}

TEST_F(RunStep, AFailedSaveWarnsEachTimeAndTheRunGoesOn) {
    // A plain file where the configuration directory should be.
    const std::filesystem::path blocker = dir_ / "blocker";
    // The stream is a temporary, so the file is written and closed by the end of this statement.
    std::ofstream(blocker) << "x";
    // No directory can be made below a plain file, so the save fails for any user, root included.
    setenv("XDG_CONFIG_HOME", blocker.c_str(), 1);
    Options options;
    options.time = ClockTime{12, 0};
    World world = make_world(options);
    StoryState story;
    std::optional<AudioEngine> audio;
    for (int round = 0; round < 2; ++round) {
        // The step before cleared the flag, so it is raised again to ask for a second save. The
        // story already counts as shown by then, and the save is still tried and warned about.
        world.story_shown = true;
        testing::internal::CaptureStderr();
        run_step(world, options, story, audio, fake_clock);
        const std::string err = testing::internal::GetCapturedStderr();
        // Searching backwards from position 0 can match only at the start, so this tests the
        // prefix; the system's own error text after it is left open.
        EXPECT_EQ(err.rfind("warning: cannot save the story: ", 0), 0u) << err;
        EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
        EXPECT_TRUE(story.shown);
        EXPECT_FALSE(world.story_shown);
    }
}

}  // namespace
