#include "app/config.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <set>
#include <string_view>
#include <system_error>

#include "script/default_scenes.h"
#include "script/parser.h"

namespace fs = std::filesystem;

namespace {

std::optional<std::string> env(const char* name) {
    const char* value = std::getenv(name);
    if (!value) return std::nullopt;
    return std::string(value);
}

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
        if (end - p < length) return false;
        if (p[1] < low || p[1] > high) return false;
        for (int i = 2; i < length; ++i) {
            if (p[i] < 0x80 || p[i] > 0xBF) return false;
        }
        p += length;
    }
    return true;
}

class FileDescriptor {
public:
    explicit FileDescriptor(int fd) : fd_(fd) {}
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    ~FileDescriptor() {
        if (fd_ >= 0) ::close(fd_);
    }
    int get() const { return fd_; }

private:
    int fd_;
};

// Why a file of this type is not read. Folders fail as reading them would;
// pipes and devices are refused before anything blocks on them.
std::optional<std::string> not_readable_type(mode_t mode) {
    if (S_ISREG(mode)) return std::nullopt;
    if (S_ISDIR(mode)) return os_error_text(EISDIR);
    return std::string("not a regular file");
}

}  // namespace

fs::path config_dir_for(const std::optional<std::string>& xdg_config_home,
                        const std::optional<std::string>& appdata,
                        const std::optional<std::string>& home) {
    fs::path base;
    if (xdg_config_home) {
        base = *xdg_config_home;
    } else if (appdata) {
        base = *appdata;
    } else if (home) {
        base = fs::path(*home) / ".config";
    } else {
        base = ".";
    }
    return base / "tidewick";
}

fs::path config_dir() { return config_dir_for(env("XDG_CONFIG_HOME"), env("APPDATA"), env("HOME")); }

std::string os_error_text(int error_number) {
    return std::generic_category().message(error_number) + " (os error " + std::to_string(error_number) + ")";
}

Expected<std::string> read_text_file(const fs::path& path) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) return Expected<std::string>::failure(os_error_text(errno));
    if (auto why = not_readable_type(info.st_mode)) return Expected<std::string>::failure(*why);

    // Non-blocking open, then the type again on the open file: the entry may
    // have been replaced by a pipe since the first look.
    FileDescriptor fd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    if (fd.get() < 0) return Expected<std::string>::failure(os_error_text(errno));
    if (::fstat(fd.get(), &info) != 0) return Expected<std::string>::failure(os_error_text(errno));
    if (auto why = not_readable_type(info.st_mode)) return Expected<std::string>::failure(*why);

    std::string text;
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::read(fd.get(), buffer, sizeof buffer);
        if (n < 0) {
            if (errno == EINTR) continue;
            return Expected<std::string>::failure(os_error_text(errno));
        }
        if (n == 0) break;
        text.append(buffer, static_cast<size_t>(n));
    }
    if (!is_valid_utf8(text)) return Expected<std::string>::failure("stream did not contain valid UTF-8");
    return Expected<std::string>::success(std::move(text));
}

bool has_scenes_extension(const std::string& file_name) {
    const size_t dot = file_name.rfind('.');
    if (dot == std::string::npos || dot == 0) return false;
    return std::string_view(file_name).substr(dot + 1) == "scenes";
}

std::vector<fs::path> scene_files(const fs::path& folder) {
    std::vector<fs::path> taken;
    std::error_code ec;
    fs::directory_iterator it(folder, ec);
    if (ec) return taken;
    for (; it != fs::directory_iterator(); it.increment(ec)) {
        if (ec) break;
        const fs::path& path = it->path();
        if (has_scenes_extension(path.filename().string())) taken.push_back(path);
    }
    // Byte order of the names (char_traits compares as unsigned bytes), so
    // UTF-8 names come out in code-point order.
    std::stable_sort(taken.begin(), taken.end(), [](const fs::path& a, const fs::path& b) {
        return a.filename().string() < b.filename().string();
    });
    return taken;
}

void load_scenes_from(const fs::path& folder, std::vector<Scene>& scenes, std::vector<std::string>& warnings) {
    for (const fs::path& path : scene_files(folder)) {
        const std::string shown = path.string();
        Expected<std::string> text = read_text_file(path);
        if (!text) {
            warnings.push_back(shown + ": " + text.error);
            continue;
        }
        ParsedScenes parsed = parse_scenes(shown, *text);

        // Each new scene removes every earlier one of its name and is
        // appended; within the file only the last of a name survives. Done
        // in one pass per file so that a file of many scenes stays linear.
        std::set<std::string_view> names;
        for (const Scene& scene : parsed.scenes) names.insert(scene.name);
        std::erase_if(scenes, [&](const Scene& scene) { return names.count(scene.name) != 0; });
        std::set<std::string_view> kept;
        std::vector<size_t> last_of_name;
        for (size_t i = parsed.scenes.size(); i-- > 0;) {
            if (kept.insert(parsed.scenes[i].name).second) last_of_name.push_back(i);
        }
        for (size_t j = last_of_name.size(); j-- > 0;) scenes.push_back(std::move(parsed.scenes[last_of_name[j]]));

        for (std::string& message : parsed.errors) warnings.push_back(std::move(message));
    }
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
