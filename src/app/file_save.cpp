#include "app/file_save.h"

#include <system_error>

#include "app/platform.h"

namespace fs = std::filesystem;

Expected<fs::path> write_temporary_file(const fs::path& folder, const std::string& name, std::string_view bytes) {
    const std::string stem = "." + name + ".tmp-" + std::to_string(process_id()) + "-";
    std::optional<WriteFailure> failure;
    // A name taken by another thread, or left by a killed run of a process
    // with the same number, only moves on to the next count.
    for (unsigned attempt = 0; attempt < 100; ++attempt) {
        const fs::path path = folder / path_from_utf8(stem + std::to_string(attempt));
        failure = write_whole_file(path, bytes, FileWrite{.must_be_new = true});
        if (!failure) return Expected<fs::path>::success(path);
        if (!failure->already_exists) break;
    }
    return Expected<fs::path>::failure(failure->text);
}

std::optional<std::string> save_whole_file(const fs::path& path, std::string_view bytes) {
    Expected<fs::path> temporary = write_temporary_file(path.parent_path(), utf8_from_path(path.filename()), bytes);
    if (!temporary) return temporary.error;
    std::optional<WriteFailure> failure = move_into_place(*temporary, path, true);
    if (!failure) return std::nullopt;
    std::error_code ignored;
    fs::remove(*temporary, ignored);
    return failure->text;
}
