#include "gfx/engine/tiles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "gfx/engine/png.h"
#include "gfx/engine/raster.h"
#include "gfx/engine/each_row_kind.h"

namespace {

size_t count_marked(const TileMap& m) {
    size_t n = 0;
    for (size_t r = 0; r < m.rows; ++r) {
        for (size_t c = 0; c < m.cols; ++c) n += tile_painted(m, c, r);
    }
    return n;
}

// Every pixel a fill changes lies in a tile it marked, with each way the
// rasteriser has of walking a row: outlines of every kind (tiny, wide,
// self-crossing, many points, partly or wholly outside, cut by the clip,
// with a point that is not a finite number), over open ground and behind
// a mask with solid tiles, which stay unmarked; on pictures with the
// tiles of small pictures and on one large enough for finer tiles (there
// a share of the outlines, to stay quick).
TEST(TileMarks, NoFillChangesAPixelOutsideTheTilesItMarks) {
    std::mt19937 rng(7);
    auto uniform = [&](float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(rng); };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    std::vector<std::vector<Point>> shapes;
    for (int i = 0; i < 300; ++i) {
        const int kind = i % 6;
        const size_t n = kind == 0 ? 3 : kind == 1 ? 4 : kind == 2 ? 5 + size_t(i % 7) : 30 + size_t(i % 50);
        const float cx = uniform(-100.0f, 740.0f);
        const float cy = uniform(-80.0f, 560.0f);
        const float r = kind == 0 ? uniform(0.1f, 3.0f) : uniform(1.0f, 300.0f);
        std::vector<Point> pts;
        for (size_t k = 0; k < n; ++k) {
            // Kinds 3 and 4 jump about (self-crossing), the others go round.
            const float a = kind >= 3 ? uniform(0.0f, 6.3f) : 6.2831853f * float(k) / float(n);
            const float rr = kind == 5 ? r * uniform(0.2f, 1.0f) : r;
            pts.push_back({cx + rr * std::cos(a), cy + rr * 0.6f * std::sin(a)});
        }
        shapes.push_back(pts);
    }
    shapes.push_back({{10, 10}, {nan, 50}, {60, 90}});
    shapes.push_back({{10, 10}, {300, nan}, {60, 90}, {20, 80}});
    shapes.push_back({{-1e30f, 100}, {1e30f, 100.5f}, {50, 300}});

    struct Size {
        size_t w, h;
        float clip;
        bool masked;
        size_t step;  // every step-th outline, and the ones that are not finite
    };
    const Size sizes[] = {{333, 250, 480.0f, false, 1}, {700, 525, 300.0f, false, 1}, {333, 250, 480.0f, true, 1},
                          {2400, 1800, 300.0f, false, 11}, {2400, 1800, 480.0f, true, 11}};
    with_each_row_kind([&](const char* rows) {
        for (const Size& s : sizes) {
            Canvas canvas = Canvas::create(s.w, s.h);
            ASSERT_EQ(canvas.painted.side, s.w * s.h * 4 >= STREAM_BYTES ? TILE / 2 : TILE);
            canvas.clip_bottom = s.clip;
            if (s.masked) {
                // Solid scenery in a band of whole tiles and on a few pixels
                // elsewhere.
                for (size_t y = 64; y < 160; ++y) {
                    for (size_t x = 0; x < canvas.width; ++x) canvas.mask[y * canvas.width + x] = 255;
                }
                for (size_t i = 5; i < canvas.mask.size(); i += 997) canvas.mask[i] = 200;
                mark_solid_tiles(canvas.solid, canvas.mask.data(), canvas.width, canvas.height);
                EXPECT_GT(count_marked(canvas.solid), 12u);
                EXPECT_FALSE(tile_painted(canvas.solid, 0, 0));
                canvas.mask_test = true;
            }
            for (size_t k = 0; k < shapes.size(); ++k) {
                if (k % s.step != 0 && k + 3 < shapes.size()) continue;
                std::fill(canvas.pixels.begin(), canvas.pixels.end(), 0u);
                reset_tiles(canvas.painted, canvas.width, canvas.height, false);
                fill_polygon(canvas, shapes[k], 0xFFFFFF, 1.0f);
                for (size_t i = 0; i < canvas.pixels.size(); ++i) {
                    if (canvas.pixels[i] == 0) continue;
                    const size_t x = i % canvas.width;
                    const size_t y = i / canvas.width;
                    ASSERT_TRUE(tile_painted(canvas.painted, x / canvas.painted.side, y / canvas.painted.side))
                        << rows << ", " << s.w << " x " << s.h << ", shape " << k << ", pixel " << x << ", " << y;
                }
                if (s.masked) {
                    for (size_t r = 0; r < canvas.painted.rows; ++r) {
                        for (size_t c = 0; c < canvas.painted.cols; ++c) {
                            ASSERT_FALSE(tile_painted(canvas.solid, c, r) && tile_painted(canvas.painted, c, r))
                                << "shape " << k << ": solid tile " << c << ", " << r;
                        }
                    }
                }
            }
        }
    });
}

// The record follows the outline row of tiles by row of tiles, not its
// box: a thin diagonal across the picture marks a few tiles per row.
TEST(TileMarks, ADiagonalMarksTheTilesAlongIt) {
    Canvas canvas = Canvas::create(640, 480);
    reset_tiles(canvas.painted, 640, 480, false);
    fill_polygon(canvas, std::vector<Point>{{0, 0}, {2, 0}, {639, 478}, {639, 480}}, 0xFFFFFF, 1.0f);
    EXPECT_LE(count_marked(canvas.painted), 3u * 15u);
    EXPECT_TRUE(tile_painted(canvas.painted, 0, 0));
    EXPECT_TRUE(tile_painted(canvas.painted, 19, 14));
    EXPECT_FALSE(tile_painted(canvas.painted, 19, 0));
    EXPECT_FALSE(tile_painted(canvas.painted, 0, 14));
}

// Rectangles of a 300 x 70 picture (10 x 3 tiles, the last column 12 and
// the last row 6 pixels), from tiles of either record.
TEST(TileRects, JoinTilesAlongRowsAndEqualRunsDownAndCutToThePicture) {
    using Cells = std::vector<std::pair<size_t, size_t>>;  // (col, row)
    struct Case {
        const char* what;
        Cells a, b;
        std::vector<TileRect> want;
    };
    const Case cases[] = {
        {"nothing", {}, {}, {}},
        {"one tile", {{1, 0}}, {}, {{32, 0, 32, 32}}},
        {"the last column and row, cut", {{9, 2}}, {}, {{288, 64, 12, 6}}},
        {"neighbours from both records join", {{0, 1}}, {{1, 1}, {2, 1}}, {{0, 32, 96, 32}}},
        {"a gap of two tiles is joined", {{0, 0}, {3, 0}}, {}, {{0, 0, 128, 32}}},
        {"a gap of three is not", {{0, 0}, {4, 0}}, {}, {{0, 0, 32, 32}, {128, 0, 32, 32}}},
        {"more than half a row is the whole row", {{0, 1}, {2, 1}, {4, 1}, {6, 1}}, {}, {{0, 32, 300, 32}}},
        {"a run twice down is one rectangle", {{1, 0}, {2, 0}}, {{1, 1}, {2, 1}}, {{32, 0, 64, 64}}},
        {"runs that differ stay apart", {{1, 0}, {2, 0}}, {{1, 1}}, {{32, 0, 64, 32}, {32, 32, 32, 32}}},
        {"two runs a row, each goes down", {{0, 0}, {9, 0}, {0, 1}, {9, 1}, {9, 2}}, {},
         {{0, 0, 32, 64}, {288, 0, 12, 70}}},
        {"rows apart stay apart", {{1, 0}, {1, 2}}, {}, {{32, 0, 32, 32}, {32, 64, 32, 6}}},
    };
    for (const Case& c : cases) {
        TileMap a, b;
        reset_tiles(a, 300, 70, false);
        reset_tiles(b, 300, 70, false);
        ASSERT_EQ(a.side, 32u);
        const size_t side = a.side;
        for (auto [col, row] : c.a) mark_tile_rect(a, col * side, row * side, col * side + 1, row * side + 1);
        for (auto [col, row] : c.b) mark_tile_rect(b, col * side, row * side, col * side + 1, row * side + 1);
        EXPECT_EQ(tile_rects(a, b, 300, 70), c.want) << c.what;
        // The copy takes exactly the pixels of the rectangles, also into a
        // wider target.
        for (size_t stride : {300, 333}) {
            std::vector<uint32_t> from(300 * 70), to(stride * 70, 0u), want(stride * 70, 0u);
            for (size_t i = 0; i < from.size(); ++i) from[i] = uint32_t(i + 1);
            for (const TileRect& r : c.want) {
                for (size_t y = r.y; y < r.y + r.h; ++y) {
                    for (size_t x = r.x; x < r.x + r.w; ++x) want[y * stride + x] = from[y * 300 + x];
                }
            }
            copy_tile_runs(a, b, PixelCopy{from.data(), 300, to.data(), stride, 300, 70});
            EXPECT_EQ(to, want) << c.what << ", target rows of " << stride;
        }
    }
    TileMap none, other;
    reset_tiles(none, 300, 70, false);
    reset_tiles(other, 300, 71, false);
    const std::vector<TileRect> whole{{0, 0, 300, 70}};
    EXPECT_EQ(tile_rects(none, other, 300, 70), whole) << "a record of another size";
    EXPECT_EQ(painted_share(none, other, 300, 70), 1.0);
    EXPECT_EQ(painted_share(none, none, 300, 70), 0.0);
    mark_all_tiles(none);
    EXPECT_EQ(tile_rects(none, none, 300, 70), whole) << "all marked";
}

// Where the target differs from the source only in marked tiles, the copy
// makes them equal, also for a picture large enough to be copied past the
// cache and into a target with longer rows.
TEST(TileRuns, CopyingThemMakesATargetThatDiffersInMarkedTilesEqual) {
    struct Case {
        size_t w, h, stride;
    };
    const Case cases[] = {{333, 250, 333}, {333, 250, 350}, {2900, 1500, 2900}, {2900, 1500, 2911}};
    std::mt19937 rng(3);
    for (const Case& c : cases) {
        TileMap a, b;
        reset_tiles(a, c.w, c.h, false);
        reset_tiles(b, c.w, c.h, false);
        std::vector<uint32_t> from(c.w * c.h);
        for (size_t i = 0; i < from.size(); ++i) from[i] = uint32_t(i * 2654435761u);
        std::vector<uint32_t> to(c.stride * c.h, 7u), want(c.stride * c.h, 7u);
        for (size_t y = 0; y < c.h; ++y) {
            for (size_t x = 0; x < c.w; ++x) to[y * c.stride + x] = want[y * c.stride + x] = from[y * c.w + x];
        }
        for (size_t t = 0; t < a.rows; ++t) {
            // Rows of a few tiles, rows of most of them, empty rows.
            const size_t share = t % 3 == 0 ? 10 : t % 3 == 1 ? 70 : 0;
            for (size_t col = 0; col < a.cols; ++col) {
                if (std::uniform_int_distribution<size_t>(0, 99)(rng) >= share) continue;
                TileMap& m = col % 2 ? a : b;
                const size_t side = m.side;
                mark_tile_rect(m, col * side, t * side, col * side + 1, t * side + 1);
                for (size_t y = t * side; y < std::min((t + 1) * side, c.h); ++y) {
                    for (size_t x = col * side; x < std::min((col + 1) * side, c.w); ++x) to[y * c.stride + x] = 0;
                }
            }
        }
        copy_tile_runs(a, b, PixelCopy{from.data(), c.w, to.data(), c.stride, c.w, c.h});
        EXPECT_TRUE(to == want) << c.w << " x " << c.h << " into rows of " << c.stride;
    }
}

// A picture large enough for finer tiles is copied by those, but shown
// on tiles of 32 (or whole, above whole_share of them), so that a window
// gets about as many rectangles as before: the rectangles hold every
// copied pixel, and the copy takes the fine tiles' pixels only. 2400 x
// 1800 has 150 x 113 tiles of 16, the last row 8 pixels.
TEST(TileRects, FineTilesOfALargePictureAreCopiedFineAndShownOnTilesOf32) {
    using Cells = std::vector<std::pair<size_t, size_t>>;  // (col, row) of tiles of 16
    constexpr size_t W = 2400, H = 1800;
    Cells sparse;  // every fourth tile of every other row: half the tiles of 32
    for (size_t row = 0; row < 113; row += 2) {
        for (size_t col = 0; col < 150; col += 4) sparse.push_back({col, row});
    }
    struct Case {
        const char* what;
        Cells a, b;
        std::vector<TileRect> want;
        size_t copied;  // pixels
    };
    const Case cases[] = {
        {"one tile", {{1, 1}}, {}, {{0, 0, 32, 32}}, 16 * 16},
        {"two tiles in one of 32", {{2, 0}}, {{3, 1}}, {{32, 0, 32, 32}}, 2 * 16 * 16},
        {"tiles of 32 a gap of one apart join, the copy stays apart", {{0, 0}}, {{4, 0}}, {{0, 0, 96, 32}},
         2 * 16 * 16},
        {"the last column and row, cut", {{149, 112}}, {}, {{2368, 1792, 32, 8}}, 16 * 8},
        {"above whole_share of the tiles of 32", sparse, {}, {{0, 0, W, H}}, 38 * 16 * (56 * 16 + 8)},
    };
    std::vector<uint32_t> from(W * H);
    for (size_t i = 0; i < from.size(); ++i) from[i] = uint32_t(i + 1);
    for (const Case& c : cases) {
        TileMap a, b;
        reset_tiles(a, W, H, false);
        reset_tiles(b, W, H, false);
        ASSERT_EQ(a.side, 16u);
        for (auto [col, row] : c.a) mark_tile_rect(a, col * 16, row * 16, col * 16 + 1, row * 16 + 1);
        for (auto [col, row] : c.b) mark_tile_rect(b, col * 16, row * 16, col * 16 + 1, row * 16 + 1);
        const std::vector<TileRect> rects = tile_rects(a, b, W, H);
        EXPECT_EQ(rects, c.want) << c.what;
        std::vector<uint32_t> to(W * H, 0u);
        copy_tile_runs(a, b, PixelCopy{from.data(), W, to.data(), W, W, H});
        size_t copied = 0;
        for (size_t i = 0; i < to.size(); ++i) {
            if (to[i] == 0) continue;
            ++copied;
            const size_t x = i % W, y = i / W;
            const bool shown = std::any_of(rects.begin(), rects.end(), [&](const TileRect& r) {
                return x >= r.x && x < r.x + r.w && y >= r.y && y < r.y + r.h;
            });
            ASSERT_TRUE(shown && to[i] == from[i]) << c.what << ": pixel " << x << ", " << y;
        }
        EXPECT_EQ(copied, c.copied) << c.what;
    }
}

// The changed tiles copied into a framebuffer of another size, between
// the bars and offset by them, equal a whole centred copy; a buffer
// narrower than the picture gets only the part it shows.
// The restore and the window copy take one whole copy only where it costs
// less than the pieces: a compact band is copied by its tiles even when
// it covers most of the picture, while tiles scattered over every row of
// a large picture are copied whole even when they are few. The work
// counted is what the copy of the runs really copies.
TEST(TileRuns, AWholeCopyIsTakenWhereItCostsLessThanThePieces) {
    struct Case {
        const char* what;
        size_t w, h;
        size_t band_rows;   // rows of tiles marked whole from the top
        size_t every;       // or: one tile in this many columns on every row (0: none)
        bool whole;
    };
    const Case cases[] = {
        {"nothing", 1440, 1080, 0, 0, false},
        {"a band over 60 % of a small picture", 1440, 1080, 20, 0, false},
        {"every other tile of a small picture, joined into whole rows", 1440, 1080, 0, 2, true},
        {"a band over 30 % of a large picture", 2880, 2160, 40, 0, false},
        {"one tile in eight on every row of a large picture", 2880, 2160, 0, 8, true},
        {"one tile in eight on every row of a small picture", 1440, 1080, 0, 8, false},
    };
    for (const Case& c : cases) {
        TileMap a, b;
        reset_tiles(a, c.w, c.h, false);
        reset_tiles(b, c.w, c.h, false);
        const size_t side = a.side;
        if (c.band_rows) mark_tile_rect(a, 0, 0, c.w, c.band_rows * side);
        for (size_t t = 0; c.every && t < a.rows; ++t) {
            for (size_t col = 0; col < a.cols; col += c.every) {
                mark_tile_rect(t % 2 ? a : b, col * side, t * side, col * side + 1, t * side + 1);
            }
        }
        EXPECT_EQ(whole_copy_cheaper(a, b, c.w, c.h), c.whole) << c.what;

        std::vector<uint32_t> from(c.w * c.h, 1u), to(c.w * c.h, 0u);
        copy_tile_runs(a, b, PixelCopy{from.data(), c.w, to.data(), c.w, c.w, c.h});
        EXPECT_EQ(tile_copy_work(a, b).pixels, size_t(std::count(to.begin(), to.end(), 1u))) << c.what;
    }
    TileMap none, other;
    reset_tiles(none, 300, 70, false);
    reset_tiles(other, 300, 71, false);
    EXPECT_TRUE(whole_copy_cheaper(none, other, 300, 70)) << "a record of another size";
    reset_tiles(other, 300, 70, true);
    EXPECT_TRUE(whole_copy_cheaper(none, other, 300, 70)) << "all marked";
}

TEST(BlitChanged, CopiesOnlyChangedTilesToWhereTheCentredCopyPutsThem) {
    struct Case {
        size_t target_w, target_h;  // the canvas is its fit
        size_t buffer_w, buffer_h;
    };
    const Case cases[] = {
        {1000, 600, 1000, 600},  // 800 x 600 between bars 100 wide
        {640, 530, 640, 530},    // bars of 25 above and below
        {640, 480, 640, 480},    // the plain copy
        {640, 480, 600, 470},    // a buffer smaller than the picture
        {2600, 1700, 2600, 1700},  // large enough to be copied past the cache
        {2900, 2000, 2900, 2000},  // large enough for finer tiles, shown on tiles of 32
    };
    for (const Case& c : cases) {
        const std::string what = std::to_string(c.buffer_w) + " x " + std::to_string(c.buffer_h);
        Canvas canvas = Canvas::create(c.target_w, c.target_h);
        for (size_t i = 0; i < canvas.pixels.size(); ++i) canvas.pixels[i] = Colour(i * 2654435761u) & 0xFFFFFFu;
        std::vector<uint32_t> buffer(c.buffer_w * c.buffer_h);
        blit_centred(canvas, buffer, c.buffer_w, c.buffer_h);

        // The frame before changed the tile of one pixel, this frame two others.
        reset_tiles(canvas.painted_before, canvas.width, canvas.height, false);
        reset_tiles(canvas.painted, canvas.width, canvas.height, false);
        mark_tile_rect(canvas.painted_before, 45, 50, 46, 51);
        mark_tile_rect(canvas.painted, 0, 0, 70, 1);
        const std::vector<std::pair<size_t, size_t>> changed = {{45, 50}, {0, 0}, {65, 10}};
        for (auto [x, y] : changed) canvas.pixels[y * canvas.width + x] ^= 0x808080u;
        std::vector<uint32_t> whole(buffer.size());
        blit_centred(canvas, whole, c.buffer_w, c.buffer_h);

        const std::vector<TileRect> rects = blit_changed(canvas, buffer, c.buffer_w, c.buffer_h);
        EXPECT_EQ(buffer, whole) << what;
        const size_t x0 = (c.buffer_w - std::min(canvas.width, c.buffer_w)) / 2;
        const size_t y0 = (c.buffer_h - std::min(canvas.height, c.buffer_h)) / 2;
        std::vector<TileRect> want{{x0, y0, 96, 32}, {x0 + 32, y0 + 32, 32, 32}};
        EXPECT_EQ(rects, want) << what;
    }
}

}  // namespace
