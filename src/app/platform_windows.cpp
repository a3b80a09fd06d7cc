// The operating system on Windows: texts and paths go through the wide
// (UTF-16) calls and are UTF-8 everywhere else in the program.
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>
#include <shellapi.h>

#include <fcntl.h>
#include <io.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "app/platform.h"

namespace fs = std::filesystem;

namespace {

std::string utf8_from_wide(const wchar_t* text, size_t length) {
    if (length == 0) return {};
    // Unpaired surrogates become U+FFFD rather than failing.
    const int n = WideCharToMultiByte(CP_UTF8, 0, text, static_cast<int>(length), nullptr, 0, nullptr, nullptr);
    if (n <= 0) return {};
    std::string out(static_cast<size_t>(n), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text, static_cast<int>(length), out.data(), n, nullptr, nullptr);
    return out;
}

std::wstring wide_from_utf8(std::string_view text) {
    if (text.empty()) return {};
    const int n = MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    if (n <= 0) return {};
    std::wstring out(static_cast<size_t>(n), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), n);
    return out;
}

class Handle {
public:
    explicit Handle(HANDLE h) : h_(h) {}
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
    ~Handle() {
        if (valid()) CloseHandle(h_);
    }
    bool valid() const { return h_ != INVALID_HANDLE_VALUE && h_ != nullptr; }
    HANDLE get() const { return h_; }
    // Closes now and reports a failed close.
    bool close() {
        const bool ok = CloseHandle(h_) != 0;
        h_ = INVALID_HANDLE_VALUE;
        return ok;
    }

private:
    HANDLE h_;
};

bool stdout_detached = false;

// The console's own code page, put back at the end: the console outlives
// the program.
UINT console_code_page = 0;

void restore_console_code_page() { SetConsoleOutputCP(console_code_page); }

// UTF-8 text shows as written on a console.
void use_utf8_console() {
    if (console_code_page != 0) return;
    console_code_page = GetConsoleOutputCP();
    if (console_code_page == 0 || console_code_page == CP_UTF8 || !SetConsoleOutputCP(CP_UTF8)) return;
    std::atexit(restore_console_code_page);
}

// False for a stream with nothing behind it (a windowed program started
// without a console or a redirection); the C runtime then fails every
// write to it and cannot reopen it.
bool prepare_stream(std::FILE* stream, DWORD which) {
    const HANDLE h = GetStdHandle(which);
    if (h == nullptr || h == INVALID_HANDLE_VALUE || _fileno(stream) < 0) return false;
    if (GetFileType(h) == FILE_TYPE_CHAR) use_utf8_console();
    // Line feeds stay line feeds: the output is the same bytes as elsewhere.
    _setmode(_fileno(stream), _O_BINARY);
    return true;
}

}  // namespace

std::vector<std::string> command_line_arguments(int argc, char** argv) {
    // The C runtime's argv is in the ANSI code page; the wide command line
    // carries every character.
    int count = 0;
    wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &count);
    if (!wide) return argc > 1 ? std::vector<std::string>(argv + 1, argv + argc) : std::vector<std::string>();
    std::vector<std::string> args;
    for (int i = 1; i < count; ++i) args.push_back(utf8_from_wide(wide[i], wcslen(wide[i])));
    LocalFree(wide);
    return args;
}

void set_up_standard_streams() {
    stdout_detached = !prepare_stream(stdout, STD_OUTPUT_HANDLE);
    prepare_stream(stderr, STD_ERROR_HANDLE);
}

bool standard_output_detached() { return stdout_detached; }

std::optional<std::string> environment_variable(const char* name) {
    const wchar_t* value = _wgetenv(wide_from_utf8(name).c_str());
    if (!value) return std::nullopt;
    return utf8_from_wide(value, wcslen(value));
}

fs::path path_from_utf8(std::string_view text) { return fs::path(wide_from_utf8(text)); }

std::string utf8_from_path(const fs::path& path) {
    return utf8_from_wide(path.native().c_str(), path.native().size());
}

int last_os_error() { return static_cast<int>(GetLastError()); }

std::string os_error_text(int code) {
    wchar_t* buffer = nullptr;
    const DWORD n = FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
        static_cast<DWORD>(code), 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
    std::string text = n > 0 ? utf8_from_wide(buffer, n) : std::string();
    if (buffer) LocalFree(buffer);
    // The table's texts end in a line break.
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' ')) text.pop_back();
    if (text.empty()) text = "Unknown error";
    return text + " (os error " + std::to_string(code) + ")";
}

std::string error_code_text(const std::error_code& ec) {
    if (ec.category() == std::system_category()) return os_error_text(ec.value());
    if (ec.category() == std::generic_category()) {
        return ec.message() + " (os error " + std::to_string(ec.value()) + ")";
    }
    return ec.message();
}

unsigned long process_id() { return GetCurrentProcessId(); }

