// The operating system on POSIX systems.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include "app/platform.h"

namespace fs = std::filesystem;

namespace {

class FileDescriptor {
public:
    explicit FileDescriptor(int fd) : fd_(fd) {}
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    ~FileDescriptor() {
        if (fd_ >= 0) ::close(fd_);
    }
    int get() const { return fd_; }
    // Closes now and reports a failed close.
    int close() {
        const int result = ::close(fd_);
        fd_ = -1;
        return result;
    }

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

std::vector<std::string> command_line_arguments(int argc, char** argv) {
    if (argc <= 1) return {};
    return std::vector<std::string>(argv + 1, argv + argc);
}

void set_up_standard_streams() {
    // A descriptor 0-2 closed at the start would be handed to the next file
    // or connection opened (the display's socket, say), and standard error
    // would then be written into it. /dev/null holds its place, opened the
    // other way round (standard input for writing, the outputs for reading)
    // so that using it fails with EBADF just as the closed one did: output
    // to a closed standard output is still the run's error.
    for (int fd = 0; fd <= 2; ++fd) {
        if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
        const int opened = ::open("/dev/null", fd == 0 ? O_WRONLY : O_RDONLY);
        if (opened < 0 || opened == fd) continue;
        ::dup2(opened, fd);
        ::close(opened);
    }
}

bool standard_output_detached() { return false; }

std::optional<std::string> environment_variable(const char* name) {
    const char* value = std::getenv(name);
    if (!value) return std::nullopt;
    return std::string(value);
}

fs::path path_from_utf8(std::string_view text) { return fs::path(std::string(text)); }

std::string utf8_from_path(const fs::path& path) { return path.string(); }

int last_os_error() { return errno; }

std::string os_error_text(int code) {
    return std::generic_category().message(code) + " (os error " + std::to_string(code) + ")";
}

std::string error_code_text(const std::error_code& ec) {
    if (ec.category() == std::system_category() || ec.category() == std::generic_category()) {
        return os_error_text(ec.value());
    }
    return ec.message();
}

unsigned long process_id() { return static_cast<unsigned long>(::getpid()); }

std::optional<std::string> make_directories(const fs::path& path) {
    std::error_code ec;
    fs::create_directories(path, ec);
    if (ec) return error_code_text(ec);
    return std::nullopt;
}

bool local_time(std::time_t moment, std::tm& out) { return ::localtime_r(&moment, &out) != nullptr; }

Expected<std::string> read_regular_file(const fs::path& path, size_t limit) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) return Expected<std::string>::failure(os_error_text(errno));
    if (auto why = not_readable_type(info.st_mode)) return Expected<std::string>::failure(*why);

    // Non-blocking open, then the type again on the open file: the entry may
    // have been replaced by a pipe since the first look.
    FileDescriptor fd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    if (fd.get() < 0) return Expected<std::string>::failure(os_error_text(errno));
    if (::fstat(fd.get(), &info) != 0) return Expected<std::string>::failure(os_error_text(errno));
    if (auto why = not_readable_type(info.st_mode)) return Expected<std::string>::failure(*why);

    // Straight into the text, at most one byte beyond the limit.
    const uint64_t claimed = info.st_size > 0 ? static_cast<uint64_t>(info.st_size) : 0;
    std::string text(read_buffer_size(0, claimed, limit), '\0');
    size_t length = 0;
    for (;;) {
        if (length > limit) return Expected<std::string>::failure(larger_than_text(limit));
        if (length == text.size()) text.resize(read_buffer_size(length, claimed, limit));
        const ssize_t n = ::read(fd.get(), text.data() + length, text.size() - length);
        if (n < 0) {
            if (errno == EINTR) continue;
            return Expected<std::string>::failure(os_error_text(errno));
        }
        if (n == 0) break;
        length += static_cast<size_t>(n);
    }
    text.resize(length);
    return Expected<std::string>::success(std::move(text));
}

std::optional<WriteFailure> write_whole_file(const fs::path& path, std::string_view bytes, FileWrite how) {
    struct stat info {};
    if (!how.must_be_new && ::lstat(path.c_str(), &info) == 0 && !S_ISREG(info.st_mode)) {
        return WriteFailure{S_ISDIR(info.st_mode) ? os_error_text(EISDIR) : std::string("not a regular file")};
    }
    // Not following a link and not waiting for a pipe's reader: the entry
    // may have changed since the look above. Truncated only once it is
    // known to be a regular file.
    const int flags = O_WRONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | (how.must_be_new ? O_EXCL : 0);
    FileDescriptor fd(::open(path.c_str(), flags, 0666));
    if (fd.get() < 0) return WriteFailure{os_error_text(errno), how.must_be_new && errno == EEXIST};
    if (::fstat(fd.get(), &info) != 0 || !S_ISREG(info.st_mode)) return WriteFailure{"not a regular file"};
    if (!how.must_be_new && ::ftruncate(fd.get(), 0) != 0) {
        const int error = errno;
        fd.close();
        ::unlink(path.c_str());
        return WriteFailure{os_error_text(error)};
    }
    // Every write, the flush to disk and the close are checked: a short or
    // failed write must never pass for a whole file.
    int error = 0;
    while (!bytes.empty() && error == 0) {
        const ssize_t n = ::write(fd.get(), bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            error = n < 0 ? errno : EIO;
            break;
        }
        bytes.remove_prefix(static_cast<size_t>(n));
    }
    if (error == 0 && how.flush_to_disk && ::fsync(fd.get()) != 0) error = errno;
    if (fd.close() != 0 && error == 0) error = errno;
    if (error == 0) return std::nullopt;
    ::unlink(path.c_str());
    return WriteFailure{os_error_text(error)};
}

std::optional<std::string> replace_file(const fs::path& from, const fs::path& to) {
    if (::rename(from.c_str(), to.c_str()) != 0) return os_error_text(errno);
    return std::nullopt;
}

std::optional<WriteFailure> move_into_place(const fs::path& from, const fs::path& to, bool replace) {
    if (replace) {
        struct stat info {};
        if (::lstat(to.c_str(), &info) == 0 && !S_ISREG(info.st_mode)) {
            return WriteFailure{S_ISDIR(info.st_mode) ? os_error_text(EISDIR) : std::string("not a regular file")};
        }
        if (::rename(from.c_str(), to.c_str()) != 0) return WriteFailure{os_error_text(errno)};
        return std::nullopt;
    }
#ifdef RENAME_NOREPLACE
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return std::nullopt;
    // Only a kernel or file system without the flag falls back to a link.
    if (errno != EINVAL && errno != ENOSYS) return WriteFailure{os_error_text(errno), errno == EEXIST};
#endif
    // A new link never replaces anything; the old name then goes.
    if (::link(from.c_str(), to.c_str()) != 0) return WriteFailure{os_error_text(errno), errno == EEXIST};
    ::unlink(from.c_str());
    return std::nullopt;
}
