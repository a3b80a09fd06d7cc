// The operating system's side: writing and moving whole files where
// something else may already stand (a link is never followed, a pipe never
// opened, and only a regular file is replaced), and the standard streams.
#include "app/platform.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <string>
#include <vector>

#include "app/cli_test_support.h"

namespace fs = std::filesystem;

namespace {

// What may stand at the path before the write. The two links are kept apart because a dangling one
// looks like a free path to a check that follows links.
enum class Before { nothing, regular, link_to_file, dangling_link, pipe, folder };

// Puts the chosen thing at path. A link points at outside, or at a name beside it that does not
// exist, so that the test can look there for traces of a write.
void arrange(Before what, const fs::path& path, const fs::path& outside) {
    switch (what) {
        case Before::nothing: break;
        // Longer than the new text, so that a write without truncation would leave a visible tail.
        case Before::regular: write_file(path, "an old and longer content"); break;
        case Before::link_to_file: fs::create_symlink(outside, path); break;
        case Before::dangling_link: fs::create_symlink(outside.parent_path() / "nowhere", path); break;
        case Before::pipe: ::mkfifo(path.c_str(), 0644); break;
        case Before::folder: fs::create_directory(path); break;
    }
}

TEST(WriteWholeFile, WhatStandsAtThePath) {
    struct Case {
        const char* what;
        Before before;
        // With this set, whatever stands at the path gives the same "File exists" error, even a
        // dangling link. Without it a regular file is replaced and the other kinds are refused by
        // what they are.
        bool must_be_new;
        std::string error;  // empty: written
        bool already_exists;
    };
    const Case cases[] = {
        {"new file", Before::nothing, false, "", false},
        {"replacing a longer file", Before::regular, false, "", false},
        {"link to a file", Before::link_to_file, false, "not a regular file", false},
        {"link to nowhere", Before::dangling_link, false, "not a regular file", false},
        {"named pipe", Before::pipe, false, "not a regular file", false},
        {"folder", Before::folder, false, "Is a directory (os error 21)", false},
        {"new file, must be new", Before::nothing, true, "", false},
        {"regular file, must be new", Before::regular, true, "File exists (os error 17)", true},
        {"link to a file, must be new", Before::link_to_file, true, "File exists (os error 17)", true},
        {"link to nowhere, must be new", Before::dangling_link, true, "File exists (os error 17)", true},
        {"named pipe, must be new", Before::pipe, true, "File exists (os error 17)", true},
    };
    for (const Case& c : cases) {
        TempFolder tmp;
        const fs::path path = tmp.path() / "file";
        const fs::path outside = tmp.path() / "precious";
        write_file(outside, "keep me");
        arrange(c.before, path, outside);
        // Taken without following links; otherwise a link to a file would count as a regular file
        // and a swap of one for the other would go unseen.
        const fs::file_type type = fs::symlink_status(path).type();

        ::alarm(20);  // a pipe opened for writing would wait for a reader
        const std::optional<WriteFailure> failure = write_whole_file(path, "new", FileWrite{.must_be_new = c.must_be_new});
        ::alarm(0);

        // No failure is treated as an empty text, which matches the rows that expect success.
        EXPECT_EQ(failure ? failure->text : "", c.error) << c.what;
        EXPECT_EQ(failure && failure->already_exists, c.already_exists) << c.what;
        EXPECT_EQ(read_file(outside), "keep me") << c.what;
        // Writing through the dangling link would have created this file.
        EXPECT_FALSE(fs::exists(tmp.path() / "nowhere")) << c.what;
        if (c.error.empty()) {
            EXPECT_EQ(read_file(path), "new") << c.what;
        } else {
            EXPECT_EQ(fs::symlink_status(path).type(), type) << c.what;  // left as it was
        }
    }
}

// The text read is sized from what the file claims to hold, so that the
// many small scene files of a start cost no large buffer each; a file that
// holds more than it claims (as the system's own files under /proc, which
// claim nothing) is still read whole.
TEST(ReadRegularFile, BufferFollowsTheFileSize) {
    TempFolder tmp;
    struct Case {
        const char* what;
        size_t size;  // bytes of a file written here; 0 with `path` set: that file
        fs::path path;
    };
    const Case cases[] = {
        {"empty", 0, {}},
        {"one scene", 24, {}},
        {"a page", 4096, {}},
        {"beyond one read of old", 70000, {}},
        {"claims no size", 0, "/proc/self/status"},
    };
    for (const Case& c : cases) {
        fs::path path = c.path;
        std::string expected;
        if (path.empty()) {
            path = tmp.path() / c.what;
            for (size_t i = 0; i < c.size; ++i) expected += char('a' + i % 26);
            write_file(path, expected);
        }
        const Expected<std::string> got = read_regular_file(path, 16u << 20);
        ASSERT_TRUE(got.value) << c.what << ": " << got.error;
        if (c.path.empty()) {
            EXPECT_EQ(*got.value, expected) << c.what;
        } else {
            EXPECT_EQ(got.value->substr(0, 5), "Name:") << c.what;
            EXPECT_EQ(got.value->back(), '\n') << c.what;
        }
        EXPECT_LE(got.value->capacity(), got.value->size() + 4096) << c.what;
    }
}

// A standard descriptor closed at the start is held by a placeholder, so
// that the next file opened does not get its number, while using it still
// fails as using the closed one did. Checked in a child, whose descriptors
// the test may close.
TEST(StandardStreams, ClosedOnesKeepTheirNumbersAndStayUnusable) {
    const std::vector<int> cases[] = {{0}, {1}, {2}, {0, 2}, {0, 1, 2}};
    for (const std::vector<int>& closed : cases) {
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            for (int fd : closed) ::close(fd);
            set_up_standard_streams();
            int failures = 0;
            for (int fd : closed) {
                char byte = 'x';
                const bool unusable = fd == 0 ? ::read(fd, &byte, 1) < 0 && errno == EBADF
                                              : ::write(fd, &byte, 1) < 0 && errno == EBADF;
                if (::fcntl(fd, F_GETFD) == -1 || !unusable) failures |= 1 << fd;
            }
            const int next = ::open("/dev/null", O_RDONLY);
            if (next >= 0 && next <= 2) failures |= 8;
            ::_exit(failures);
        }
        int status = 0;
        ::waitpid(child, &status, 0);
        ASSERT_TRUE(WIFEXITED(status));
        std::string which;
        for (int fd : closed) which += " " + std::to_string(fd);
        // Bits 0-2: that descriptor was free or usable; bit 3: a new file got one of them.
        EXPECT_EQ(WEXITSTATUS(status), 0) << "closed:" << which;
    }
}

