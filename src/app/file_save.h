#pragma once
// Files that appear under their name only when whole: written beside it
// under a temporary name, then moved into place in one step. A run killed
// in the middle of a write leaves at most a temporary file, never a cut
// frame or screenshot, and a hard link at the name is never written through.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "script/expected.h"

// A new file in `folder` holding `bytes`, named "." + `name` + ".tmp-" and
// the process number and an attempt count, so that it cannot pass for a
// frame or a screenshot and no other writer (another run, another thread)
// uses the same one. A file that could not be written whole is removed;
// the first error's text then.
Expected<std::filesystem::path> write_temporary_file(const std::filesystem::path& folder, const std::string& name,
                                                     std::string_view bytes);

// Writes `bytes` as the file at `path`, replacing a regular file there
// (only its name: any other name of it keeps the old content). Anything
// else at the path fails as write_whole_file does. A failed save leaves
// whatever stood at the path as it was and no temporary file.
std::optional<std::string> save_whole_file(const std::filesystem::path& path, std::string_view bytes);
