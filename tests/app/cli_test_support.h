#pragma once
// Shared pieces of the command-line, configuration and story tests.
#include <stdlib.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

// The help text as a user reads it, typed out line by line; the program
// prints it with one more line feed.
inline const char* const EXPECTED_HELP =
    "Usage: tidewick [options]\n"
    "\n"
    "  --fullscreen        fill the screen instead of a window\n"
    "  --cover-others      with --fullscreen: picture on the primary monitor, the others black\n"
    "  --saver             end at the first key press, click or mouse movement\n"
    "  --mute              no sound (also: sounds=0 in ~/.config/tidewick/state.ini)\n"
    "  --time HHMM         pretend it is this time of day\n"
    "  --weather W         keep this weather (calm breezy rain fog storm)\n"
    "  --scene NAME        play only this scene, over and over\n"
    "  --chapter N         show story chapter N now\n"
    "  --list              list the scenes and exit\n"
    "  --snapshot DIR N K  run N steps without a window, saving every K-th frame as a PNG in DIR\n"
    "  --bench W H N       draw N frames for a W x H screen without a window and print the time each takes\n"
    "  --debug             print each scene as it starts\n"
    "  -V, --version       print the version\n"
    "  -h, --help          print this help\n"
    "\n"
    "Esc closes the window. F12 saves a screenshot in ~/.config/tidewick.\n"
    "Extra scenes are read from ~/.config/tidewick/scenes/*.scenes (see README.md).";

// Sets (or unsets) one environment variable for a scope and puts the old
// value back at its end.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const std::optional<std::string>& value) : name_(name) {
        if (const char* old = ::getenv(name)) old_ = old;
        set(value);
    }
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;
    ~ScopedEnv() { restore(); }
    void restore() { set(old_); }
    void set(const std::optional<std::string>& value) {
        if (value) ::setenv(name_, value->c_str(), 1);
        else ::unsetenv(name_);
    }

private:
    const char* name_;
    std::optional<std::string> old_;
};

// A temporary folder made for one test and removed with everything in it.
class TempFolder {
public:
    TempFolder() {
        std::string pattern = (std::filesystem::temp_directory_path() / "tidewick-test-XXXXXX").string();
        if (::mkdtemp(pattern.data())) path_ = pattern;
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;
    ~TempFolder() {
        std::error_code ec;
        // Read-only folders made by a test must be writable again to go.
        for (auto it = std::filesystem::recursive_directory_iterator(path_, ec);
             !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
            if (it->is_directory(ec)) ::chmod(it->path().c_str(), 0755);
        }
        ::chmod(path_.c_str(), 0755);
        std::filesystem::remove_all(path_, ec);
    }
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

inline void write_file(const std::filesystem::path& path, const std::string& text) {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary);
    out << text;
}

inline std::string read_file(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}
