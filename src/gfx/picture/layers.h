#pragma once
// The layer stages of a frame, in the order draw_frame calls them. Each
// starts from the canvas settings given here and leaves them as stated,
// so that every stage can be written and tested on its own.
#include "gfx/engine/canvas.h"
#include "gfx/picture/palette.h"

struct World;

// Stars, shooting star, aurora, sun, moon, rainbow, then the clouds.
// Entry: mask_test on, raw on, clip_bottom 200. Exit: mask_test on, raw
// off, clip_bottom 480.
void draw_sky_layers(const World& world, Canvas& canvas, const Palette& palette);

// Iceberg, ships, sea creatures, floating things, dashes, glitter and the
// beam of the lamp. Entry: mask_test on, raw off, clip_bottom 480. Exit:
// mask_test off, raw off, clip_bottom 480.
void draw_sea_layers(const World& world, Canvas& canvas, const Palette& palette);

// Smoke, vane and flag, washing and droppings, butterfly, cat, crab,
// penguins, the flying cap, the keeper and the gallery railing.
// Entry and exit: mask_test off, raw off, clip_bottom 480.
void draw_foreground_layers(const World& world, Canvas& canvas, const Palette& palette);

// Boat, seal, birds, tossed fish, foam and spray, periscope, notes,
// saucer, rain, lightning and the lamp's flash. Entry and exit: mask_test
// off, raw off, clip_bottom 480.
void draw_foreground_sea_and_weather(const World& world, Canvas& canvas, const Palette& palette);

// The thought bubble and its picture, last. Entry: mask_test off, raw off,
// clip_bottom 480.
void draw_thought_icon(const World& world, Canvas& canvas);
