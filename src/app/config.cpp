/*
 * Finds the user's configuration folder, reads the scene files in it and merges them by name over
 * the built-in scenes. A start parses the built-in text first, then lists, reads and parses the
 * user files in name order, so a later file wins over an earlier one. Between files the list lives
 * in a SceneMerge, which has to be started, fed and finished in that order. Unreadable files and
 * parser messages become warnings and do not stop the load.
 */
#include "app/config.h"

#include <algorithm>
#include <string_view>
#include <system_error>

#include "script/default_scenes.h"
#include "script/parser.h"

namespace fs = std::filesystem;

namespace {

// Strict UTF-8: no overlong forms, no surrogates, nothing above U+10FFFF.
bool is_valid_utf8(std::string_view text) {
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    const auto* end = p + text.size();
    while (p < end) {
        const unsigned char c = *p;
        if (c < 0x80) {
            ++p;
            continue;
        }
        int length = 0;
        // The range of the second byte depends on the lead byte; later bytes take the full 0x80 to
        // 0xBF. E0 needs at least A0, as E0 80 80 would be an overlong form; ED stops at 9F, as ED
        // A0 80 would be the surrogate U+D800.
        unsigned char low = 0x80;
        unsigned char high = 0xBF;
        if (c >= 0xC2 && c <= 0xDF) {
            length = 2;
        } else if (c >= 0xE0 && c <= 0xEF) {
            length = 3;
            if (c == 0xE0) low = 0xA0;
            if (c == 0xED) high = 0x9F;
        } else if (c >= 0xF0 && c <= 0xF4) {
            length = 4;
            if (c == 0xF0) low = 0x90;
            if (c == 0xF4) high = 0x8F;
        } else {
            return false;
        }
        // Must come before p[1] is read: a lead byte at the very end of the text has nothing after
        // it.
        if (end - p < length) return false;
        if (p[1] < low || p[1] > high) return false;
        for (int i = 2; i < length; ++i) {
            if (p[i] < 0x80 || p[i] > 0xBF) return false;
        }
        p += length;
    }
    return true;
}

constexpr std::string_view UTF8_BYTE_ORDER_MARK = "\xEF\xBB\xBF";

}  // namespace

fs::path config_dir_for(const std::optional<std::string>& xdg_config_home,
                        const std::optional<std::string>& appdata,
                        const std::optional<std::string>& home) {
    fs::path base;
    if (xdg_config_home) {
        base = path_from_utf8(*xdg_config_home);
    } else if (appdata) {
        base = path_from_utf8(*appdata);
    } else if (home) {
        base = path_from_utf8(*home) / ".config";
    } else {
        base = ".";
    }
    return base / "tidewick";
}

fs::path config_dir() {
    return config_dir_for(environment_variable("XDG_CONFIG_HOME"), environment_variable("APPDATA"),
                          environment_variable("HOME"));
}

Expected<std::string> read_text_file(const fs::path& path) {
    Expected<std::string> text = read_regular_file(path, MAX_TEXT_FILE_SIZE);
    if (text && !is_valid_utf8(*text)) return Expected<std::string>::failure("stream did not contain valid UTF-8");
    return text;
}

bool has_scenes_extension(const std::string& file_name) {
    const size_t dot = file_name.rfind('.');
    if (dot == std::string::npos || dot == 0) return false;
    return std::string_view(file_name).substr(dot + 1) == "scenes";
}

std::vector<fs::path> scene_files(const fs::path& folder) {
    std::vector<fs::path> taken;
    std::error_code ec;
    // The error_code forms here and in increment report a failure without throwing. A listing that
    // breaks off midway keeps the entries found so far.
    fs::directory_iterator it(folder, ec);
    if (ec) return taken;
    for (; it != fs::directory_iterator(); it.increment(ec)) {
        if (ec) break;
        const fs::path& path = it->path();
        if (has_scenes_extension(utf8_from_path(path.filename()))) taken.push_back(path);
    }
    // Byte order of the names (char_traits compares as unsigned bytes), so
    // UTF-8 names come out in code-point order.
    std::stable_sort(taken.begin(), taken.end(), [](const fs::path& a, const fs::path& b) {
        return utf8_from_path(a.filename()) < utf8_from_path(b.filename());
    });
    return taken;
}

SceneMerge start_merge(std::vector<Scene> scenes) {
    SceneMerge merge;
    merge.slots.reserve(scenes.size());
    for (Scene& scene : scenes) {
        // The index is taken before the push, so it is the slot the scene is about to get. Names
        // repeated in the starting list all stay until merge_scene meets that name.
        merge.slots_of_name[scene.name].push_back(merge.slots.size());
        merge.slots.push_back(std::move(scene));
    }
    return merge;
}

void merge_scene(SceneMerge& merge, Scene scene) {
    std::vector<size_t>& slots = merge.slots_of_name[scene.name];
    // Slots are emptied, not erased, so the indices stored for other names stay valid. With slots
    // A, B, merging a new A gives empty, B, A, and A's index list becomes just 2.
    for (const size_t slot : slots) merge.slots[slot].reset();
    slots.assign(1, merge.slots.size());
    merge.slots.push_back(std::move(scene));
}

std::vector<Scene> finish_merge(SceneMerge merge) {
    std::vector<Scene> scenes;
    for (std::optional<Scene>& slot : merge.slots) {
        if (slot) scenes.push_back(std::move(*slot));
    }
    return scenes;
}

void load_scenes_from(const fs::path& folder, std::vector<Scene>& scenes, std::vector<std::string>& warnings) {
    // The caller's list is moved out here and filled again only by finish_merge at the end.
    SceneMerge merge = start_merge(std::move(scenes));
    for (const fs::path& path : scene_files(folder)) {
        const std::string shown = utf8_from_path(path);
        Expected<std::string> text = read_text_file(path);
        if (!text) {
            warnings.push_back(shown + ": " + text.error);
            continue;
        }
        // Editors on Windows save UTF-8 with a byte-order mark in front; it
        // belongs to the file, not to the first word. No line feed goes with
        // it, so line numbers stay as they are.
        std::string_view body = *text;
        if (body.starts_with(UTF8_BYTE_ORDER_MARK)) body.remove_prefix(UTF8_BYTE_ORDER_MARK.size());
        ParsedScenes parsed = parse_scenes(shown, body);
        // Scenes that parsed are merged even when the same file also gave errors. Of two scenes
        // with one name in a file, the later stays.
        for (Scene& scene : parsed.scenes) merge_scene(merge, std::move(scene));
        for (std::string& message : parsed.errors) warnings.push_back(std::move(message));
    }
    scenes = finish_merge(std::move(merge));
}

void load_scenes(std::vector<Scene>& scenes, std::vector<std::string>& warnings) {
    load_scenes_from(config_dir() / "scenes", scenes, warnings);
}

LoadedScenes load_all_scenes() {
    ParsedScenes builtin = parse_scenes("default.scenes", default_scenes_text());
    LoadedScenes loaded{std::move(builtin.scenes), std::move(builtin.errors)};
    load_scenes(loaded.scenes, loaded.warnings);
    return loaded;
}

std::optional<size_t> find_scene(std::span<const Scene> scenes, std::string_view name) {
    for (size_t i = 0; i < scenes.size(); ++i) {
        if (scenes[i].name == name) return i;
    }
    return std::nullopt;
}
