// Writing whole files where something else may already stand: a link is
// never followed, a pipe never opened, and only a regular file is replaced.
#include "app/platform.h"

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "app/cli_test_support.h"

namespace fs = std::filesystem;

namespace {

enum class Before { nothing, regular, link_to_file, dangling_link, pipe, folder };

void arrange(Before what, const fs::path& path, const fs::path& outside) {
    switch (what) {
        case Before::nothing: break;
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
        const fs::file_type type = fs::symlink_status(path).type();

        ::alarm(20);  // a pipe opened for writing would wait for a reader
        const std::optional<WriteFailure> failure = write_whole_file(path, "new", FileWrite{.must_be_new = c.must_be_new});
        ::alarm(0);

        EXPECT_EQ(failure ? failure->text : "", c.error) << c.what;
        EXPECT_EQ(failure && failure->already_exists, c.already_exists) << c.what;
        EXPECT_EQ(read_file(outside), "keep me") << c.what;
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

}  // namespace