std::optional<std::string> make_directories(const fs::path& path) {
    // One folder at a time from the root down, so that a failure carries
    // the system's own number (the C++ library reports C error numbers).
    const size_t root = path.root_path().native().size();
    fs::path partial;
    for (const fs::path& part : path) {
        partial /= part;
        if (part.empty() || partial.native().size() <= root) continue;
        if (CreateDirectoryW(partial.c_str(), nullptr)) continue;
        const DWORD error = GetLastError();
        const DWORD attributes = GetFileAttributesW(partial.c_str());
        if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) continue;
        return os_error_text(static_cast<int>(error));
    }
    return std::nullopt;
}

bool local_time(std::time_t moment, std::tm& out) { return localtime_s(&out, &moment) == 0; }

Expected<std::string> read_regular_file(const fs::path& path, size_t limit) {
    Handle file(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                            nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file.valid()) return Expected<std::string>::failure(os_error_text(last_os_error()));
    // Devices and pipes are refused before anything blocks on them.
    if (GetFileType(file.get()) != FILE_TYPE_DISK) return Expected<std::string>::failure("not a regular file");
    // At most one byte beyond the limit: the file may still be growing.
    LARGE_INTEGER size {};
    const uint64_t claimed = GetFileSizeEx(file.get(), &size) && size.QuadPart > 0 ? uint64_t(size.QuadPart) : 0;
    std::string text(read_buffer_size(0, claimed, limit), '\0');
    size_t length = 0;
    for (;;) {
        if (length > limit) return Expected<std::string>::failure(larger_than_text(limit));
        if (length == text.size()) text.resize(read_buffer_size(length, claimed, limit));
        const size_t want = std::min<size_t>(text.size() - length, 0x40000000u);
        DWORD n = 0;
        if (!ReadFile(file.get(), text.data() + length, static_cast<DWORD>(want), &n, nullptr)) {
            return Expected<std::string>::failure(os_error_text(last_os_error()));
        }
        if (n == 0) break;
        length += n;
    }
    text.resize(length);
    return Expected<std::string>::success(std::move(text));
}

std::optional<WriteFailure> write_whole_file(const fs::path& path, std::string_view bytes, FileWrite how) {
    // A link (or other reparse point) in the file's place is not followed.
    const DWORD attributes = GetFileAttributesW(path.c_str());
    if (!how.must_be_new && attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
        return WriteFailure{"not a regular file"};
    }
    Handle file(CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr,
                            how.must_be_new ? CREATE_NEW : CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file.valid()) {
        const DWORD error = GetLastError();
        const bool exists = error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS;
        return WriteFailure{os_error_text(static_cast<int>(error)), how.must_be_new && exists};
    }
    if (GetFileType(file.get()) != FILE_TYPE_DISK) return WriteFailure{"not a regular file"};
    // Every write, the flush to disk and the close are checked: a short or
    // failed write must never pass for a whole file.
    DWORD error = 0;
    while (!bytes.empty() && error == 0) {
        const DWORD chunk = bytes.size() > 0x40000000u ? 0x40000000u : static_cast<DWORD>(bytes.size());
        DWORD n = 0;
        if (!WriteFile(file.get(), bytes.data(), chunk, &n, nullptr)) {
            error = GetLastError();
        } else if (n == 0) {
            error = ERROR_WRITE_FAULT;
        } else {
            bytes.remove_prefix(n);
        }
    }
    if (error == 0 && how.flush_to_disk && !FlushFileBuffers(file.get())) error = GetLastError();
    if (!file.close() && error == 0) error = GetLastError();
    if (error == 0) return std::nullopt;
    DeleteFileW(path.c_str());
    return WriteFailure{os_error_text(static_cast<int>(error))};
}

std::optional<std::string> replace_file(const fs::path& from, const fs::path& to) {
    // A plain rename refuses an existing target here; this replaces it, and
    // returns only once the move is on the disk. While another process has
    // the target open, even one that shares it for deletion (a start
    // reading state.ini), the replace is refused: such a refusal is tried
    // again for a few tens of milliseconds before it counts as a failure.
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::milliseconds(40);
    for (int retry = 0;; ++retry) {
        if (MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
            return std::nullopt;
        }
        const DWORD error = GetLastError();
        const bool busy = error == ERROR_ACCESS_DENIED || error == ERROR_SHARING_VIOLATION;
        if (!busy || retry == 10 || std::chrono::steady_clock::now() >= give_up) {
            return os_error_text(static_cast<int>(error));
        }
        Sleep(2);
    }
}

std::optional<WriteFailure> move_into_place(const fs::path& from, const fs::path& to, bool replace) {
    // A link (or other reparse point) in the file's place is not replaced,
    // as write_whole_file does not write through one. No write-through
    // either: a whole file under its name is all that is promised.
    if (replace) {
        const DWORD attributes = GetFileAttributesW(to.c_str());
        if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
            return WriteFailure{"not a regular file"};
        }
    }
    if (MoveFileExW(from.c_str(), to.c_str(), replace ? MOVEFILE_REPLACE_EXISTING : 0)) return std::nullopt;
    const DWORD error = GetLastError();
    const bool exists = error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS;
    return WriteFailure{os_error_text(static_cast<int>(error)), !replace && exists};
}
