#pragma once
// The keeper's thought bubble: where it floats and the small pictures it
// can hold. draw_thought_icon (gfx/layers.h) paints the whole of it; these
// pieces are open for the tests and the picture sheet.
#include <optional>
#include <string_view>

#include "gfx/engine/canvas.h"

struct World;

inline constexpr Colour THOUGHT_OUTLINE_DAY = 0x30343c;
inline constexpr Colour THOUGHT_FILL_DAY = 0xfdfdfa;
inline constexpr Colour THOUGHT_OUTLINE_NIGHT = 0x20242c;
inline constexpr Colour THOUGHT_FILL_NIGHT = 0xd8dce6;

// The bubble's ellipse radii; its outline ring adds 0.8 to each.
inline constexpr float THOUGHT_RX = 17.0f;
inline constexpr float THOUGHT_RY = 13.0f;

// The point the trail rises from and the bubble's centre.
struct ThoughtPlacement {
    float ax = 0.0f;
    float ay = 0.0f;
    float bx = 0.0f;
    float by = 0.0f;
};

// Where the bubble of the world's keeper goes, or nothing when no bubble
// is shown (no thought, or hidden outside where no window is near). The
// centre is held far enough inside the left, right and top edges for the
// whole outline to show.
std::optional<ThoughtPlacement> thought_placement(const World& world);

// Paints the picture of a thought word centred on (bx, by) with the
// canvas as it is (the caller decides about raw), on a bubble filled with
// `fill`. Returns false, having painted nothing, for a word that is not one
// of the picture words; the match is exact and case-sensitive.
bool draw_thought_picture(Canvas& canvas, std::string_view word, float bx, float by,
                          Colour fill = THOUGHT_FILL_DAY);
