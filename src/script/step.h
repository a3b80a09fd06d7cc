#pragma once
// One command of a scene: a tagged value of 25 kinds. The world switches on
// `kind` and reads the fields that kind uses; every other field keeps its
// default. Durations are stored in ticks (1 tick = 1/20 s).
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "script/expected.h"
#include "script/words.h"

// Numbered in keyword order; other code indexes and switches on these.
enum class StepKind : uint8_t {
    walk, run, jump, set, dive, chase, dance, look_around, face, pose, hold, wait,
    swing, think, spawn, await, enter, exit, gallery, leave, appear, hide, sound,
    set_weather, maybe,
};
inline constexpr int STEP_KIND_COUNT = 25;

struct Step {
    StepKind kind = StepKind::dive;

    std::string_view spot;            // walk, run, appear: the Spot row's own (static) name
    uint32_t hops = 1;                // jump: 1..20
    bool on = false;                  // set
    Flag flag = Flag::splat;          // set
    uint32_t ticks = 0;               // dance, look_around, wait, think
    bool right = false;               // face: false = left
    ArmPosition arm = ArmPosition::down;    // pose; arm A of swing
    std::optional<LegPosition> leg;         // pose: absent = legs stay as they are
    std::optional<std::string> prop;        // hold: a prop word; absent = nothing
    ArmPosition arm_b = ArmPosition::down;  // swing: arm B
    uint32_t period = 0;              // swing, in ticks
    uint32_t duration = 0;            // swing, in ticks
    std::optional<SoundKind> sound;   // swing: optional; sound: always present
    std::string picture;              // think: a picture word
    EventKind event = EventKind::boat_in;   // spawn, await
    Place place = Place::cottage;     // enter, exit
    Weather weather = Weather::Calm;  // set_weather
    uint32_t percent = 0;             // maybe: 0..100
    std::unique_ptr<Step> inner;      // maybe: the step it may run

    Step() = default;
    // Copies are deep (see clone_step); copying, moving and destroying a
    // chain of maybe prefixes never recurses, so a hostile line of
    // thousands of nested prefixes cannot exhaust the stack.
    Step(const Step& other);
    Step& operator=(const Step& other);
    Step(Step&& other) noexcept = default;
    Step& operator=(Step&& other) noexcept = default;
    ~Step();
};

// Deep comparison of kind, payload and the whole maybe chain.
bool operator==(const Step& a, const Step& b);

// A deep copy: the maybe chain and the texts are copied.
Step clone_step(const Step& step);
// The owned pointer a maybe step keeps its inner step behind.
std::unique_ptr<Step> box_step(Step step);

// The keyword that starts a command of this kind ("look-around" ...).
std::string_view keyword_of(StepKind kind);

// Script seconds to ticks: a decimal f32 in 0..3600, times 20, rounded
// half away from zero, at least 1. The message quotes the word as written.
Expected<uint32_t> parse_seconds(std::string_view word);

// One command line's words, keyword first (never empty), to a Step or the
// message saying what is wrong with it.
Expected<Step> parse_step(std::span<const std::string_view> words);
