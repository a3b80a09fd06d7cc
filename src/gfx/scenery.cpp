/*
 * Holds the island's outline and colour tables as constants and prepares canvas state:
 * draw_scenery stores the given tint and leaves mask_mode at Keep, and touches no other canvas
 * field.
 */
#include "gfx/scenery.h"

#include "gfx/palette.h"
#include "world/world.h"

const std::array<Point, 15> ISLAND_OUTLINE = {{
    {92, 446}, {100, 424}, {110, 404}, {120, 390}, {140, 360}, {154, 336}, {164, 322}, {588, 322},
    {597, 328}, {606, 342}, {614, 360}, {622, 378}, {632, 390}, {640, 418}, {640, 446},
}};
const std::array<ColourStop, 5> ROCK_STOPS = {{
    {0.0f, 0xBCB6A8}, {0.16f, 0x9C9488}, {0.5f, 0x7C6D5C}, {0.82f, 0x4E4C54}, {1.0f, 0x242A3A},
}};
const std::array<Colour, 4> GRASS_COLOURS = {0x4C9A44, 0x3C8438, 0x62B050, 0x548F3A};

float value_noise(float, float) { return 0.0f; }
// The empty test comes first because indexing an empty span is undefined; an empty gradient gives
// colour 0.
Colour gradient_colour(std::span<const ColourStop> stops, float) { return stops.empty() ? 0 : stops[0].colour; }
Colour rock_colour(float, float) { return 0; }
Colour roof_tile_colour(float, float) { return 0; }
Colour tower_colour(float, float) { return 0; }
void draw_buildings(const World&, Canvas&) {}
void draw_scenery(const World&, Canvas& canvas, const Palette&, const Tint& tint) {
    canvas.tint = tint;
    canvas.mask_mode = MaskMode::Keep;
}
