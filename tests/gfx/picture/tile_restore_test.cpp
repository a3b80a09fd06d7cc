// Real runs painted twice, once restoring only the tiles the frame before
// painted and once restoring the whole scenery: every frame must come out
// the same, and a window buffer kept up to date with only the changed
// tiles must equal a whole centred copy after every frame.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "gfx/engine/png.h"
#include "gfx/picture/frame.h"
#include "script/default_scenes.h"
#include "script/parser.h"
#include "world/world.h"

namespace {

// Every visitor in turn, with time between for each to come into sight.
std::string visitor_scene() {
    std::string text = "scene every_visitor\n";
    const char* events[] = {
        "boat_in",   "albatross_in", "whales",    "ship",      "ship_close", "gulls",       "bottle_in",
        "stone",     "gull_bomb",    "gull_thief", "hat_off",  "crab_in",    "seal_in",     "seal_clap",
        "penguins",  "cat_come",     "dolphins",  "iceberg",   "periscope",  "ufo",         "shooting_star",
        "aurora",    "rainbow",      "wave",      "fish_jump", "serpent",    "fish_toss",   "hat_on",
        "boat_out",  "albatross_out", "bottle_out", "crab_out", "seal_out",  "cat_home",
    };
    for (const char* e : events) text += std::string("  spawn ") + e + "\n  wait 0.6\n";
    return text + "end\n";
}

struct RealRun {
    const char* what;
    size_t target_w, target_h;  // the window; the canvas is its fit
    uint64_t seed;
    Weather weather;
    uint32_t minute;        // minute of the day at the start
    uint32_t ticks_a_minute;  // the clock runs this fast (0: it stands)
    bool visitors;          // the scene of every visitor, else the scheduler's choice
    uint32_t ticks;
    // From this tick on, a new window size (0: none).
    uint32_t resize_at;
    size_t resized_w, resized_h;
};

// Draws with tile restore into a and with a whole restore into b and
// compares them, and keeps a window buffer up to date from a.
class TwoCanvases {
public:
    void resize(size_t w, size_t h) {
        a_ = Canvas::create(w, h);
        b_ = Canvas::create(w, h);
        w_ = w;
        h_ = h;
        window_.assign(w * h, 0xDEADBEEFu);
        shown_.assign(w * h, 0xDEADBEEFu);
        first_ = true;
    }

    void frame(const World& world, const std::string& where) {
        draw_frame(world, a_);
        mark_painted_all(b_);  // as though the whole canvas had been painted
        draw_frame(world, b_);
        ASSERT_EQ(a_.pixels.size(), b_.pixels.size());
        ASSERT_TRUE(a_.pixels == b_.pixels) << where << ": " << first_difference(a_.pixels, b_.pixels);
        ASSERT_TRUE(a_.mask == b_.mask) << where << ": the mask";

        // The window: whole on its first frame, changes only afterwards;
        // what is shown is the buffer inside the rectangles presented.
        if (first_) {
            blit_centred(a_, window_, w_, h_);
            shown_ = window_;
            first_ = false;
        } else {
            const std::vector<TileRect> rects = blit_changed(a_, window_, w_, h_);
            for (const TileRect& r : rects) {
                ASSERT_LE(r.x + r.w, w_) << where;
                ASSERT_LE(r.y + r.h, h_) << where;
                for (size_t y = r.y; y < r.y + r.h; ++y) {
                    std::memcpy(shown_.data() + y * w_ + r.x, window_.data() + y * w_ + r.x, r.w * 4);
                }
            }
        }
        std::vector<uint32_t> whole(w_ * h_);
        blit_centred(b_, whole, w_, h_);
        ASSERT_TRUE(window_ == whole) << where << ": the buffer, " << first_difference(window_, whole);
        ASSERT_TRUE(shown_ == whole) << where << ": what the presented parts show, " << first_difference(shown_, whole);
        ++frames_;
        painted_tiles_ += count_painted(a_.painted);
        all_tiles_ += a_.painted.cols * a_.painted.rows;
    }

    const Canvas& canvas() const { return a_; }
    size_t frames() const { return frames_; }
    // The share of tiles painted over all frames, to show the record is
    // not simply all of them.
    double painted_share() const { return all_tiles_ ? double(painted_tiles_) / double(all_tiles_) : 0.0; }

private:
    static std::string first_difference(const std::vector<uint32_t>& x, const std::vector<uint32_t>& y) {
        for (size_t i = 0; i < std::min(x.size(), y.size()); ++i) {
            if (x[i] != y[i]) return "first difference at index " + std::to_string(i);
        }
        return "sizes differ";
    }
    static size_t count_painted(const TileMap& m) {
        size_t n = 0;
        for (size_t r = 0; r < m.rows; ++r) {
            for (size_t c = 0; c < m.cols; ++c) n += tile_painted(m, c, r);
        }
        return n;
    }

