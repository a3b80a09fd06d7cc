// Paints the thought bubble with each of its pictures, at scales 1 and 3,
// by day and by night, over the scenery by the cottage window, and writes
// one sheet per scale and time: six pictures a row in table order.
//
//   tidewick_thought_sheet [DIR [WORD...]]   (default /tmp/thought_sheet)
//
// Words after the directory are painted alone at scale 8 as well, by day
// and by night, for a close look.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "gfx/picture/frame.h"
#include "gfx/picture/layers.h"
#include "gfx/engine/png.h"
#include "world/world.h"

namespace {

const char* const WORDS[] = {
    "heart", "fish",  "ship", "letter", "star",    "tea",  "home", "whale", "zzz",  "sun",
    "carrot", "question", "note", "bird", "storm", "lamp", "exclaim", "anger", "cat", "penguin",
    "crab",  "boot",  "moon", "rain",   "seal",    "ufo",  "hat",  "kite",  "bone", "sock",
};
constexpr int COLUMNS = 6;
// The crop around the cottage bubble at (281, 249) with its trail from
// (255, 276), in picture units.
constexpr int CROP_X = 251;
constexpr int CROP_Y = 228;
constexpr int CROP = 60;

bool write_file(const std::filesystem::path& path, const std::vector<uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    return bool(out);
}

}  // namespace

int main(int argc, char** argv) {
    const std::filesystem::path dir = argc > 1 ? argv[1] : "/tmp/thought_sheet";
    std::filesystem::create_directories(dir);
    struct Time {
        const char* name;
        float minute;
        TimeOfDay time_of_day;
    };
    const Time times[] = {{"day", 720.0f, TimeOfDay::Day}, {"night", 60.0f, TimeOfDay::Night}};
    const int total = int(std::size(WORDS));
    const int rows = (total + COLUMNS - 1) / COLUMNS;
    for (const int scale : {1, 3}) {
        for (const Time& time : times) {
            World world;
            world.minute = time.minute;
            world.time_of_day = time.time_of_day;
            world.keeper.visible = false;
            world.keeper.place = KeeperPlace::cottage;
            Canvas canvas = Canvas::create(size_t(640 * scale), size_t(480 * scale));
            const int cell = CROP * scale;
            const size_t sheet_w = size_t(cell * COLUMNS), sheet_h = size_t(cell * rows);
            std::vector<Colour> sheet(sheet_w * sheet_h, 0x000000);
            for (int n = 0; n < total; ++n) {
                // The frame's tint is in place, so an untinted bubble shows.
                begin_frame(world, canvas);
                world.keeper.thought = WORDS[n];
                draw_thought_icon(world, canvas);
                const int cx = (n % COLUMNS) * cell, cy = (n / COLUMNS) * cell;
                for (int y = 0; y < cell; ++y) {
                    for (int x = 0; x < cell; ++x) {
                        const size_t src = size_t(CROP_Y * scale + y) * canvas.width + size_t(CROP_X * scale + x);
                        sheet[size_t(cy + y) * sheet_w + size_t(cx + x)] = canvas.pixels[src];
                    }
                }
            }
            const std::filesystem::path path =
                dir / ("thought_" + std::string(time.name) + "_x" + std::to_string(scale) + ".png");
            if (!write_file(path, encode_png(sheet_w, sheet_h, sheet))) {
                std::fprintf(stderr, "cannot write %s\n", path.c_str());
                return 1;
            }
            std::printf("%s\n", path.c_str());
        }
    }
    for (int a = 2; a < argc; ++a) {
        for (const Time& time : times) {
            constexpr int scale = 8;
            World world;
            world.minute = time.minute;
            world.time_of_day = time.time_of_day;
            world.keeper.place = KeeperPlace::cottage;
            world.keeper.thought = argv[a];
            Canvas canvas = Canvas::create(size_t(640 * scale), size_t(480 * scale));
            begin_frame(world, canvas);
            draw_thought_icon(world, canvas);
            const size_t side = size_t(CROP * scale);
            std::vector<Colour> crop(side * side);
            for (size_t y = 0; y < side; ++y) {
                for (size_t x = 0; x < side; ++x) {
                    crop[y * side + x] = canvas.pixels[(size_t(CROP_Y * scale) + y) * canvas.width + size_t(CROP_X * scale) + x];
                }
            }
            const std::filesystem::path path =
                dir / ("thought_" + std::string(argv[a]) + "_" + time.name + "_x8.png");
            if (!write_file(path, encode_png(side, side, crop))) {
                std::fprintf(stderr, "cannot write %s\n", path.c_str());
                return 1;
            }
            std::printf("%s\n", path.c_str());
        }
    }
    std::printf("order, %d a row:", COLUMNS);
    for (const char* w : WORDS) std::printf(" %s", w);
    std::printf("\n");
    return 0;
}
