// Paints every small figure in both facings and several phases into PNG
// sheets, to be looked at: tidewick_figures_sheet OUTPUT_DIR
// One sheet per scale (1 and 3), each on a plain light ground and under a
// dusk tint, plus a close-up sheet at scale 8 of a few details.
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "gfx/engine/canvas.h"
#include "gfx/picture/figures.h"
#include "gfx/engine/png.h"
#include "gfx/engine/shapes.h"

namespace {

bool write_file(const std::string& path, const std::vector<uint8_t>& bytes) {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr) return false;
    const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    return std::fclose(f) == 0 && ok;
}

// A light ground with faint guide lines every 80 by 60 units, and a dark
// band behind the saucers so that their light shows.
void ground(Canvas& c) {
    const bool raw = c.tint.raw;
    c.tint.raw = true;
    std::fill(c.pixels.begin(), c.pixels.end(), 0xe4e8ec);
    for (float gx = 80; gx < 640; gx += 80) fill_rect(c, gx - 0.1f, 0, 0.2f, 480, 0xc0c8d0);
    for (float gy = 60; gy < 480; gy += 60) fill_rect(c, 0, gy - 0.1f, 640, 0.2f, 0xc0c8d0);
    fill_rect(c, 480, 240, 160, 240, 0x1c2a40);
    c.tint.raw = raw;
}

