#pragma once
// What the application shell asks of the operating system, in the few forms
// it needs: one implementation per system (platform_posix.cpp,
// platform_windows.cpp). Texts and paths cross this border as UTF-8.
#include <cstddef>
#include <cstdint>
#include <ctime>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "script/expected.h"

// The command line as UTF-8 texts, the program name left out.
std::vector<std::string> command_line_arguments(int argc, char** argv);

// Prepares standard output and error before anything is written: on
// Windows they stay byte for byte (no line-feed translation); elsewhere a
// standard descriptor closed at the start gets a placeholder, so that no
// file or connection opened later takes its number. Call it first.
void set_up_standard_streams();

// True when standard output had neither a console nor a file behind it at
// the start, as for a windowed program started without either: what is
// written to it goes nowhere, and that is no failure.
bool standard_output_detached();

// The value of an environment variable as UTF-8, absent when it is not set.
std::optional<std::string> environment_variable(const char* name);

// A path from UTF-8 text, and a path as UTF-8 text for messages.
std::filesystem::path path_from_utf8(std::string_view text);
std::string utf8_from_path(const std::filesystem::path& path);

// The system's number for the last failed call (errno, or GetLastError on
// Windows) and its text in the program's form: "{text} (os error N)".
int last_os_error();
std::string os_error_text(int code);

// The text of a std::filesystem error, in the same form when it carries a
// number of the system.
std::string error_code_text(const std::error_code& ec);

// This process's number.
unsigned long process_id();

// Creates the folder with every missing parent; an existing folder is
// fine. Returns the first error's text.
std::optional<std::string> make_directories(const std::filesystem::path& path);

// The broken-down local time of a moment; false when it has none.
bool local_time(std::time_t moment, std::tm& out);

// Reads a whole regular file as bytes. Anything that is not a regular file
// (a folder, a named pipe, a device) fails without being read, so a pipe
// cannot block the start. A file of more than `limit` bytes (a whole
// number of MiB) fails with "larger than N MiB" once limit + 1 bytes are
// read: the size it claims is no bound, it may still be growing.
Expected<std::string> read_regular_file(const std::filesystem::path& path, size_t limit);

// The size of read_regular_file's buffer for a file that claims `claimed`
// bytes: first the claimed size and one byte more, so that an unchanged
// file fills it in one read and a file that grew since is seen; once
// `filled` bytes fill it, half as much again (at least 4 KiB). Never beyond
// limit + 1, the byte that tells a file above the limit.
inline size_t read_buffer_size(size_t filled, uint64_t claimed, size_t limit) {
    if (filled == 0) return static_cast<size_t>(claimed < limit ? claimed : limit) + 1;
    const size_t grown = filled + (filled / 2 > 4096 ? filled / 2 : 4096);
    return grown < limit + 1 ? grown : limit + 1;
}

// The failure text of read_regular_file for a file above `limit` bytes.
inline std::string larger_than_text(size_t limit) { return "larger than " + std::to_string(limit >> 20) + " MiB"; }

// How write_whole_file makes its file.
struct FileWrite {
    bool must_be_new = false;    // fail when anything (even a link) is already at the path
    bool flush_to_disk = false;  // the bytes reach the disk before it returns
};

struct WriteFailure {
    std::string text;
    bool already_exists = false;  // must_be_new met something at the path
};

// Writes `bytes` as the whole file at `path`, creating it or (unless
// must_be_new) replacing an existing regular file's content. Anything else
// at the path (a link, a named pipe, a device, a folder) is never followed
// or opened for writing: that is a failure ("not a regular file"; a folder
// fails as opening it would). Returns the first failure. A file that could
// not be completed is removed.
std::optional<WriteFailure> write_whole_file(const std::filesystem::path& path, std::string_view bytes,
                                             FileWrite how);

// Renames `from` to `to`, replacing an existing `to` in one step, so that a
// reader sees either the old or the new file.
std::optional<std::string> replace_file(const std::filesystem::path& from, const std::filesystem::path& to);

// Gives the whole file `from` the name `to` in one step, so that a reader
// (or a run killed meanwhile) never finds a partial file under `to`.
// With `replace`, a regular file at `to` loses its name to the new one
// (its content stays with any other name it has, as a hard link does);
// anything else there fails as in write_whole_file. Without `replace`,
// anything at all at `to` fails with already_exists and stays. Nothing is
// flushed to disk. On failure `from` stays where it was.
std::optional<WriteFailure> move_into_place(const std::filesystem::path& from, const std::filesystem::path& to,
                                            bool replace);
