#pragma once
// The seventeen sounds of the program, computed from formulas at start-up:
// there are no sound files. Everything here is pure and portable.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "script/words.h"

// Samples a second of every synthesised buffer (mono, one f32 a sample).
inline constexpr uint32_t SAMPLE_RATE = 22050;

// The white-noise generator of the recipes: a 32-bit xorshift whose draws
// are spread over -1..1. Every noise sound starts its own from NOISE_SEED.
inline constexpr uint32_t NOISE_SEED = 0x12345678u;

struct Noise {
    uint32_t x = NOISE_SEED;
    float next();
};

struct SoundEntry {
    std::string word;  // the sound's script word, "foghorn" ...
    std::vector<float> samples;
};

// Sound word to samples; filled once at start-up and read only afterwards.
struct SoundBank {
    std::vector<SoundEntry> entries;
};

// Stores `samples` under `word`, replacing what the word held before.
void insert_sound(SoundBank& bank, std::string_view word, std::vector<float> samples);

// The samples stored under `word`, or nullptr.
const std::vector<float>* find_sound(const SoundBank& bank, std::string_view word);

// trunc(seconds * SAMPLE_RATE) with the product formed in f32, the way
// every recipe's length is measured.
uint32_t samples_for(float seconds);

// One-pole low-pass over the finished buffer, in place, starting from 0.
void low_pass(std::vector<float>& buffer, float k);

// The recipe of one sound.
std::vector<float> synthesize(SoundKind kind);

// All seventeen sounds in SoundKind order, each under its word.
SoundBank build_sound_bank();
