#include "gfx/picture/figures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "far_tick.h"

namespace {

// A ground colour that no figure uses, so that every touched pixel shows.
constexpr Colour BG = 0x808890;

// A canvas of w x h pixels at the given scale, filled with the ground.
Canvas ground(float scale, size_t w, size_t h) {
    Canvas c = Canvas::create(w, h);
    c.scale = scale;
    std::fill(c.pixels.begin(), c.pixels.end(), BG);
    return c;
}

struct Box {
    float x0, y0, x1, y1;  // offsets from the anchor, picture units
};

Box mirrored(Box b) { return Box{-b.x1, b.y0, -b.x0, b.y1}; }

using Paint = std::function<void(Canvas&, float x, float y, bool facing_right)>;

enum class Mirror { None, Exact, Footprint };

// One figure with the box of its drawing, worked out by hand (the reach
// of every shape, stroke half-widths included) for the facing right.
struct FigureCase {
    const char* name;
    Paint paint;
    Box box;
    bool has_facing;
    Mirror mirror;
};

const std::vector<FigureCase>& figure_cases() {
    static const std::vector<FigureCase> cases = {
        // Ring outer end at 0.2 rad: -0.5 - 5.6 cos 0.2; ring foot 4; ears at -2.6 - 4.4; nose 3.6 + 2.3 + 0.35.
        {"cat asleep", [](Canvas& c, float x, float y, bool r) { draw_cat(c, x, y, r, 0, 0); },
         {-5.99f, -7.0f, 6.25f, 4.0f}, true, Mirror::Footprint},
        // Tail tip -6.5 - 0.9; ears -10.6 - 4.4; nose 1.6 + 2.3 + 0.35; body and foreleg 0.1 below the feet.
        {"cat seated", [](Canvas& c, float x, float y, bool r) { draw_cat(c, x, y, r, 1, 0); },
         {-7.4f, -15.0f, 4.25f, 0.1f}, true, Mirror::Exact},
        // Tail -7.5 - 0.9 and ears -8 - 4.4; nose 5.4 + 2.3 + 0.35; legs end at -0.5 + 0.6.
        {"cat walking", [](Canvas& c, float x, float y, bool r) { draw_cat(c, x, y, r, 2, 0); },
         {-8.4f, -12.4f, 8.05f, 0.1f}, true, Mirror::Footprint},
        // Head at (2, -10): ears -14.4, nose 4.65.
        {"cat paw raised", [](Canvas& c, float x, float y, bool r) { draw_cat(c, x, y, r, 3, 0); },
         {-7.4f, -14.4f, 4.65f, 0.1f}, true, Mirror::Exact},
        {"cat head",
         [](Canvas& c, float x, float y, bool r) {
             draw_cat_head(c, x, y, true, r ? 1.0f : -1.0f, 0xd88a3c, 0xa8601c, 0xf4e4c8);
         },
         {-2.6f, -4.4f, 2.65f, 2.6f}, true, Mirror::Exact},
        // Outer legs end at 4.9 + 4 + 0.35; claws 7.5 + 1.7 up.
        {"crab", [](Canvas& c, float x, float y, bool) { draw_crab(c, x, y, 0); }, {-9.25f, -9.2f, 9.25f, 0.35f},
         false, Mirror::None},
        // Tail fin 1.3 x 3.4 either side of the tail end.
        {"fish", [](Canvas& c, float x, float y, bool) { draw_fish(c, x - 8, y, x + 8, y, 3.4f, 0x4a96c8); },
         {-8.0f, -4.42f, 8.0f, 4.42f}, false, Mirror::None},
        // Wing tips at 1.9 s; raised wing -0.57 s, body 0.31 s down.
        {"gull wings up",
         [](Canvas& c, float x, float y, bool r) { draw_bird(c, x, y, 0.6f, 5, WHITE, r ? 1.0f : -1.0f); },
         {-9.5f, -2.85f, 9.5f, 1.55f}, true, Mirror::Exact},
        // Wings down to 1.05 s; head top -0.28 s.
        {"gull wings down",
         [](Canvas& c, float x, float y, bool r) { draw_bird(c, x, y, -1.0f, 4, 0xb8bcc4, r ? 1.0f : -1.0f); },
         {-7.6f, -1.12f, 7.6f, 4.2f}, true, Mirror::Exact},
        // Last bow at 9 + 16 with radius 0.9.
        {"kite", [](Canvas& c, float x, float y, bool) { draw_kite(c, x, y, 0); }, {-5.5f, -8.0f, 5.5f, 25.9f},
         false, Mirror::None},
        // Tail -14; whisker ends 6.6 + 3 (+0.15 at scale 3); head top -16 - 3.3; body 0.6 below.
        {"seal resting", [](Canvas& c, float x, float y, bool r) { draw_seal(c, x, y, 1, 0, r); },
         {-14.0f, -19.3f, 9.75f, 0.6f}, true, Mirror::Exact},
        {"seal clapping", [](Canvas& c, float x, float y, bool r) { draw_seal(c, x, y, 2, 0, r); },
         {-14.0f, -19.3f, 9.75f, 0.6f}, true, Mirror::Exact},
        // Flipper end -4.2 - 0.6; beak tip 4.6; head top -11.6 - 2.5; feet 0.4 below.
        {"penguin", [](Canvas& c, float x, float y, bool r) { draw_penguin(c, x, y, 0, r ? 1.0f : -1.0f); },
         {-4.8f, -14.1f, 4.6f, 0.4f}, true, Mirror::Exact},
        // Crown 0.8 + 3.4 up; band -4.2 - 0.75; peak 6.6 + 0.85 and 0.85 below its end.
        {"cap",
         [](Canvas& c, float x, float y, bool r) { draw_cap(c, Frame{x, y, r ? 1.0f : -1.0f, 1, 0}, 0, 0.8f); },
         {-4.95f, -4.2f, 7.45f, 0.35f}, true, Mirror::Exact},
        // Last puff (q 0.75) at -29.85, -25.95 with radius 4.8; wake 31.5 x 1.05 at 0.6.
        {"ship close, lit", [](Canvas& c, float x, float y, bool) { draw_ship(c, x, y, 3, 1, true, 0); },
         {-34.65f, -30.75f, 31.5f, 1.65f}, false, Mirror::None},
        // Bow left, tick 25: puff q 0.75 at 7.95, -8.65 with radius 1.6.
        {"ship distant, dark", [](Canvas& c, float x, float y, bool) { draw_ship(c, x, y, 1, -1, false, 25); },
         {-10.5f, -10.25f, 10.5f, 0.55f}, false, Mirror::None},
        // Dome 3 + 4.5 up, hull 12 x 3.4: no beam at phase 0 or strength 0.
        {"saucer at rest", [](Canvas& c, float x, float y, bool) { draw_ufo(c, x, y, 0, 0.6f); },
         {-12.0f, -7.5f, 12.0f, 3.4f}, false, Mirror::None},
        {"saucer beam off", [](Canvas& c, float x, float y, bool) { draw_ufo(c, x, y, 5, 0.0f); },
         {-12.0f, -7.5f, 12.0f, 3.4f}, false, Mirror::None},
        {"saucer with beam", [](Canvas& c, float x, float y, bool) { draw_ufo(c, x, y, 1, 1.0f); },
         {-22.0f, -7.5f, 22.0f, 124.0f}, false, Mirror::None},
    };
    return cases;
}

constexpr float AX = 120.0f;  // anchor of the figure under test
constexpr float AY = 80.0f;

// 320 x 240 picture units at scale 3.
Canvas figure_canvas() { return ground(3.0f, 960, 720); }

struct Extent {
    bool any = false;
    float x0 = 1e9f, y0 = 1e9f, x1 = -1e9f, y1 = -1e9f;
    std::string outside;  // first touched pixel outside the box, if any
};

// The picture-unit extent of the touched pixels, and whether every one of
// them meets the box.
Extent touched_extent(const Canvas& c, float ax, float ay, Box box) {
    Extent e;
    const float s = c.scale;
    for (size_t r = 0; r < c.height; ++r) {
        for (size_t col = 0; col < c.width; ++col) {
            if (c.pixels[r * c.width + col] == BG) continue;
            const float px0 = float(col) / s - ax, px1 = float(col + 1) / s - ax;
            const float py0 = float(r) / s - ay, py1 = float(r + 1) / s - ay;
            e.any = true;
            e.x0 = std::fmin(e.x0, px0);
            e.x1 = std::fmax(e.x1, px1);
            e.y0 = std::fmin(e.y0, py0);
            e.y1 = std::fmax(e.y1, py1);
            const float eps = 1e-3f;
            if (e.outside.empty() &&
                (px1 <= box.x0 + eps || px0 >= box.x1 - eps || py1 <= box.y0 + eps || py0 >= box.y1 - eps)) {
                e.outside = "pixel (" + std::to_string(col) + ", " + std::to_string(r) + ") at offset (" +
                            std::to_string(px0) + ", " + std::to_string(py0) + ")";
            }
        }
    }
    return e;
}

TEST(Figures, PaintOnlyInsideTheirBoxAndReachItsEdges) {
    for (const FigureCase& fc : figure_cases()) {
        for (const bool right : {true, false}) {
            if (!right && !fc.has_facing) continue;
            const Box box = right ? fc.box : mirrored(fc.box);
            Canvas c = figure_canvas();
            fc.paint(c, AX, AY, right);
            const Extent e = touched_extent(c, AX, AY, box);
            const std::string what = std::string(fc.name) + (right ? " facing right" : " facing left");
            ASSERT_TRUE(e.any) << what;
            EXPECT_EQ(e.outside, "") << what;
            // Tight: each side of the box is reached to within half a unit.
            EXPECT_LT(e.x0, box.x0 + 0.5f) << what;
            EXPECT_GT(e.x1, box.x1 - 0.5f) << what;
            EXPECT_LT(e.y0, box.y0 + 0.5f) << what;
            EXPECT_GT(e.y1, box.y1 - 0.5f) << what;
        }
    }
}

TEST(Figures, SameArgumentsPaintTheSamePixelsWhateverWasPaintedBefore) {
    for (const FigureCase& fc : figure_cases()) {
        Canvas a = figure_canvas();
        fc.paint(a, AX, AY, false);
        // Other figures first, far to the right, in case any painter kept
        // something between calls.
        Canvas b = figure_canvas();
        draw_ufo(b, 290, 20, 120, 1);
        draw_ship(b, 280, 220, 1, -1, true, 77);
        draw_cat(b, 300, 200, true, 2, 9);
        fc.paint(b, AX, AY, false);
        bool same = true;
        for (size_t r = 0; r < a.height && same; ++r) {
            for (size_t col = 0; col < 600; ++col) {  // left of x 200
                if (a.pixels[r * a.width + col] != b.pixels[r * b.width + col]) {
                    same = false;
                    break;
                }
            }
        }
        EXPECT_TRUE(same) << fc.name;
    }
}

bool near_colour(Colour a, Colour b, int tol) {
    for (int sh : {0, 8, 16}) {
        if (std::abs(int((a >> sh) & 0xFF) - int((b >> sh) & 0xFF)) > tol) return false;
    }
    return true;
}

// Pixels of `a` whose mirror image about the pixel column boundary `axis`
// in `b` is not matched within a column either side (by colour within
// `tol`, or only by being painted at all for a footprint).
size_t mirror_misses(const Canvas& a, const Canvas& b, size_t axis, Mirror mode, int tol) {
    size_t misses = 0;
    for (size_t r = 0; r < a.height; ++r) {
        for (size_t col = 0; col < a.width; ++col) {
            const Colour pa = a.pixels[r * a.width + col];
            if (pa == BG) continue;
            const long m = long(2 * axis) - 1 - long(col);
            bool found = false;
            for (long d = -1; d <= 1 && !found; ++d) {
                const long mc = m + d;
                if (mc < 0 || mc >= long(b.width)) continue;
                const Colour pb = b.pixels[r * b.width + size_t(mc)];
                found = mode == Mirror::Footprint ? pb != BG : near_colour(pa, pb, tol);
            }
            if (!found) ++misses;
        }
    }
    return misses;
}

TEST(Figures, FacingLeftIsTheMirrorImageAboutTheAnchor) {
    // Where a drawing leaves parts unmirrored (the sleeping and walking
    // cat's stripes lie on the fur) only the outline is compared.
    for (const FigureCase& fc : figure_cases()) {
        if (fc.mirror == Mirror::None) continue;
        for (const uint32_t scale : {1u, 3u}) {
            // The unmirrored stripes stand a fraction of a unit proud of
            // the fur, so outlines are compared a unit to the pixel.
            if (fc.mirror == Mirror::Footprint && scale != 1) continue;
            Canvas r = ground(float(scale), 320 * scale, 240 * scale);
            Canvas l = ground(float(scale), 320 * scale, 240 * scale);
            fc.paint(r, AX, AY, true);
            fc.paint(l, AX, AY, false);
            const size_t axis = size_t(AX) * scale;
            EXPECT_EQ(mirror_misses(r, l, axis, fc.mirror, 40), 0u) << fc.name << " at scale " << scale;
            EXPECT_EQ(mirror_misses(l, r, axis, fc.mirror, 40), 0u) << fc.name << " at scale " << scale;
        }
    }
}

TEST(Figures, LeaveTheCanvasSettingsAsTheyFoundThem) {
    for (const FigureCase& fc : figure_cases()) {
        for (const bool raw : {false, true}) {
            Canvas c = figure_canvas();
            c.tint.raw = raw;
            c.mask_test = true;
            c.mask_mode = MaskMode::Add;
            c.clip_bottom = 300.0f;
            fc.paint(c, AX, AY, true);
            EXPECT_EQ(c.tint.raw, raw) << fc.name;
            EXPECT_TRUE(c.mask_test) << fc.name;
            EXPECT_EQ(c.mask_mode, MaskMode::Add) << fc.name;
            EXPECT_EQ(c.clip_bottom, 300.0f) << fc.name;
        }
    }
}

// ------------------------------------------------------------ colours in place

// What a probe expects: a colour alone (fully covered by the last shape
// there), or `over` blended onto `under` with an alpha.
struct Expect {
    Colour over;
    Colour under = 0;
    float alpha = 1.0f;
};

struct Probe {
    float ox, oy;  // offset from the anchor
    Expect e;
    const char* what;
};

struct ProbeCase {
    const char* name;
    std::function<void(Canvas&, float, float)> paint;
    std::vector<Probe> probes;
    bool raw = false;  // painted untinted whatever the canvas tint
};

constexpr Colour FUR = 0xd88a3c, DARK_FUR = 0xa8601c, CREAM = 0xf4e4c8, CAT_NOSE = 0xd86a6a;
constexpr Colour CRAB = 0xd85a30;
constexpr Colour SEAL_DARK = 0x4c545e, SEAL_BODY = 0x6c7480, SEAL_PALE = 0x8a929c;
constexpr Colour PENGUIN = 0x1c2028, ORANGE = 0xf0a030;
constexpr Colour KITE_RED = 0xc8362c, KITE_GOLD = 0xe8a020;
constexpr Colour HULL_LIT = 0x10141c, HULL_DARK = 0x30343c, WINDOW = 0xffe27a, SHIP_LAMP = 0xff5040;

float kite_q(int j) { return 2 * std::sin(1.3f * float(j)); }

std::vector<ProbeCase> probe_cases() {
    return {
        {"cat seated facing right",
         [](Canvas& c, float x, float y) { draw_cat(c, x, y, true, 1, 0); },
         {{2.7f, -11.1f, {INK}, "open eye"},
          {3.9f, -10.0f, {CAT_NOSE}, "nose"},
          {2.8f, -9.7f, {CREAM}, "muzzle"},
          {0.4f, -9.8f, {FUR}, "head"},
          {0.27f, -13.3f, {DARK_FUR}, "ear"},
          {1.0f, -5.5f, {CREAM}, "chest"},
          {-4.5f, -1.1f, {DARK_FUR}, "tail"}}},
        {"cat seated facing left",
         [](Canvas& c, float x, float y) { draw_cat(c, x, y, false, 1, 0); },
         {{-2.7f, -11.1f, {INK}, "open eye"},
          {-3.9f, -10.0f, {CAT_NOSE}, "nose"},
          {-1.0f, -5.5f, {CREAM}, "chest"},
          {4.5f, -1.1f, {DARK_FUR}, "tail"}}},
        {"cat paw raised",
         [](Canvas& c, float x, float y) { draw_cat(c, x, y, true, 3, 0); },
         {{3.0f, -10.2f, {INK}, "closed eye"},
          {3.1f, -10.8f, {FUR}, "no open eye"},
          {4.3f, -9.4f, {CAT_NOSE}, "nose of the head at -10"}}},
        {"cat asleep facing right",
         [](Canvas& c, float x, float y) { draw_cat(c, x, y, true, 0, 0); },
         {{4.5f, -2.8f, {INK}, "closed eye"},
          {-0.5f, 3.5f, {DARK_FUR}, "tail ring below"},
          {-3.0f, -2.4f, {FUR}, "body"},
          {0.25f, -3.9f, {DARK_FUR, FUR, 0.8f}, "stripe"}}},
        {"cat asleep facing left",
         [](Canvas& c, float x, float y) { draw_cat(c, x, y, false, 0, 0); },
         {{-4.5f, -2.8f, {INK}, "closed eye"},
          {0.5f, 3.5f, {DARK_FUR}, "tail ring below"},
          {0.25f, -3.9f, {DARK_FUR, FUR, 0.8f}, "stripe, not mirrored"}}},
        {"cat walking at rest",
         [](Canvas& c, float x, float y) { draw_cat(c, x, y, true, 2, 0); },
         {{2.4f, -1.5f, {DARK_FUR}, "leg with b s = 0"},
          {-0.2f, -6.9f, {DARK_FUR, FUR, 0.8f}, "stripe"},
          {6.5f, -8.5f, {INK}, "open eye"},
          {-7.5f, -10.0f, {DARK_FUR}, "tail tip"}}},
        {"cat walking mid-stride",
         // tick 2: s = sin 1.4; the first leg forward in fur, the second back in dark fur.
         [](Canvas& c, float x, float y) { draw_cat(c, x, y, true, 2, 2); },
         {{-2.42f, -1.0f, {FUR}, "first leg"}, {-3.38f, -1.0f, {DARK_FUR}, "second leg"}}},
        // The animated terms: each moves its part as drawn, and the
        // sideways sway and waddle ignore the facing.
        {"cat seated, tail at tick 0",
         [](Canvas& c, float x, float y) { draw_cat(c, x, y, true, 1, 0); },
         {{-6.5f, 0.3f, {BG}, "tail tip at -1.2"}}},
        {"cat seated, tail at tick 13",
         [](Canvas& c, float x, float y) { draw_cat(c, x, y, true, 1, 13); },
         {{-6.5f, 0.3f, {DARK_FUR}, "tail tip raised by sin 1.56 to -0.2"}}},
        {"crab at frame 2",
         [](Canvas& c, float x, float y) { draw_crab(c, x, y, 2); },
         {{-6.2f, -9.5f, {CRAB}, "left claw lifted by 0.5 |sin 1.8|"},
          {6.2f, -9.5f, {CRAB}, "right claw lifted"}}},
        {"seal facing left at tick 20",
         [](Canvas& c, float x, float y) { draw_seal(c, x, y, 1, 20, false); },
         {{-4.3f, -16.9f, {INK}, "eye swayed by +0.6, not mirrored"}}},
        {"seal clapping at tick 1",
         [](Canvas& c, float x, float y) { draw_seal(c, x, y, 2, 1, true); },
         {{6.0f, -9.8f, {SEAL_DARK}, "upper flipper raised by sin 1.1"}, {6.0f, -8.25f, {BG}, "flippers apart"}}},
        {"penguin facing left mid-waddle",
         [](Canvas& c, float x, float y) { draw_penguin(c, x, y, 1.5707964f, -1); },
         {{-0.1f, -12.0f, {INK}, "eye moved by +1.1"},
          {-1.77f, -11.27f, {ORANGE}, "beak"},
          {3.5f, -0.4f, {ORANGE}, "right foot moved by +0.6"}}},
        {"crab",
         [](Canvas& c, float x, float y) { draw_crab(c, x, y, 0); },
         {{0, -1.0f, {CRAB}, "body"},
          {0, -3.8f, {0xf08a5a, CRAB, 0.7f}, "sheen over the body"},
          {-1.6f, -6.8f, {INK}, "left eye"},
          {1.6f, -6.8f, {INK}, "right eye"},
          {-6.2f, -7.5f, {CRAB}, "left claw"},
          {6.2f, -7.5f, {CRAB}, "right claw"}}},
        {"fish head left",
         [](Canvas& c, float x, float y) { draw_fish(c, x - 8, y, x + 8, y, 3.4f, 0x4a96c8); },
         {{-3.58f, 1.02f, {INK}, "eye below the line, near the head"},
          {7.0f, 0, {0x3b78a0}, "tail fin at 0.8"},
          {-2.0f, 2.5f, {0x4a96c8}, "body"},
          {-2.0f, -0.51f, {0x5cbbfa, 0x4a96c8, 0.7f}, "sheen at 1.25"}}},
        {"gull",
         [](Canvas& c, float x, float y) { draw_bird(c, x, y, 0.6f, 5, WHITE); },
         {{3.7f, -0.2f, {0xf0b030}, "beak to the right"},
          {-7.75f, -1.98f, {0x3c4048}, "left wing tip"},
          {7.75f, -1.98f, {0x3c4048}, "right wing tip"},
          {-4.5f, -2.1f, {WHITE}, "left wing"}}},
        {"kite",
         [](Canvas& c, float x, float y) { draw_kite(c, x, y, 0); },
         {{1.83f, -2.67f, {KITE_RED}, "upper right"},
          {-1.83f, -2.67f, {KITE_GOLD}, "upper left"},
          {-1.83f, 3.0f, {KITE_RED}, "lower left"},
          {1.83f, 3.0f, {KITE_GOLD}, "lower right"},
          {kite_q(1) + 0.6f, 13, {KITE_RED}, "first bow"},
          {kite_q(2) + 0.6f, 17, {0xf2c838}, "second bow"},
          {kite_q(3) + 0.6f, 21, {0x4a96c8}, "third bow"},
          {kite_q(4) + 0.6f, 25, {KITE_RED}, "fourth bow"}}},
        {"seal resting facing right",
         [](Canvas& c, float x, float y) { draw_seal(c, x, y, 1, 0, true); },
         {{4.9f, -16.9f, {INK}, "eye"},
          {7.7f, -15.7f, {INK}, "nose"},
          {5.6f, -14.4f, {SEAL_PALE}, "muzzle"},
          {3.6f, -17.8f, {SEAL_BODY}, "head"},
          {1.8f, -8.0f, {SEAL_PALE, SEAL_BODY, 0.8f}, "belly"},
          {3.5f, -3.5f, {SEAL_DARK}, "flipper down"},
          {-12.0f, -1.0f, {SEAL_DARK}, "tail"}}},
        {"seal of another pose rests",
         [](Canvas& c, float x, float y) { draw_seal(c, x, y, 7, 0, false); },
         {{-3.5f, -3.5f, {SEAL_DARK}, "flipper down"}, {-4.9f, -16.9f, {INK}, "eye"}}},
        {"seal clapping",
         [](Canvas& c, float x, float y) { draw_seal(c, x, y, 2, 0, true); },
         {{6.0f, -8.25f, {SEAL_DARK}, "flippers together"},
          {3.5f, -3.5f, {SEAL_PALE, SEAL_BODY, 0.8f}, "no flipper down"}}},
        {"penguin facing right",
         [](Canvas& c, float x, float y) { draw_penguin(c, x, y, 0, 1); },
         {{2.87f, -11.27f, {ORANGE}, "beak"},
          {1.2f, -12.0f, {INK}, "eye"},
          {0.5f, -10.7f, {WHITE}, "face"},
          {0.9f, -5.0f, {WHITE}, "belly"},
          {-3.4f, -5.55f, {PENGUIN}, "flipper"},
          {-2.8f, -0.4f, {ORANGE}, "foot"}}},
        {"penguin facing left",
         [](Canvas& c, float x, float y) { draw_penguin(c, x, y, 0, -1); },
         {{-2.87f, -11.27f, {ORANGE}, "beak"}, {3.4f, -5.55f, {PENGUIN}, "flipper"}}},
        {"cap upright",
         [](Canvas& c, float x, float y) { draw_cap(c, Frame{x, y, 1, 1, 0}, 0, 0.8f); },
         {{2.7f, -2.5f, {0xf2c838}, "badge"},
          {-2.0f, -3.0f, {0x22335c}, "crown"},
          {-3.0f, -1.1f, {0x182440}, "band"},
          {5.5f, -0.586f, {INK}, "peak"}}},
        {"cap mirrored",
         [](Canvas& c, float x, float y) { draw_cap(c, Frame{x, y, -1, 1, 0}, 0, 0.8f); },
         {{-2.7f, -2.5f, {0xf2c838}, "badge"}, {-5.5f, -0.586f, {INK}, "peak"}}},
        {"cap turned a quarter",
         // cos 0, sin 1: local (px, py) lands at (-py, -px).
         [](Canvas& c, float x, float y) { draw_cap(c, Frame{x, y, 1, 0, 1}, 0, 0.8f); },
         {{-2.5f, -2.7f, {0xf2c838}, "badge"}, {-0.586f, -5.5f, {INK}, "peak"}}},
        {"ship lit, bow right",
         [](Canvas& c, float x, float y) { draw_ship(c, x, y, 3, 1, true, 0); },
         {{0, -1.0f, {HULL_LIT}, "hull"},
          {-12.0f, -8.0f, {0x282c36}, "cabin"},
          {-10.5f, -8.4f, {WINDOW}, "window"},
          {-3.0f, -8.4f, {WINDOW}, "window"},
          {4.5f, -8.4f, {WINDOW}, "window"},
          {-3.3f, -12.0f, {HULL_LIT}, "funnel behind the middle"},
          {-3.3f, -15.75f, {0xc8362c}, "funnel band"},
          {21.0f, -7.8f, {SHIP_LAMP}, "lamp at the bow"},
          {-0.6f, -19.2f, {0x70787f, BG, 0.5f}, "first puff"},
          {0, -0.3f, {WHITE, HULL_LIT, 0.6f}, "wake over the hull"},
          {-29.0f, 0.6f, {WHITE, BG, 0.6f}, "wake"}}},
        {"ship lit, bow left",
         [](Canvas& c, float x, float y) { draw_ship(c, x, y, 3, -1, true, 0); },
         {{-12.0f, -8.0f, {0x282c36}, "cabin stays"},
          {-10.5f, -8.4f, {WINDOW}, "window stays"},
          {2.7f, -12.0f, {HULL_LIT}, "funnel follows"},
          {-21.0f, -7.8f, {SHIP_LAMP}, "lamp follows"},
          {0.6f, -19.2f, {0x70787f, BG, 0.5f}, "smoke follows"}}},
        {"ship dark",
         [](Canvas& c, float x, float y) { draw_ship(c, x, y, 3, 1, false, 0); },
         {{0, -1.0f, {HULL_DARK}, "hull"},
          {-10.5f, -8.4f, {0xd8d8d0}, "no window"},
          {-3.0f, -8.4f, {0xd8d8d0}, "no window"},
          {4.5f, -8.4f, {0xd8d8d0}, "no window"},
          {21.0f, -7.8f, {BG}, "no lamp"}}},
        {"saucer",
         [](Canvas& c, float x, float y) { draw_ufo(c, x, y, 0, 0.6f); },
         {{0, -6.0f, {0x9ae8f0, BG, 0.9f}, "dome"},
          {-10.5f, 1.0f, {0x8a929c}, "hull"},
          {-5.0f, -1.5f, {0xc8d0d8}, "rim"},
          {0, 6.0f, {BG}, "no beam at phase 0"}},
         true},
    };
}

// The colour a probe expects on a canvas with the given tint; the ground
// was stored untinted.
Colour expected(const Canvas& c, const Expect& e, bool raw) {
    auto shade = [&](Colour k) { return raw || k == BG ? k : shade_colour(c, k); };
    if (e.alpha == 1.0f) return shade(e.over);
    return mix_colour(shade(e.under), shade(e.over), uint32_t(256.0f * e.alpha));
}

TEST(Figures, ShapesLieInTheirOrderAndColours) {
    Tint dusk;
    dusk.r = 0.9f;
    dusk.g = 0.7f;
    dusk.b = 0.6f;
    dusk.haze_colour = 0x403050;
    dusk.haze_amount = 0.2f;
    for (const ProbeCase& pc : probe_cases()) {
        for (const bool tinted : {false, true}) {
            // Scale 8, so that each probe's pixel lies wholly inside its shape.
            Canvas c = ground(8.0f, 640, 480);
            if (tinted) c.tint = dusk;
            const float x = 40, y = 30;
            pc.paint(c, x, y);
            for (const Probe& p : pc.probes) {
                const size_t col = size_t((x + p.ox) * 8.0f);
                const size_t row = size_t((y + p.oy) * 8.0f);
                EXPECT_EQ(c.pixels[row * c.width + col], expected(c, p.e, pc.raw))
                    << pc.name << ": " << p.what << (tinted ? " (tinted)" : "");
            }
        }
    }
}

// ------------------------------------------------------------ single painters

TEST(ScaleColour, ChannelsTruncatedAndCapped) {
    struct Case {
        Colour c;
        float k;
        Colour expected;
    };
    const Case cases[] = {
        {0x4a96c8, 1.25f, 0x5cbbfa},  // 92.5, 187.5, 250
        {0x4a96c8, 0.8f, 0x3b78a0},   // 59.2, 120, 160
        {0xd0e0f0, 1.25f, 0xffffff},  // every channel capped
        {0xff4a96c8, 1.0f, 0x4a96c8},  // the top byte plays no part
        {0x4a96c8, 0.0f, 0x000000},
        {0x4a96c8, -1.0f, 0x000000},  // negative products give 0
    };
    for (const Case& c : cases) EXPECT_EQ(scale_colour(c.c, c.k), c.expected) << std::hex << c.c << " x " << c.k;
}

TEST(DrawCat, PosesBeyondTheFourPaintNothing) {
    for (const uint8_t pose : {uint8_t(4), uint8_t(255)}) {
        Canvas c = ground(3.0f, 300, 300);
        draw_cat(c, 50, 50, true, pose, 3);
        EXPECT_EQ(c.pixels, std::vector<Colour>(c.pixels.size(), BG)) << int(pose);
    }
}

TEST(DrawFish, EqualEndsPaintDiscsAtTheHead) {
    // The direction is (0, 0): body and sheen become discs at the head end,
    // the fin a point, the eye sits on the head end.
    const float s = 3;
    Canvas fish = ground(3.0f, 300, 300);
    draw_fish(fish, 50, 50, 50, 50, s, 0x4a96c8);
    Canvas ref = ground(3.0f, 300, 300);
    fill_ellipse(ref, 50, 50, s, s, 0x4a96c8, 1.0f);
    fill_ellipse(ref, 50, 50 - 0.15f * s, 0.45f * s, 0.45f * s, 0x5cbbfa, 0.7f);
    fill_ellipse(ref, 50, 50, 0.28f * s, 0.28f * s, INK, 1.0f);
    EXPECT_EQ(fish.pixels, ref.pixels);
}

TEST(DrawFish, EyeNeverSmallerThanItsFloor) {
    // Size 0.5: 0.28 s = 0.14 is raised to 0.3.
    Canvas fish = ground(8.0f, 400, 400);
    draw_fish(fish, 20, 20, 20, 20, 0.5f, 0x4a96c8);
    Canvas ref = ground(8.0f, 400, 400);
    fill_ellipse(ref, 20, 20, 0.5f, 0.5f, 0x4a96c8, 1.0f);
    fill_ellipse(ref, 20, 20 - 0.15f * 0.5f, 0.225f, 0.225f, 0x5cbbfa, 0.7f);
    fill_ellipse(ref, 20, 20, 0.3f, 0.3f, INK, 1.0f);
    EXPECT_EQ(fish.pixels, ref.pixels);
}

// The lamp colours of the saucer at scale 3, left to right.
std::vector<Colour> lamps(uint32_t phase) {
    Canvas c = ground(3.0f, 300, 300);
    draw_ufo(c, 50, 50, phase, 0);
    std::vector<Colour> out;
    for (int i = 0; i < 5; ++i) {
        const size_t col = size_t((50 - 8 + 4 * float(i)) * 3.0f);
        const size_t row = size_t((50 + 0.8f) * 3.0f);
        out.push_back(c.pixels[row * c.width + col]);
    }
    return out;
}

TEST(DrawUfo, OneLampInFiveIsBrightAndItStepsLeftEveryThreePhases) {
    struct Case {
        uint32_t phase;
        int bright;
    };
    const Case cases[] = {
        {0, 0}, {1, 0}, {2, 0}, {3, 4}, {4, 4}, {5, 4}, {6, 3}, {8, 3}, {9, 2}, {12, 1}, {14, 1},
        {15, 0}, {18, 4},
        {50331651, 3},  // 16777217 by whole division; in f32 the quotient would round
        {4294967295u, 0},
    };
    for (const Case& c : cases) {
        const std::vector<Colour> got = lamps(c.phase);
        for (int i = 0; i < 5; ++i) {
            EXPECT_EQ(got[size_t(i)], i == c.bright ? 0xffe27au : 0xd85040u) << "phase " << c.phase << " lamp " << i;
        }
    }
}

TEST(DrawUfo, BeamFadesDownwardsByItsRuleAndIsUntinted) {
    // Scale 1, a black ground under a strong tint: a fully covered beam pixel
    // is mixed with weight trunc(256 x min(v,1) x beam x 0.5 x (1 - (row + 0.5 - y) / 160)).
    struct Case {
        float beam;
        size_t row;
        uint32_t weight;
    };
    const Case cases[] = {
        {1.0f, 110, 119},  // 0.5 x (1 - 10.5 / 160) = 0.467
        {1.0f, 223, 29},   // 0.5 x (1 - 123.5 / 160) = 0.114, the last row
        {0.5f, 110, 59},
        {0.25f, 160, 19},  // 0.125 x (1 - 60.5 / 160) = 0.0777
    };
    for (const Case& k : cases) {
        Canvas c = Canvas::create(640, 480);
        c.tint.r = 0.3f;
        c.tint.haze_amount = 0.5f;
        c.tint.haze_colour = 0x204060;
        draw_ufo(c, 320, 100, 1, k.beam);
        EXPECT_EQ(c.pixels[k.row * c.width + 320], mix_colour(0, 0xb8ffd0, k.weight))
            << "beam " << k.beam << " row " << k.row;
        EXPECT_EQ(c.pixels[224 * c.width + 320], 0u) << "below the beam";
    }
}

TEST(DrawUfo, BeamPassesBehindTheSceneryAndStopsAtTheClip) {
    Canvas c = Canvas::create(640, 480);
    c.mask_test = true;
    c.clip_bottom = 180.0f;
    for (size_t col = 0; col < c.width; ++col) c.mask[150 * c.width + col] = 255;
    draw_ufo(c, 320, 100, 7, 1);
    EXPECT_NE(c.pixels[149 * c.width + 320], 0u);
    EXPECT_EQ(c.pixels[150 * c.width + 320], 0u) << "masked row";
    EXPECT_NE(c.pixels[179 * c.width + 320], 0u);
    EXPECT_EQ(c.pixels[180 * c.width + 320], 0u) << "below the clip";
}

TEST(DrawUfo, ThoughtPictureAndZeroStrengthHaveNoBeam) {
    struct Case {
        uint32_t phase;
        float beam;
        bool lit;
    };
    const Case cases[] = {{0, 0.6f, false}, {0, 1.0f, false}, {1, 0.0f, false}, {1, -1.0f, false}, {1, 0.05f, true}};
    for (const Case& k : cases) {
        Canvas c = Canvas::create(640, 480);
        draw_ufo(c, 320, 100, k.phase, k.beam);
        EXPECT_EQ(c.pixels[110 * c.width + 320] != 0, k.lit) << "phase " << k.phase << " beam " << k.beam;
    }
}

TEST(DrawUfo, AtAHeightThatIsNotFinitePaintsNothing) {
    for (const float y : {INFINITY, -INFINITY, NAN}) {
        Canvas c = Canvas::create(640, 480);
        draw_ufo(c, 320, y, 1, 1);
        EXPECT_EQ(c.pixels, std::vector<Colour>(c.pixels.size(), 0u)) << y;
        EXPECT_FALSE(c.tint.raw);
    }
}

TEST(StarPoints, TenPointsClockwiseFromTheTopTipsAtEvenIndices) {
    const std::vector<Point> star = star_points(100, 50, 0, 10);
    ASSERT_EQ(star.size(), 10u);
    struct Case {
        size_t i;
        float x, y;
    };
    // 7.5 at the tips, 3.2 between, a tenth of a turn apart from straight up.
    const Case cases[] = {
        {0, 100.0f, 42.5f},
        {1, 101.881f, 47.411f},  // 3.2 (sin 36, -cos 36)
        {2, 107.133f, 47.682f},  // 7.5 (cos 18, -sin 18)
        {5, 100.0f, 53.2f},
        {9, 98.119f, 47.411f},
    };
    for (const Case& c : cases) {
        EXPECT_NEAR(star[c.i].x, c.x, 1e-3f) << c.i;
        EXPECT_NEAR(star[c.i].y, c.y, 1e-3f) << c.i;
    }
}

TEST(StarPoints, RangesAreTakenAsGiven) {
    const std::vector<Point> full = star_points(0, 0, 0, 10);
    struct Case {
        int32_t first, end;
        size_t count;
    };
    const Case cases[] = {{3, 3, 0}, {5, 2, 0}, {3, 6, 3}, {-1, 1, 2}, {10, 12, 2}};
    for (const Case& c : cases) {
        const std::vector<Point> got = star_points(0, 0, c.first, c.end);
        ASSERT_EQ(got.size(), c.count) << c.first << ".." << c.end;
        for (size_t k = 0; k < got.size(); ++k) {
            // Index i lies where index i mod 10 does.
            const int32_t i = c.first + int32_t(k);
            const Point& want = full[size_t(((i % 10) + 10) % 10)];
            EXPECT_NEAR(got[k].x, want.x, 1e-4f) << "index " << i;
            EXPECT_NEAR(got[k].y, want.y, 1e-4f) << "index " << i;
        }
    }
}

TEST(FigureMotion, MonthsIntoARunEachFigureMovesAsOnTheFirstDay) {
    // At a tick of months later at which its motion, worked out from the
    // exact tick, stands where it stands at tick 1001, each figure is
    // painted as at tick 1001 and goes on through the next ticks as it does
    // then. A float tick there is 4 or 32 apart and would freeze it. (At
    // tick 1000 a puff of smoke starts afresh, and a match with it could
    // be one at its very end.)
    struct Case {
        const char* what;
        double rate;  // radians a tick
        void (*paint)(Canvas&, uint32_t tick);
    };
    const Case cases[] = {
        {"crab's legs", double(0.9f), [](Canvas& c, uint32_t t) { draw_crab(c, 20, 26, t); }},
        {"cat's tail, seated", double(0.12f), [](Canvas& c, uint32_t t) { draw_cat(c, 20, 26, true, 1, t); }},
        {"cat walking", double(0.7f), [](Canvas& c, uint32_t t) { draw_cat(c, 20, 26, false, 2, t); }},
        {"seal's sway", double(0.08f), [](Canvas& c, uint32_t t) { draw_seal(c, 22, 30, 1, t, true); }},
        {"ship's smoke, a puff every 50 ticks", far_tick::TURN / 50.0,
         [](Canvas& c, uint32_t t) { draw_ship(c, 20, 30, 1.0f, 1.0f, false, t); }},
    };
    auto painted = [](const Case& c, uint32_t tick) {
        Canvas canvas = ground(8.0f, 320, 320);
        c.paint(canvas, tick);
        return canvas;
    };
    for (const Case& c : cases) {
        far_tick::expect_moves_as_on_the_first_day([&](uint32_t tick) { return painted(c, tick); }, c.rate, c.what,
                                                   {}, 1001, 6);
    }
}

}  // namespace
