// Paints the keeper in every arm and leg position, in his states (cap off,
// wet, splatted, blinking, hopping, lying, at night with the lantern) and
// with every prop, facing both ways, into PNG sheets to be looked at:
//   tidewick_keeper_sheet OUTPUT_DIR
// Each sheet is written at scale 1 and 3 ("arms_s1.png", "arms_s3.png", ...),
// with a row facing right above a row facing left; "closeup_s8.png" shows
// the head of a few states large.
#include <algorithm>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "gfx/engine/canvas.h"
#include "gfx/picture/keeper.h"
#include "gfx/engine/png.h"
#include "gfx/engine/shapes.h"
#include "script/words.h"
#include "world/phases.h"
#include "world/world.h"

namespace {

constexpr const char* PROP_NAMES[HELD_PROP_COUNT] = {
    "crate", "can",   "cup",      "lantern",  "bottle", "letter", "book",       "fish",  "bucket",
    "logs",  "parcel", "rag",     "pen",      "rod",    "axe",    "scope",      "brush", "sandwich",
    "umbrella", "kite", "squeezebox", "broom", "net",   "hammer", "flag",       "boot",  "spade",
    "carrot", "bigfish", "flowers", "balloon", "ball",  "sock",
};

bool write_file(const std::string& path, const std::vector<uint8_t>& bytes) {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr) return false;
    const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    return std::fclose(f) == 0 && ok;
}

// A keeper standing on the gallery (ground 128) at x, in the pose the world
// settles into for the given arm and leg positions.
World keeper_world(float x, ArmPosition arm, LegPosition leg, bool facing_right) {
    World w;
    w.time_of_day = TimeOfDay::Day;
    w.weather = Weather::Breezy;
    Keeper& k = w.keeper;
    k.visible = true;
    k.place = KeeperPlace::Outside;
    k.on_gallery = true;
    k.x = x;
    k.arm = arm;
    k.leg = leg;
    for (int i = 0; i < 60; ++i) animate_keeper(w);
    k.blink_ticks = 60;
    k.facing_right = facing_right;
    return w;
}

using Edit = std::function<void(World&)>;
struct Cell {
    std::string label;
    ArmPosition arm = ArmPosition::down;
    LegPosition leg = LegPosition::stand;
    Edit edit;
};

// Crops of 640 x 150 units (y from 0 to 150, the gallery line at 128), one
// row of up to 10 keepers each, stacked into one image.
struct Sheet {
    size_t width = 0;
    size_t height = 0;
    std::vector<Colour> pixels;
};

void paint_ground(Canvas& c) {
    const bool raw = c.tint.raw;
    c.tint.raw = true;
    std::fill(c.pixels.begin(), c.pixels.end(), 0xc8d4e0);
    fill_rect(c, 0, 128, 640, 0.3f, 0x8090a0);
    c.tint.raw = raw;
}

void add_row(Sheet& sheet, float scale, const std::vector<Cell>& cells, bool facing_right, float spacing,
             float y0, float y1) {
    Canvas c = Canvas::create(size_t(640 * scale), size_t(480 * scale));
    paint_ground(c);
    for (size_t i = 0; i < cells.size(); ++i) {
        const Cell& cell = cells[i];
        World w = keeper_world(spacing * (float(i) + 0.5f), cell.arm, cell.leg, facing_right);
        if (cell.edit) cell.edit(w);
        draw_keeper(w, c);
        // A faint mark under each cell for orientation: its index in tens.
        for (size_t d = 0; d <= i / 10; ++d)
            fill_rect(c, spacing * float(i) + 2 + 3 * float(d), y1 - 4, 1.5f, 1.5f, 0x405060);
    }
    const size_t r0 = size_t(y0 * scale);
    const size_t r1 = size_t(y1 * scale);
    sheet.width = std::min(c.width, size_t(spacing * float(cells.size()) * scale));
    for (size_t r = r0; r < r1 && r < c.height; ++r) {
        sheet.pixels.insert(sheet.pixels.end(), c.pixels.begin() + long(r * c.width),
                            c.pixels.begin() + long(r * c.width + sheet.width));
        ++sheet.height;
    }
}

bool write_part(const std::string& dir, const std::string& name, const std::vector<Cell>& cells, float spacing,
                float y0) {
    for (float scale : {1.0f, 3.0f}) {
        Sheet sheet;
        add_row(sheet, scale, cells, true, spacing, y0, 150);
        add_row(sheet, scale, cells, false, spacing, y0, 150);
        const std::string path = dir + "/" + name + "_s" + std::to_string(int(scale)) + ".png";
        if (!write_file(path, encode_png(sheet.width, sheet.height, sheet.pixels))) {
            std::fprintf(stderr, "cannot write %s\n", path.c_str());
            return false;
        }
        std::printf("%s\n", path.c_str());
    }
    return true;
}

// Five cells a sheet, so that scale 3 shows them at their size.
bool write_sheet(const std::string& dir, const std::string& name, const std::vector<Cell>& all, float spacing,
                 float y0) {
    bool ok = true;
    for (size_t first = 0; first < all.size(); first += 5) {
        const std::vector<Cell> cells(all.begin() + long(first), all.begin() + long(std::min(all.size(), first + 5)));
        const std::string part = all.size() > 5 ? std::to_string(first / 5 + 1) : "";
        ok = write_part(dir, name + part, cells, spacing, y0) && ok;
    }
    return ok;
}