// The figures laid out on a 640 x 480 sheet: a row per kind of figure,
// facing right on the left half and facing left on the right half where a
// figure has a facing.
void paint_sheet(Canvas& c) {
    ground(c);
    // Row 1 (feet at y 50): the cat in its four poses, both facings, two ticks.
    for (int pose = 0; pose < 4; ++pose) {
        const float bx = 20 + 80.0f * float(pose);
        draw_cat(c, bx, 50, true, uint8_t(pose), 0);
        draw_cat(c, bx + 25, 50, false, uint8_t(pose), 0);
        draw_cat(c, bx + 50, 50, true, uint8_t(pose), 7);
    }
    // Row 1 right: heads alone, open and closed, both facings.
    draw_cat_head(c, 350, 40, false, 1, 0xd88a3c, 0xa8601c, 0xf4e4c8);
    draw_cat_head(c, 365, 40, true, 1, 0xd88a3c, 0xa8601c, 0xf4e4c8);
    draw_cat_head(c, 380, 40, false, -1, 0xd88a3c, 0xa8601c, 0xf4e4c8);
    draw_cat_head(c, 395, 40, true, -1, 0xd88a3c, 0xa8601c, 0xf4e4c8);

    // Row 2 (y 110): crabs at frames 0..3, fish in several directions.
    for (uint32_t fr = 0; fr < 4; ++fr) draw_crab(c, 20 + 28.0f * float(fr), 110, fr);
    draw_fish(c, 140, 100, 156, 100, 3.4f, 0x4a96c8);  // head left
    draw_fish(c, 196, 100, 180, 100, 3.4f, 0x4a96c8);  // head right
    draw_fish(c, 210, 92, 218, 108, 1.9f, 0xb4c0c8);   // head up, diving
    draw_fish(c, 230, 108, 240, 94, 1.7f, 0xb4c0c8);
    draw_fish(c, 255, 100, 270, 104, 4.0f, 0x9ab0c0);
    draw_fish(c, 290, 100, 290, 100, 3.0f, 0x4a96c8);  // both ends equal
    // Birds: wing from -1 to 1, sizes 4, 5, 5.5, white and the night grey.
    for (int i = 0; i < 5; ++i) {
        const float wing = -1.0f + 0.5f * float(i);
        draw_bird(c, 320 + 28.0f * float(i), 96, wing, 5.0f, WHITE);
        draw_bird(c, 320 + 28.0f * float(i), 112, wing, 4.0f, 0xb8bcc4);
    }
    draw_bird(c, 470, 104, 0.6f, 5.5f, WHITE);

    // Row 3 (y 170): kites at several t, seals resting and clapping.
    for (int i = 0; i < 3; ++i) draw_kite(c, 20 + 22.0f * float(i), 150, 8.0f * float(i));
    draw_seal(c, 110, 180, 1, 0, true);
    draw_seal(c, 160, 180, 2, 0, true);
    draw_seal(c, 210, 180, 2, 3, true);
    draw_seal(c, 270, 180, 1, 0, false);
    draw_seal(c, 320, 180, 2, 0, false);
    draw_seal(c, 370, 180, 2, 3, false);
    draw_seal(c, 420, 180, 1, 20, true);  // swayed

    // Row 4 (y 230): penguins, caps in frames.
    for (int i = 0; i < 4; ++i) {
        const float ph = 0.8f * float(i);
        draw_penguin(c, 20 + 16.0f * float(i), 230, ph, 1);
        draw_penguin(c, 100 + 16.0f * float(i), 230, ph, -1);
    }
    draw_cap(c, Frame{200, 222, 1, 1, 0}, 0, 0.8f);
    draw_cap(c, Frame{225, 222, -1, 1, 0}, 0, 0.8f);
    for (int i = 0; i < 4; ++i) {
        const float a = 0.7f * float(i + 1);
        draw_cap(c, Frame{250 + 22.0f * float(i), 221, 1, std::cos(a), std::sin(a)}, 0, 0.8f);
    }
    // The star and its points.
    const std::vector<Point> star = star_points(370, 222, 0, 10);
    fill_polygon(c, star, 0xf2c838, 1.0f);
    const std::vector<Point> half = star_points(400, 222, 0, 6);
    fill_polygon(c, half, 0xf2c838, 1.0f);

    // Row 5 (y 280 and below): ships both ways, dark and lit, at k 1 and 3.
    draw_ship(c, 40, 270, 1, 1, false, 0);
    draw_ship(c, 70, 270, 1, -1, false, 0);
    draw_ship(c, 100, 270, 1, 1, true, 10);
    draw_ship(c, 130, 270, 1, -1, true, 10);
    draw_ship(c, 60, 320, 3, 1, false, 0);
    draw_ship(c, 150, 320, 3, -1, false, 25);
    draw_ship(c, 240, 320, 3, 1, true, 12);
    draw_ship(c, 330, 320, 3, -1, true, 37);
    draw_ship(c, 420, 320, 3, 1, true, 0);

    // The saucers over the dark band: lamp phases 0..14 step by 3, beams.
    for (uint32_t i = 0; i < 5; ++i) draw_ufo(c, 30 + 28.0f * float(i), 370, 3 * i, 0);
    draw_ufo(c, 180, 370, 0, 0.6f);  // the thought picture: no beam
    draw_ufo(c, 505, 260, 1, 1);
    draw_ufo(c, 555, 260, 120, 0.5f);
    draw_ufo(c, 605, 260, 121, 1);
    draw_ufo(c, 220, 400, 6, 1);
}

Tint dusk() {
    Tint t;
    t.r = 0.95f;
    t.g = 0.62f;
    t.b = 0.55f;
    t.haze_colour = 0x584868;
    t.haze_amount = 0.22f;
    return t;
}

bool sheet(const std::string& dir, const char* name, size_t w, size_t h, bool dusky) {
    Canvas c = Canvas::create(w, h);
    if (dusky) c.tint = dusk();
    paint_sheet(c);
    const std::string path = dir + "/" + name;
    if (!write_file(path, encode_png(c.width, c.height, c.pixels))) {
        std::fprintf(stderr, "cannot write %s\n", path.c_str());
        return false;
    }
    std::printf("%s\n", path.c_str());
    return true;
}

