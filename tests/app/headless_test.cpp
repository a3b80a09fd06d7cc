// The snapshot and bench runs of the built program, end to end.
#include "app/headless.h"

#include <sys/stat.h>
#include <sys/wait.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "app/cli_test_support.h"
#include "app/config.h"

namespace fs = std::filesystem;

namespace {

// The status stays -1 unless the shell started by run_in exits normally, so it cannot be mistaken
// for an exit code.
struct Outcome {
    std::string out, err;
    int status = -1;
};

// Makes one shell word of any text. Inside single quotes nothing but the quote itself is special,
// so each one closes the string, adds an escaped quote and opens it again: it's becomes 'it'\''s'.
std::string quoted(const std::string& s) {
    std::string q = "'";
    for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

// Runs the program in `dir` with its own configuration directory, so the
// story state of the user is never touched.
// `before` is shell text put in front of the command (a limit, a timeout).
Outcome run_in(const fs::path& dir, const std::vector<std::string>& args, const std::string& before = "") {
    // Changing the folder first lets the tests pass relative names such as "out" and expect them
    // unchanged in the messages. The text in `before` must end with a space or a semicolon,
    // because env follows it directly.
    std::string cmd = "cd " + quoted(dir.string()) + " && " + before + "env XDG_CONFIG_HOME=" +
                      quoted((dir / "config").string()) + " " + quoted(TIDEWICK_BIN);
    for (const std::string& a : args) cmd += " " + quoted(a);
    // Output and errors go to separate files so that each can be checked by itself. The empty
    // standard input keeps a read from waiting for the terminal.
    cmd += " >" + quoted((dir / "stdout.txt").string()) + " 2>" + quoted((dir / "stderr.txt").string()) + " </dev/null";
    const int raw = std::system(cmd.c_str());
    Outcome r;
    // std::system returns a wait status, not the exit code, so it has to be unpacked.
    r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    r.out = read_file(dir / "stdout.txt");
    r.err = read_file(dir / "stderr.txt");
    return r;
}

// A final line feed does not open another line: "a\nb\n" gives two lines, and empty text gives
// none. The number of lines therefore equals the number of frames reported.
std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    size_t at = 0;
    while (at < text.size()) {
        const size_t end = text.find('\n', at);
        if (end == std::string::npos) {
            lines.push_back(text.substr(at));
            break;
        }
        lines.push_back(text.substr(at, end - at));
        at = end + 1;
    }
    return lines;
}

// The names in a folder.
std::set<std::string> entries(const fs::path& folder) {
    std::set<std::string> names;
    for (const auto& e : fs::directory_iterator(folder)) names.insert(e.path().filename().string());
    return names;
}

// The part of the status line that depends on time and story is left open; a scene name is taken
// to have no spaces.
const std::string STATUS = "(Dawn|Day|Dusk|Night) (Calm|Breezy|Rain|Fog|Storm) chapter [0-9]+ scene [^ ]+";

// The step is padded with zeros to six digits and grows beyond that without being cut, up to the
// largest 32-bit number.
TEST(Headless, SnapshotFileNames) {
    struct Case {
        uint64_t step;
        const char* name;
    };
    const Case cases[] = {
        {1, "step000001.png"},
        {25, "step000025.png"},
        {999999, "step999999.png"},
        {1234567, "step1234567.png"},
        {4294967295u, "step4294967295.png"},
    };
    for (const Case& c : cases) EXPECT_EQ(snapshot_file_name(c.step), c.name);
}

TEST(Headless, ClockFromTheTimeOption) {
    Options o;
    o.time = ClockTime{9, 30};
    const ClockTime c = headless_clock(o);
    EXPECT_EQ(c.hours, 9u);
    EXPECT_EQ(c.minutes, 30u);
    // Without a time option no exact value can be expected, so just the range of a clock is
    // checked.
    const ClockTime now = headless_clock(Options{});
    EXPECT_LT(now.hours, 24u);
    EXPECT_LT(now.minutes, 60u);
}

TEST(Headless, SnapshotEveryKthFrame) {
    TempFolder tmp;
    const Outcome r = run_in(tmp.path(), {"--snapshot", "out", "100", "25", "--time", "1200", "--weather", "calm"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    const std::vector<std::string> lines = lines_of(r.out);
    // The loop below indexes four lines, so a different count must end the test here.
    ASSERT_EQ(lines.size(), 4u) << r.out;
    EXPECT_EQ(r.out.back(), '\n');
    const char* names[4] = {"step000025.png", "step000050.png", "step000075.png", "step000100.png"};
    for (size_t i = 0; i < 4; ++i) {
        // Day and Calm follow from the options of the run, while chapter and scene may vary. The
        // path is printed relative, as it was given.
        EXPECT_TRUE(std::regex_match(lines[i], std::regex("out/" + std::string(names[i]) + " Day Calm chapter [0-9]+ scene [^ ]+")))
            << lines[i];
        const std::string png = read_file(tmp.path() / "out" / names[i]);
        // The size fits 8-bit RGB stored without compression: 960 rows of 1 + 3840 bytes make
        // 3687360, 57 stored blocks add 5 bytes each, the zlib frame 6, and the PNG signature and
        // chunks 57. It therefore does not depend on what the picture shows.
        EXPECT_EQ(png.size(), 3687708u) << names[i];  // 1280 x 960
        EXPECT_EQ(png.substr(0, 8), std::string("\x89PNG\r\n\x1a\n", 8));
    }
    // Counting the folder's files catches extra frames that were saved but not reported.
    size_t files = 0;
    for (const auto& e : fs::directory_iterator(tmp.path() / "out")) files += e.is_regular_file() ? 1 : 0;
    EXPECT_EQ(files, 4u);
    // No story state is written by a snapshot run.
    EXPECT_FALSE(fs::exists(tmp.path() / "config" / "tidewick" / "state.ini"));
}

TEST(Headless, SnapshotCountsEdgeCases) {
    struct Case {
        std::string n, k;
        size_t files;
    };
    const Case cases[] = {
        {"3", "0", 3},  // K = 0 behaves as K = 1
        {"0", "5", 0},  // the folder is made, nothing is written
        {"7", "3", 2},
    };
    for (const Case& c : cases) {
        TempFolder tmp;
        // None of the three folders exists yet, so the run has to make the parents too. With N = 7
        // and K = 3 it saves steps 3 and 6 and leaves the remainder out.
        const Outcome r = run_in(tmp.path(), {"--snapshot", "a/b/out", c.n, c.k});
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(lines_of(r.out).size(), c.files);
        ASSERT_TRUE(fs::is_directory(tmp.path() / "a/b/out"));
        size_t files = 0;
        for (const auto& e : fs::directory_iterator(tmp.path() / "a/b/out")) files += e.is_regular_file() ? 1 : 0;
        EXPECT_EQ(files, c.files) << c.n << " " << c.k;
    }
}

TEST(Headless, SnapshotFileErrors) {
    {
        // A file stands where a folder should be made.
        TempFolder tmp;
        write_file(tmp.path() / "plain", "x");
        const Outcome r = run_in(tmp.path(), {"--snapshot", "plain/out", "2", "1"});
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err, "error: plain/out: " + os_error_text(ENOTDIR) + "\n");
    }
    {
        // The second frame's name is taken by a folder: the first stays.
        TempFolder tmp;
        fs::create_directories(tmp.path() / "out" / "step000002.png");
        const Outcome r = run_in(tmp.path(), {"--snapshot", "out", "3", "1"});
        EXPECT_EQ(r.status, 1);
        // A line is printed for the finished first frame; the run then ends at the failed one, so
        // step 3 is not tried.
        EXPECT_EQ(lines_of(r.out).size(), 1u);
        EXPECT_EQ(r.err, "error: out/step000002.png: " + os_error_text(EISDIR) + "\n");
        EXPECT_TRUE(fs::is_regular_file(tmp.path() / "out" / "step000001.png"));
        EXPECT_FALSE(fs::exists(tmp.path() / "out" / "step000003.png"));
    }
}

// Only a regular file at a frame's name is replaced: a link is not
// followed and a pipe is not opened (which would wait for a reader for
// ever); either is a file error of that frame.
TEST(Headless, SnapshotReplacesOnlyRegularFiles) {
    struct Case {
        const char* what;
        void (*arrange)(const fs::path& root);
        std::string error;  // empty: the run succeeds
    };
    const Case cases[] = {
        {"a longer old frame", [](const fs::path& root) {
             write_file(root / "out" / "step000001.png", std::string(5000000, 'x'));
         }, ""},
        {"a named pipe", [](const fs::path& root) {
             fs::create_directories(root / "out");
             ::mkfifo((root / "out" / "step000001.png").c_str(), 0644);
         }, "not a regular file"},
        {"a link to another file", [](const fs::path& root) {
             fs::create_directories(root / "out");
             fs::create_symlink(root / "precious", root / "out" / "step000001.png");
         }, "not a regular file"},
        {"a link to nowhere", [](const fs::path& root) {
             fs::create_directories(root / "out");
             fs::create_symlink(root / "nowhere", root / "out" / "step000001.png");
         }, "not a regular file"},
        {"a hard link to another file", [](const fs::path& root) {
             fs::create_directories(root / "out");
             fs::create_hard_link(root / "precious", root / "out" / "step000001.png");
         }, ""},
    };
    for (const Case& c : cases) {
        TempFolder tmp;
        write_file(tmp.path() / "precious", "keep me");
        c.arrange(tmp.path());
        const Outcome r = run_in(tmp.path(), {"--snapshot", "out", "1", "1"}, "timeout 20 ");
        const fs::path frame = tmp.path() / "out" / "step000001.png";
        if (c.error.empty()) {
            EXPECT_EQ(r.status, 0) << c.what << ": " << r.err;
            EXPECT_EQ(fs::file_size(frame), 3687708u) << c.what;
        } else {
            EXPECT_EQ(r.status, 1) << c.what;
            EXPECT_EQ(r.out, "") << c.what;
            EXPECT_EQ(r.err, "error: out/step000001.png: " + c.error + "\n") << c.what;
            EXPECT_FALSE(fs::is_regular_file(fs::symlink_status(frame))) << c.what;
        }
        EXPECT_TRUE(read_file(tmp.path() / "precious") == "keep me") << c.what;
        EXPECT_FALSE(fs::exists(tmp.path() / "nowhere")) << c.what;
        EXPECT_EQ(entries(tmp.path() / "out"), std::set<std::string>{"step000001.png"}) << c.what;
    }
}

// A frame is seen under its name only when whole. Here the file size limit
// of the process stops the first frame part of the way: either the write fails
// (the signal it sends is ignored) or the signal kills the run in the
// middle of the write. Neither leaves a cut file under a frame's name, nor
// touches a good old frame there; a failed write also leaves no temporary
// file (a killed run cannot remove its own).
TEST(Headless, FailedFrameLeavesNoPartialFile) {
    struct Case {
        const char* what;
        bool killed;
        bool old_frame;
    };
    const Case cases[] = {
        {"failed write, new folder", false, false},
        {"failed write over an old frame", false, true},
        {"killed in the write, new folder", true, false},
        {"killed in the write over an old frame", true, true},
    };
    for (const Case& c : cases) {
        TempFolder tmp;
        fs::create_directories(tmp.path() / "out");
        if (c.old_frame) write_file(tmp.path() / "out" / "step000001.png", "a good old frame");
        const std::string limit = std::string(c.killed ? "" : "trap '' XFSZ; ") + "ulimit -c 0; ulimit -f 1024; ";
        const Outcome r = run_in(tmp.path(), {"--snapshot", "out", "2", "1"}, limit);
        EXPECT_EQ(r.out, "") << c.what;
        if (!c.killed) {
            EXPECT_EQ(r.status, 1) << c.what;
            EXPECT_EQ(r.err, "error: out/step000001.png: " + os_error_text(EFBIG) + "\n") << c.what;
        }
        std::set<std::string> frames;
        for (const std::string& name : entries(tmp.path() / "out")) {
            if (c.killed && name.rfind(".step000001.png.tmp-", 0) == 0) continue;
            frames.insert(name);
        }
        if (c.old_frame) {
            EXPECT_EQ(frames, std::set<std::string>{"step000001.png"}) << c.what;
            EXPECT_TRUE(read_file(tmp.path() / "out" / "step000001.png") == "a good old frame") << c.what;
        } else {
            EXPECT_EQ(frames, std::set<std::string>{}) << c.what;
        }
    }
}

// The picture is 4:3 and fits the screen: 1920 x 1080 gives 1440 x 1080, and 1000 x 600 gives 800
// x 600. A zero size is raised to 16 x 16. Numbers may carry a plus sign or leading zeros, and
// 0600 is read as decimal.
TEST(Headless, BenchLine) {
    struct Case {
        std::vector<std::string> args;
        std::string size;
        // This text becomes part of a regular expression, so its parentheses are escaped.
        std::string weather;
    };
    const Case cases[] = {
        {{"--bench", "0", "0", "0"}, "16 x 16", "None"},
        {{"--bench", "1920", "1080", "3", "--weather", "fog"}, "1440 x 1080", "Some\\(Fog\\)"},
        {{"--bench", "+1000", "0600", "1"}, "800 x 600", "None"},
    };
    for (const Case& c : cases) {
        TempFolder tmp;
        const Outcome r = run_in(tmp.path(), c.args);
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.err, "");
        const std::regex line(c.size + " picture: [0-9]+\\.[0-9] ms a frame on average, [0-9]+\\.[0-9] ms at worst \\(" +
                              STATUS + " " + c.weather + "\\)\n");
        // The whole output must match, so any extra line fails. The case with zero frames must
        // still print ordinary numbers.
        EXPECT_TRUE(std::regex_match(r.out, line)) << r.out;
    }
}

// Each side is checked by itself: 16385 x 100 fails for its width alone and 100 x 1000000 for its
// height. The refusal has to come before any drawing, as 4294967295 frames would keep the run busy
// for ages.
TEST(Headless, BenchRefusesSizesNoScreenHas) {
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"--bench", "4294967295", "4294967295", "1"},
          std::vector<std::string>{"--bench", "16385", "100", "4294967295"},
          std::vector<std::string>{"--bench", "100", "1000000", "1"}}) {
        TempFolder tmp;
        const Outcome r = run_in(tmp.path(), args);
        // A bad option value ends with 2, while a file error during a run ends with 1.
        EXPECT_EQ(r.status, 2);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err, "--bench takes a screen size of at most 16384 x 16384, not " + args[1] + " x " + args[2] + "\n");
    }
}

}  // namespace