Edit holding(const char* word) {
    return [word](World& w) { w.keeper.held_prop = std::string(word); };
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: tidewick_keeper_sheet OUTPUT_DIR\n");
        return 2;
    }
    const std::string dir = argv[1];
    bool ok = true;

    // Arms: down forward up wave hips head out low cheer carry.
    std::vector<Cell> arms;
    for (int a = 0; a < 10; ++a) arms.push_back({std::string(word_of(ArmPosition(a))), ArmPosition(a), LegPosition::stand, {}});
    ok = write_sheet(dir, "arms", arms, 64, 70) && ok;

    // Legs: stand sit floor crouch lie, then five frames of the walk.
    std::vector<Cell> legs;
    for (int l = 0; l < 5; ++l)
        legs.push_back({std::string(word_of(LegPosition(l))), ArmPosition::down, LegPosition(l), {}});
    for (int i = 0; i < 5; ++i) {
        legs.push_back({"walk", ArmPosition::down, LegPosition::stand, [i](World& w) {
                            w.keeper.walking = true;
                            w.keeper.walk_phase = 1.2566371f * float(i);
                            for (int n = 0; n < 20; ++n) animate_keeper(w);
                            w.keeper.blink_ticks = 60;
                        }});
    }
    ok = write_sheet(dir, "legs", legs, 64, 70) && ok;

    // States: rest, cap off, wet at two ticks, splat with and without the
    // cap, blinking, a hop, shivering, and the lantern at night.
    std::vector<Cell> states = {
        {"rest", ArmPosition::down, LegPosition::stand, {}},
        {"hat_off", ArmPosition::down, LegPosition::stand, [](World& w) { w.keeper.hat_off = true; }},
        {"wet", ArmPosition::down, LegPosition::stand, [](World& w) { w.keeper.wet_ticks = 100; }},
        {"wet12", ArmPosition::down, LegPosition::stand, [](World& w) {
             w.keeper.wet_ticks = 100;
             w.tick = 12;
         }},
        {"splat", ArmPosition::down, LegPosition::stand, [](World& w) { w.keeper.splat_ticks = 100; }},
        {"splat_hat_off", ArmPosition::down, LegPosition::stand, [](World& w) {
             w.keeper.splat_ticks = 100;
             w.keeper.hat_off = true;
         }},
        {"blink", ArmPosition::down, LegPosition::stand, [](World& w) { w.keeper.blink_ticks = 2; }},
        {"hop", ArmPosition::cheer, LegPosition::stand, [](World& w) { w.keeper.bob = -4; }},
        {"lantern_night", ArmPosition::forward, LegPosition::stand, [](World& w) {
             w.keeper.held_prop = "lantern";
             w.time_of_day = TimeOfDay::Night;
         }},
        {"lie_umbrella", ArmPosition::forward, LegPosition::lie, holding("umbrella")},
    };
    ok = write_sheet(dir, "states", states, 64, 70) && ok;

    // Props in the near hand, held forward; then the ones that change with
    // the arm: hammer and axe raised and lowered, the can pouring or not.
    std::vector<Cell> props;
    for (int i = 0; i < HELD_PROP_COUNT; ++i)
        props.push_back({PROP_NAMES[i], ArmPosition::forward, LegPosition::stand, holding(PROP_NAMES[i])});
    ok = write_sheet(dir, "props", props, 90, 0) && ok;
    std::vector<Cell> arm_props = {
        {"hammer_up", ArmPosition::up, LegPosition::stand, holding("hammer")},
        {"hammer_down", ArmPosition::down, LegPosition::stand, holding("hammer")},
        {"axe_up", ArmPosition::up, LegPosition::stand, holding("axe")},
        {"axe_down", ArmPosition::down, LegPosition::stand, holding("axe")},
        {"can_forward", ArmPosition::forward, LegPosition::stand, holding("can")},
        {"can_down", ArmPosition::down, LegPosition::stand, holding("can")},
        {"scope_head", ArmPosition::head, LegPosition::stand, holding("scope")},
        {"bucket_down", ArmPosition::down, LegPosition::stand, holding("bucket")},
    };
    ok = write_sheet(dir, "arm_props", arm_props, 80, 40) && ok;

    // The head large: rest, blinking, cap off with the dropping, splatted
    // with the cap, wet.
    {
        const std::vector<Cell> heads = {
            {"rest", ArmPosition::down, LegPosition::stand, {}},
            {"blink", ArmPosition::down, LegPosition::stand, [](World& w) { w.keeper.blink_ticks = 0; }},
            {"splat_hat_off", ArmPosition::down, LegPosition::stand, [](World& w) {
                 w.keeper.splat_ticks = 100;
                 w.keeper.hat_off = true;
             }},
            {"splat", ArmPosition::down, LegPosition::stand, [](World& w) { w.keeper.splat_ticks = 100; }},
            {"wet", ArmPosition::down, LegPosition::stand, [](World& w) { w.keeper.wet_ticks = 100; }},
        };
        const float scale = 8;
        Canvas c = Canvas::create(size_t(640 * scale), size_t(480 * scale));
        paint_ground(c);
        for (size_t i = 0; i < heads.size(); ++i) {
            World w = keeper_world(20 + 30.0f * float(i), heads[i].arm, heads[i].leg, true);
            heads[i].edit ? heads[i].edit(w) : void();
            draw_keeper(w, c);
        }
        // x 0..160, y 84..132
        Sheet s;
        s.width = size_t(160 * scale);
        for (size_t r = size_t(84 * scale); r < size_t(132 * scale); ++r) {
            s.pixels.insert(s.pixels.end(), c.pixels.begin() + long(r * c.width),
                            c.pixels.begin() + long(r * c.width + s.width));
            ++s.height;
        }
        const std::string path = dir + "/closeup_s8.png";
        ok = write_file(path, encode_png(s.width, s.height, s.pixels)) && ok;
        std::printf("%s\n", path.c_str());
    }
    return ok ? 0 : 1;
}
