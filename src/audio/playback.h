#pragma once
// The sound side of a window run: the audio part with its bank and voices,
// the voice rule, and the fixed 50 ms step that drives the world there.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "app/options.h"
#include "app/story.h"
#include "audio/output.h"
#include "audio/synth.h"
#include "script/words.h"

struct World;

// Voices kept; starting a seventh stops the oldest.
inline constexpr size_t MAX_VOICES = 6;

// One started sound.
struct Voice {
    Player player;
};

// The optional audio part of the App.
struct AudioEngine {
    OutputStream output;
    SoundBank bank;
    std::vector<Voice> voices;  // in start order, oldest first

    explicit AudioEngine(OutputStream stream);
    AudioEngine(AudioEngine&&) noexcept = default;
    AudioEngine& operator=(AudioEngine&& other) noexcept;
    ~AudioEngine();

    // Output first (its thread stops and every sound with it), then the
    // bank, then the voices, whose release is harmless by then.
    void release();
};

// Opens the default output: first with the device's default buffer size,
// then once more with the configuration as proposed. When both fail, prints
// "warning: no sound: {}" with the second error and returns nothing.
std::optional<AudioEngine> open_audio();

// open_audio over any opener (tests pass fakes).
using OutputOpener = Expected<OutputStream> (*)(OutputAttempt attempt);
std::optional<AudioEngine> open_audio_with(OutputOpener open);

// Starts one voice per sound, in order, each over a copy of its bank
// buffer; a kind whose word is not in the bank is skipped.
void start_sounds(AudioEngine& audio, std::span<const SoundKind> sounds);

// Takes the world's whole sound queue, leaving it empty, and starts its
// sounds when the audio part is present.
void play_sounds(World& world, std::optional<AudioEngine>& audio);

// The local hour and minute now.
ClockTime local_clock_now();

// One fixed step of a window run (the body of App::tick): the clock (the
// "--time" option, else read_clock()), advance_world, play_sounds, and the
// story: a finished chapter scene sets `shown` and saves the story unless a
// chapter is forced, warning "warning: cannot save the story: {}" on failure.
void run_step(World& world, const Options& options, StoryState& story,
              std::optional<AudioEngine>& audio, ClockTime (*read_clock)() = local_clock_now);
