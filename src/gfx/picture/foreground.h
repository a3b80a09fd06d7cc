#pragma once
// The parts of the foreground layers that are plain geometry, so that they
// can be checked without reading pixels.
#include <cstddef>
#include <optional>

// Where a penguin stands at a distance p along its walk from the water up
// the rocks, along the ground, down the steps and off the jetty, and the
// phase of its waddle; nothing while p is below 0.
struct PenguinSpot {
    float x = 0.0f;
    float y = 0.0f;
    float phase = 0.0f;
};
std::optional<PenguinSpot> penguin_spot(size_t index, float p);

// The length of the walk; beyond it the penguin hops off the jetty.
inline constexpr float PENGUIN_PATH_LENGTH = 732.0074f;