// Close-ups at scale 8 of one of each figure, to read the shape order.
bool closeups(const std::string& dir) {
    Canvas c = Canvas::create(1280, 960);  // scale 2, re-scaled below
    c.scale = 8.0f;
    // At scale 8 the 1280 x 960 canvas shows 160 x 120 units.
    ground(c);
    draw_cat(c, 15, 20, true, 0, 0);
    draw_cat(c, 40, 20, true, 1, 0);
    draw_cat(c, 62, 20, true, 2, 3);
    draw_cat(c, 88, 20, true, 3, 3);
    draw_cat(c, 112, 20, false, 1, 0);
    draw_cat(c, 138, 20, false, 2, 3);
    draw_crab(c, 15, 50, 2);
    draw_fish(c, 35, 45, 55, 45, 3.4f, 0x4a96c8);
    draw_bird(c, 75, 45, 0.6f, 5, WHITE);
    draw_seal(c, 110, 55, 2, 2, true);
    draw_seal(c, 145, 55, 1, 0, false);
    draw_penguin(c, 15, 85, 0.5f, 1);
    draw_penguin(c, 30, 85, 0.5f, -1);
    draw_cap(c, Frame{50, 80, 1, 1, 0}, 0, 0.8f);
    draw_kite(c, 70, 70, 0);
    draw_ship(c, 105, 90, 2.5f, 1, true, 5);
    draw_ufo(c, 30, 105, 4, 0);
    const std::string path = dir + "/figures_closeup.png";
    if (!write_file(path, encode_png(c.width, c.height, c.pixels))) {
        std::fprintf(stderr, "cannot write %s\n", path.c_str());
        return false;
    }
    std::printf("%s\n", path.c_str());
    return true;
}

// Close-ups of both facings: every cat pose at two ticks, the seal, the
// penguin, the cap and the ships each way, lit and dark.
bool facings(const std::string& dir) {
    Canvas c = Canvas::create(1280, 960);
    c.scale = 8.0f;
    ground(c);
    for (int pose = 0; pose < 4; ++pose) {
        const float bx = 12 + 20.0f * float(pose);
        draw_cat(c, bx, 18, true, uint8_t(pose), 0);
        draw_cat(c, bx, 38, false, uint8_t(pose), 0);
        draw_cat(c, bx + 80, 18, true, uint8_t(pose), 5);
        draw_cat(c, bx + 80, 38, false, uint8_t(pose), 5);
    }
    draw_seal(c, 18, 62, 1, 0, true);
    draw_seal(c, 50, 62, 1, 0, false);
    draw_seal(c, 80, 62, 2, 1, true);
    draw_seal(c, 110, 62, 2, 1, false);
    draw_penguin(c, 130, 62, 0.9f, 1);
    draw_penguin(c, 145, 62, 0.9f, -1);
    draw_ship(c, 35, 90, 2.5f, 1, false, 40);
    draw_ship(c, 95, 90, 2.5f, -1, true, 40);
    draw_cap(c, Frame{135, 80, -1, 1, 0}, 0, 0.8f);
    draw_cap(c, Frame{150, 80, 1, std::cos(0.5f), std::sin(0.5f)}, 0, 0.8f);
    draw_crab(c, 140, 105, 3);
    draw_fish(c, 110, 110, 125, 104, 3, 0x4a96c8);
    const std::string path = dir + "/figures_facings.png";
    if (!write_file(path, encode_png(c.width, c.height, c.pixels))) {
        std::fprintf(stderr, "cannot write %s\n", path.c_str());
        return false;
    }
    std::printf("%s\n", path.c_str());
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s OUTPUT_DIR\n", argv[0]);
        return 2;
    }
    const std::string dir = argv[1];
    bool ok = sheet(dir, "figures_scale1.png", 640, 480, false);
    ok = sheet(dir, "figures_scale1_dusk.png", 640, 480, true) && ok;
    ok = sheet(dir, "figures_scale3.png", 1920, 1440, false) && ok;
    ok = sheet(dir, "figures_scale3_dusk.png", 1920, 1440, true) && ok;
    ok = closeups(dir) && ok;
    ok = facings(dir) && ok;
    return ok ? 0 : 1;
}
