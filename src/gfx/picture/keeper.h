#pragma once
// The keeper: a jointed figure about 30 units tall with his shadow, boots,
// coat, beard, cap, blinking eye, the marks of a dropping and a soaking,
// and the prop in his hand.
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "gfx/engine/canvas.h"
#include "gfx/engine/raster.h"
#include "gfx/engine/shapes.h"

struct World;

// Paints nothing unless the keeper is visible. Canvas settings are as they
// were afterwards (the held lantern switches raw on and back).
void draw_keeper(const World& world, Canvas& canvas);
// One leg from the hip at height hip, thigh angle t1, shin angle t2.
void draw_limb(float hip, const Frame& frame, Canvas& canvas, float t1, float t2, Colour colour, float x_offset);
// The points (cx + 13 cos a, (cy + 5) - 7 sin a), a = i / 12 * pi, i = first..last.
std::vector<Point> arc_points(float cx, float cy, int32_t first, int32_t last);

// The props the keeper can hold, in the order of the script's prop words.
enum class HeldProp : uint8_t {
    crate, can, cup, lantern, bottle, letter, book, fish, bucket, logs, parcel,
    rag, pen, rod, axe, scope, brush, sandwich, umbrella, kite, squeezebox, broom,
    net, hammer, flag, boot, spade, carrot, bigfish, flowers, balloon, ball, sock,
};
inline constexpr int HELD_PROP_COUNT = 33;

// The prop a word names: exact bytes, length first; nothing for any other
// word (a different case included).
std::optional<HeldProp> held_prop_of(std::string_view word);

// What a prop needs to know beyond its hand point.
struct PropScene {
    float hand_x = 0;      // the near hand, in picture space
    float hand_y = 0;
    float head_x = 0;      // the head centre, in picture space (the scope)
    float head_y = 0;
    float m = 1;           // +1 facing right, -1 left
    uint32_t tick = 0;     // the world tick
    float sway = 0;        // wind strength
    bool on_jetty = false;
    bool arm_up = false;
    bool arm_forward = false;
    bool night_glow = false;  // the lantern glows (any time but Day)
};

// Paints one prop upright around the hand point.
void draw_held_prop(Canvas& canvas, HeldProp prop, const PropScene& scene);