    Canvas a_, b_;
    size_t w_ = 0, h_ = 0;
    std::vector<uint32_t> window_, shown_;
    bool first_ = true;
    size_t frames_ = 0;
    size_t painted_tiles_ = 0, all_tiles_ = 0;
};

void play(const RealRun& run, TwoCanvases& canvases, bool& flashed, bool& repainted) {
    ParsedScenes parsed = parse_scenes("default.scenes", default_scenes_text());
    std::vector<Scene> scenes = std::move(parsed.scenes);
    if (run.visitors) {
        ParsedScenes extra = parse_scenes("test.scenes", visitor_scene());
        ASSERT_TRUE(extra.errors.empty()) << extra.errors.front();
        scenes.push_back(std::move(extra.scenes.at(0)));
    }
    Options options;
    options.weather = run.weather;
    World world = new_world(std::move(scenes), run.seed, options, 1, false);
    if (run.visitors) world.forced_scene = world.scenes.size() - 1;
    canvases.resize(run.target_w, run.target_h);
    uint64_t last_key = 0;
    for (uint32_t t = 0; t < run.ticks; ++t) {
        const uint32_t m = (run.minute + (run.ticks_a_minute ? t / run.ticks_a_minute : 0)) % 1440;
        advance_world(world, m / 60, m % 60);
        world.sound_queue.clear();
        // A bolt at a fixed tick as well, so that every storm run has one.
        if (run.weather == Weather::Storm && t == 40) world.flash_ticks = 4;
        if (run.resize_at != 0 && t == run.resize_at) canvases.resize(run.resized_w, run.resized_h);
        flashed = flashed || (world.flash_ticks > 0 && world.weather == Weather::Storm);
        canvases.frame(world, std::string(run.what) + ", tick " + std::to_string(t));
        if (::testing::Test::HasFatalFailure()) return;
        if (t > 0 && canvases.canvas().scenery_key != last_key) repainted = true;
        last_key = canvases.canvas().scenery_key;
    }
}

TEST(TileRestore, RealRunsPaintTheFramesOfAWholeRestoreAndTheWindowKeepsUp) {
    const RealRun runs[] = {
        // 640 x 480 between bars 30 pixels wide.
        {"calm noon, visitors", 700, 480, 11, Weather::Calm, 720, 0, true, 700, 0, 0, 0},
        {"breezy dawn, the clock running", 700, 480, 12, Weather::Breezy, 320, 30, false, 500, 0, 0, 0},
        {"rain at dusk, visitors", 700, 480, 13, Weather::Rain, 1150, 40, true, 400, 0, 0, 0},
        {"fog at night", 700, 480, 14, Weather::Fog, 60, 0, false, 300, 0, 0, 0},
        {"storm at night, visitors, then an odd size", 700, 480, 15, Weather::Storm, 1300, 0, true, 500, 260,
         1003, 700},
        {"night, visitors, an odd size with bars above and below", 640, 530, 16, Weather::Calm, 30, 0, true, 500,
         0, 0, 0},
        // 1440 x 1080 between bars.
        {"1440: calm day, visitors", 1500, 1080, 17, Weather::Calm, 800, 0, true, 90, 0, 0, 0},
        {"1440: storm at dusk", 1500, 1080, 18, Weather::Storm, 1190, 20, false, 60, 0, 0, 0},
        // 2400 x 1800, large enough for finer tiles.
        {"2400: storm at night", 2400, 1800, 19, Weather::Storm, 1380, 0, false, 50, 0, 0, 0},
    };
    bool flashed = false;
    bool repainted = false;
    size_t frames = 0;
    for (const RealRun& run : runs) {
        TwoCanvases canvases;
        play(run, canvases, flashed, repainted);
        if (HasFatalFailure()) return;
        frames += canvases.frames();
        EXPECT_LT(canvases.painted_share(), 0.9) << run.what << ": most frames should leave tiles alone";
    }
    EXPECT_TRUE(flashed) << "no lightning tick was painted";
    EXPECT_TRUE(repainted) << "the scenery was never painted again";
    EXPECT_GT(frames, 2500u);
}

}  // namespace
