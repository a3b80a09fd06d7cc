#pragma once
// The configuration directory and the user's scene files in it.
#include <filesystem>
#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "app/platform.h"
#include "script/expected.h"
#include "script/parser.h"


// The directory from the environment of the moment: XDG_CONFIG_HOME, else
// APPDATA, else HOME/.config, else "."; then "tidewick". Never cached,
// creates nothing.
std::filesystem::path config_dir();

// The same rule over given values (absent = the variable is not set).
std::filesystem::path config_dir_for(const std::optional<std::string>& xdg_config_home,
                                     const std::optional<std::string>& appdata,
                                     const std::optional<std::string>& home);

// The largest file read_text_file reads: far above any hand-written file.
inline constexpr size_t MAX_TEXT_FILE_SIZE = 16u * 1024 * 1024;

// Reads a whole regular file as UTF-8 text. Anything that is not a regular
// file (a folder, a named pipe, a device) fails without being read, so a
// pipe cannot block the start. A file of more than MAX_TEXT_FILE_SIZE bytes
// fails with "larger than 16 MiB" once that much has been read.
Expected<std::string> read_text_file(const std::filesystem::path& path);

// True when the file name has the extension "scenes": the part after the
// last '.', where a name whose only '.' is its first character has none.
bool has_scenes_extension(const std::string& file_name);

// The entries of `folder` whose names have the extension "scenes", sorted
// by file name as byte strings. A folder that cannot be listed gives none.
std::vector<std::filesystem::path> scene_files(const std::filesystem::path& folder);

// A scene list being merged by name: each scene merged in removes every
// earlier scene of its name and goes to the end. An index of the names
// keeps the whole merge near linear in the number of scenes.
struct SceneMerge {
    std::vector<std::optional<Scene>> slots;  // list order; a removed scene is empty
    std::unordered_map<std::string, std::vector<size_t>> slots_of_name;  // the scenes still there
};
SceneMerge start_merge(std::vector<Scene> scenes);
void merge_scene(SceneMerge& merge, Scene scene);
std::vector<Scene> finish_merge(SceneMerge merge);

// Reads every scene file of `folder` in order; each scene replaces every
// earlier scene of its name and goes to the end of `scenes`. Read failures
// and parser messages are appended to `warnings` in file order.
void load_scenes_from(const std::filesystem::path& folder, std::vector<Scene>& scenes,
                      std::vector<std::string>& warnings);

// load_scenes_from over the "scenes" folder of config_dir().
void load_scenes(std::vector<Scene>& scenes, std::vector<std::string>& warnings);

// The scene list and the warnings of a start: the built-in text under the
// source name "default.scenes", then the user files of load_scenes.
struct LoadedScenes {
    std::vector<Scene> scenes;
    std::vector<std::string> warnings;
};
LoadedScenes load_all_scenes();

// The index of the first scene with exactly this name.
std::optional<size_t> find_scene(std::span<const Scene> scenes, std::string_view name);