// What stands at the new name decides: a replacing move takes the name of a
// regular file (never writing into it, so a hard link's other name keeps
// its content) and refuses anything else; a move to a new name never
// replaces anything at all.
TEST(MoveIntoPlace, WhatStandsAtTheName) {
    enum class At { nothing, regular, hard_link, link_to_file, pipe, folder };
    struct Case {
        const char* what;
        At at;
        bool replace;
        std::string error;  // empty: moved
        bool already_exists;
    };
    const Case cases[] = {
        {"nothing, replacing", At::nothing, true, "", false},
        {"a regular file, replacing", At::regular, true, "", false},
        {"a hard link, replacing", At::hard_link, true, "", false},
        {"a link to a file, replacing", At::link_to_file, true, "not a regular file", false},
        {"a named pipe, replacing", At::pipe, true, "not a regular file", false},
        {"a folder, replacing", At::folder, true, "Is a directory (os error 21)", false},
        {"nothing, new name", At::nothing, false, "", false},
        {"a regular file, new name", At::regular, false, "File exists (os error 17)", true},
        {"a hard link, new name", At::hard_link, false, "File exists (os error 17)", true},
        {"a link to a file, new name", At::link_to_file, false, "File exists (os error 17)", true},
        {"a named pipe, new name", At::pipe, false, "File exists (os error 17)", true},
        {"a folder, new name", At::folder, false, "File exists (os error 17)", true},
    };
    for (const Case& c : cases) {
        TempFolder tmp;
        const fs::path from = tmp.path() / "from";
        const fs::path to = tmp.path() / "to";
        const fs::path outside = tmp.path() / "precious";
        write_file(from, "new");
        write_file(outside, "keep me");
        switch (c.at) {
            case At::nothing: break;
            case At::regular: write_file(to, "old"); break;
            case At::hard_link: fs::create_hard_link(outside, to); break;
            case At::link_to_file: fs::create_symlink(outside, to); break;
            case At::pipe: ::mkfifo(to.c_str(), 0644); break;
            case At::folder: fs::create_directory(to); break;
        }
        const fs::file_type type = fs::symlink_status(to).type();

        const std::optional<WriteFailure> failure = move_into_place(from, to, c.replace);

        EXPECT_EQ(failure ? failure->text : "", c.error) << c.what;
        EXPECT_EQ(failure && failure->already_exists, c.already_exists) << c.what;
        EXPECT_EQ(read_file(outside), "keep me") << c.what;
        if (c.error.empty()) {
            EXPECT_EQ(read_file(to), "new") << c.what;
            EXPECT_FALSE(fs::exists(from)) << c.what;
        } else {
            EXPECT_EQ(fs::symlink_status(to).type(), type) << c.what;  // left as it was
            if (c.at == At::regular) {
                EXPECT_EQ(read_file(to), "old") << c.what;
            }
            EXPECT_EQ(read_file(from), "new") << c.what;
        }
    }
}

}  // namespace
