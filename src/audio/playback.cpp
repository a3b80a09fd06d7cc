/*
 * Drives the world one step at a time and turns the sounds it queues into playing voices. Each
 * step advances the world, drains its sound queue into the audio engine if there is one, then
 * records a finished chapter in the story. Without a device the steps run the same, only silent.
 */
#include "audio/playback.h"

#include <cstdio>
#include <ctime>
#include <string>

#include "app/platform.h"
#include "world/world.h"

AudioEngine::AudioEngine(OutputStream stream) : output(std::move(stream)) {
    // One more than kept: the seventh is appended before the oldest goes,
    // and starting a voice must not allocate.
    voices.reserve(MAX_VOICES + 1);
}

AudioEngine& AudioEngine::operator=(AudioEngine&& other) noexcept {
    if (this != &other) {
        // The old voices point into the old output's state, so they must be gone before the move
        // below frees it.
        release();
        output = std::move(other.output);
        bank = std::move(other.bank);
        voices = std::move(other.voices);
    }
    return *this;
}

AudioEngine::~AudioEngine() { release(); }

void AudioEngine::release() {
    output.close();
    bank = SoundBank();
    voices.clear();
}

std::optional<AudioEngine> open_audio_with(OutputOpener open) {
    Expected<OutputStream> stream = open(OutputAttempt::default_buffer_size);
    if (!stream.ok()) {
        // Only the second attempt's error is reported.
        stream = open(OutputAttempt::as_proposed);
    }
    if (!stream.ok()) {
        std::fprintf(stderr, "warning: no sound: %s\n", stream.error.c_str());
        return std::nullopt;
    }
    return std::optional<AudioEngine>(std::in_place, std::move(*stream));
}

std::optional<AudioEngine> open_audio() { return open_audio_with(open_sdl_output); }

void start_sounds(AudioEngine& audio, std::span<const SoundKind> sounds) {
    for (SoundKind kind : sounds) {
        const std::vector<float>* samples = find_sound(audio.bank, word_of(kind));
        if (samples == nullptr) continue;
        // The copy belongs to the source: the bank is never handed out.
        audio.voices.push_back(Voice{audio.output.play(*samples, SAMPLE_RATE)});
        // Erasing the front moves the later voices down one place; the move assignment onto the
        // oldest releases its player, which stops that source.
        if (audio.voices.size() > MAX_VOICES) audio.voices.erase(audio.voices.begin());
    }
}

void play_sounds(World& world, std::optional<AudioEngine>& audio) {
    if (audio) start_sounds(*audio, world.sound_queue);
    // Cleared in place, so the world's queue keeps its capacity.
    world.sound_queue.clear();
}

ClockTime local_clock_now() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    if (!local_time(now, local)) return ClockTime{};
    return ClockTime{static_cast<uint32_t>(local.tm_hour), static_cast<uint32_t>(local.tm_min)};
}

void run_step(World& world, const Options& options, StoryState& story,
              std::optional<AudioEngine>& audio, ClockTime (*read_clock)()) {
    const ClockTime clock = options.time ? *options.time : read_clock();
    advance_world(world, clock.hours, clock.minutes);
    play_sounds(world, audio);
    const bool shown = world.story_shown;
    // Cleared even when a chapter is forced, so one finished scene is handled in one step and not
    // saved again on the next.
    world.story_shown = false;
    if (shown && !options.chapter) {
        story.shown = true;
        save_story_or_warn(story);
    }
}
