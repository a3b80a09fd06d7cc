// The built program run as a user runs it: standard output, standard error
// and the exit status, each compared whole.
#include <fcntl.h>
#include <poll.h>
#include <pwd.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <ctime>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "app/cli_test_support.h"

// POSIX leaves the declaration of this array to the program that uses it; its end is a null
// pointer, not a count.
extern char** environ;

namespace fs = std::filesystem;

namespace {

// Output is compared whole, so the newline after the help text is part of what is expected.
const std::string HELP = std::string(EXPECTED_HELP) + "\n";

// Standard error for an unknown argument or a missing value: the message, an empty line, then the
// full help. A value that is present but wrong, such as "12:00" for --time, gets its one line
// alone and does not go through here.
std::string with_help(const std::string& first_line) { return first_line + "\n\n" + HELP; }

// What run() hands back. A default Result, as returned when the pipes cannot be made, keeps status
// -1, which no real exit status (0 to 255) equals, so a comparison with an expected status fails
// instead of passing by accident.
struct Result {
    std::string out;
    std::string err;
    int status = -1;  // exit status; -1 when killed
};

// One start of the program. With the defaults it inherits our environment, has both outputs
// captured and gets 60 seconds; Cli::start() covers that common case, and tests that need more
// fill in a Launch themselves.
struct Launch {
    std::vector<std::string> args;
    std::map<std::string, std::optional<std::string>> env;  // absent value: unset
    // Root passes permission checks, so a read-only folder would not stop it from writing. For a
    // test run by an ordinary user this changes nothing.
    bool unprivileged = false;  // run as "nobody" when started as root
    std::optional<std::string> stdout_file;  // standard output goes here instead of a pipe
    std::vector<int> closed;  // standard descriptors the program starts without
    int timeout_seconds = 60;
};

// Environment of the child: ours with the overrides applied.
std::vector<std::string> child_environment(const Launch& launch) {
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
        const std::string entry = *e;
        // An entry without '=' makes find() return npos, and substr then takes the whole entry as
        // the name.
        const std::string name = entry.substr(0, entry.find('='));
        // Every overridden name is dropped here, whether or not it has a new value. The loop below
        // adds back just those with one, so an absent value really unsets the variable and no
        // overridden name appears twice.
        if (launch.env.count(name) == 0) env.push_back(entry);
    }
    for (const auto& [name, value] : launch.env) {
        if (value) env.push_back(name + "=" + *value);
    }
    return env;
}

// Starts the program, collects both streams until they end or time runs out, then reaps the child.
// The arrays given to execve hold pointers into `env` and `args`, so those two vectors must not
// change once the pointers are taken.
Result run(const Launch& launch) {
    std::vector<std::string> env = child_environment(launch);
    std::vector<char*> envp;
    for (std::string& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    std::vector<std::string> args = launch.args;
    // The path goes in before the pointers are collected, because an insertion moves the strings.
    // It serves both as argv[0] and as the file that execve starts.
    args.insert(args.begin(), TIDEWICK_BIN);
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);

    // Close-on-exec, so that a child started by another thread at the same
    // moment does not hold these pipes open.
    int out[2], err[2];
    if (::pipe2(out, O_CLOEXEC) != 0 || ::pipe2(err, O_CLOEXEC) != 0) return {};
    const pid_t child = ::fork();
    // The copies dup2 makes do not carry close-on-exec, so descriptors 1 and 2 survive execve. A
    // failed set-up leaves by _exit, which neither flushes buffers inherited from the parent nor
    // runs its exit handlers; 125, 126 and 127 tell a bad output file, a failed change of user and
    // a failed execve apart.
    if (child == 0) {
        ::dup2(out[1], 1);
        ::dup2(err[1], 2);
        // This replaces the pipe on descriptor 1, so the parent reads an immediate end of stream
        // there and `out` stays empty.
        if (launch.stdout_file) {
            // Without O_CREAT the file has to exist already.
            const int file = ::open(launch.stdout_file->c_str(), O_WRONLY);
            if (file < 0 || ::dup2(file, 1) < 0) ::_exit(125);
        }
        ::close(out[0]);
        ::close(out[1]);
        ::close(err[0]);
        ::close(err[1]);
        // A read from standard input ends at once instead of waiting on the terminal of the test
        // run.
        const int null = ::open("/dev/null", O_RDONLY);
        if (null >= 0) ::dup2(null, 0);
        // Closing comes after the redirections: open() returns the lowest free number, so a
        // descriptor 0 closed earlier would be filled again by the /dev/null opened above.
        for (int fd : launch.closed) ::close(fd);
        if (launch.unprivileged && ::geteuid() == 0) {
            const passwd* nobody = ::getpwnam("nobody");
            // The group changes first, since a process that has given up root may no longer change
            // its group. 65534 stands in for both ids when the system has no user called nobody.
            if (::setgid(nobody ? nobody->pw_gid : 65534) != 0 || ::setuid(nobody ? nobody->pw_uid : 65534) != 0) {
                ::_exit(126);
            }
        }
        ::execve(argv[0], argv.data(), envp.data());
        ::_exit(127);
    }
    ::close(out[1]);
    ::close(err[1]);

    Result result;
    // Both streams are watched together. Reading one to its end first could block for good once
    // the child fills the other pipe and waits for it to be emptied.
    pollfd fds[2] = {{out[0], POLLIN, 0}, {err[0], POLLIN, 0}};
    std::string* sinks[2] = {&result.out, &result.err};
    // The steady clock keeps the limit right when the system time is set during a run.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(launch.timeout_seconds);
    int open_streams = 2;
    bool killed = false;
    while (open_streams > 0) {
        // Computed anew in each round, so the limit covers the whole run and not each single wait.
        // The cast cuts off fractions: less than one millisecond left counts as none.
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            ::kill(child, SIGKILL);
            killed = true;
            break;
        }
        // A poll that fails, for example when a signal interrupts it, is tried again, and the
        // deadline still bounds the loop. A poll that times out returns 0 and finds no events
        // below; the next round then kills the child.
        if (::poll(fds, 2, static_cast<int>(left.count())) < 0) continue;
        for (int i = 0; i < 2; ++i) {
            // Any event leads to a read, not just POLLIN: a hang-up with no data left shows up as
            // a read of 0 bytes.
            if (fds[i].fd < 0 || fds[i].revents == 0) continue;
            char buffer[4096];
            // Output longer than the buffer stays in the pipe, and the next poll returns at once
            // for the rest.
            const ssize_t n = ::read(fds[i].fd, buffer, sizeof buffer);
            if (n > 0) {
                sinks[i]->append(buffer, static_cast<size_t>(n));
            } else {
                ::close(fds[i].fd);
                // poll skips entries with a negative descriptor, and the clean-up after the loop
                // uses the same mark to avoid closing twice.
                fds[i].fd = -1;
                --open_streams;
            }
        }
    }
    // Ends are still open here only after the deadline cut the loop short.
    for (const pollfd& p : fds) {
        if (p.fd >= 0) ::close(p.fd);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    // WEXITSTATUS has a meaning only for a normal exit. A child ended by the deadline or by a
    // signal of its own, such as a crash, gives -1.
    result.status = !killed && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

// The local date in the form state.ini uses, such as 1999-01-01. strftime returns the length it
// wrote, which sizes the string. Tests take the date before and after a run, because midnight may
// fall in between.
std::string today() {
    const std::time_t now = std::time(nullptr);
    std::tm local {};
    ::localtime_r(&now, &local);
    char text[32];
    return std::string(text, std::strftime(text, sizeof text, "%Y-%m-%d", &local));
}

// The exact bytes the program writes to state.ini, with fixed key order and header. state_text(4,
// "1999-01-01", false, true) ends in the lines chapter=4, date=1999-01-01, shown=0 and sounds=1.
std::string state_text(uint32_t chapter, const std::string& date, bool shown, bool sounds) {
    return "# Tidewick. sounds=0 turns the sound off.\nchapter=" + std::to_string(chapter) + "\ndate=" + date +
           "\nshown=" + (shown ? "1" : "0") + "\nsounds=" + (sounds ? "1" : "0") + "\n";
}

// Every run gets a configuration directory of its own, so no test reads or
// writes the real one.
class Cli : public testing::Test {
protected:
    // Runs with the fixture's folder as XDG_CONFIG_HOME and the defaults of Launch for the rest.
    // It works on locals and reads just the folder's path, which lets
    // ConcurrentStartsKeepTheStoryWhole call it from several threads.
    Result start(std::vector<std::string> args) {
        Launch launch;
        launch.args = std::move(args);
        launch.env["XDG_CONFIG_HOME"] = base().string();
        return run(launch);
    }
    fs::path base() const { return tmp_.path(); }
    // The program's own folder below the configuration directory. It is named here but not
    // created, so its absence after a run shows that nothing was written.
    fs::path dir() const { return tmp_.path() / "tidewick"; }

    TempFolder tmp_;
};

// Arguments count from left to right, and the first one that ends the run decides: "-h --bogus"
// prints the help, "--bogus --help" is an error. --list does not end the reading, so a later
// --version still wins over it.
TEST_F(Cli, EndingsBeforeAnythingIsLoaded) {
    struct Case {
        std::vector<std::string> args;
        std::string out;
        std::string err;
        int status;
    };
    // Several rows sit right at a limit: 4294967296 is one more than a uint32_t holds, 16385 one
    // more than the largest side, and "--snapshot out 5" is one value short. "/c" ends the run
    // quietly as the first argument but is unknown after --mute.
    const Case cases[] = {
        {{"--help"}, HELP, "", 0},
        {{"-h", "--bogus"}, HELP, "", 0},
        {{"-V"}, "tidewick 0.2.0\n", "", 0},
        {{"--list", "--version", "--help"}, "tidewick 0.2.0\n", "", 0},
        {{"/c"}, "", "", 0},
        {{"/C:1234", "--help"}, "", "", 0},
        {{"/p", "4242"}, "", "", 0},
        {{"-config"}, "", "", 0},
        {{"--bogus"}, "", with_help("unknown argument --bogus"), 2},
        {{"--bogus", "--help"}, "", with_help("unknown argument --bogus"), 2},
        {{"/s:1"}, "", with_help("unknown argument /s:1"), 2},
        {{"--time=1200"}, "", with_help("unknown argument --time=1200"), 2},
        {{"--mute", "/c"}, "", with_help("unknown argument /c"), 2},
        {{"--time"}, "", with_help("--time needs a value"), 2},
        {{"--snapshot", "out", "5"}, "", with_help("--snapshot needs a value"), 2},
        {{"--time", "12:00"}, "", "--time takes HHMM, not 12:00\n", 2},
        {{"--weather", "Calm"}, "", "unknown weather 'Calm'\n", 2},
        {{"--chapter", "4294967296"}, "", "--chapter takes a number, not 4294967296\n", 2},
        {{"--snapshot", "out", "x", "5"}, "", "--snapshot N must be a number\n", 2},
        {{"--bench", "640", "x", "1"}, "", "--bench takes W H N\n", 2},
        // A size no screen has ends the run before the story is advanced
        // or the scenes are listed.
        {{"--bench", "20000", "20000", "1"}, "", "--bench takes a screen size of at most 16384 x 16384, not 20000 x 20000\n", 2},
        {{"--bench", "20000", "20000", "1", "--list"}, "", "--bench takes a screen size of at most 16384 x 16384, not 20000 x 20000\n", 2},
        {{"--list", "--bench", "16", "16385", "1"}, "", "--bench takes a screen size of at most 16384 x 16384, not 16 x 16385\n", 2},
    };
    for (const Case& c : cases) {
        const Result r = start(c.args);
        EXPECT_EQ(r.out, c.out) << c.args[0];
        EXPECT_EQ(r.err, c.err) << c.args[0];
        EXPECT_EQ(r.status, c.status) << c.args[0];
    }
    // None of these read or wrote the story.
    EXPECT_FALSE(fs::exists(dir()));
}

// Each line gets its newline back, so joined(lines_of(text)) equals the text whenever that is
// empty or ends in a newline.
std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line + "\n");
    return lines;
}

std::string joined(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& l : lines) text += l;
    return text;
}

// The built-in scenes are taken from a first run with no user files, so the test holds whatever
// scenes the program ships with. The second run is then compared with that list plus the changes
// the user files must cause.
TEST_F(Cli, ListShowsUserScenesLastWithTheirWarnings) {
    const Result plain = start({"--list"});
    ASSERT_EQ(plain.status, 0) << plain.err;
    const std::vector<std::string> builtin = lines_of(plain.out);
    ASSERT_FALSE(builtin.empty());
    for (const std::string& line : builtin) {
        // The name is padded to 32 columns and followed by a space; with the newline that makes at
        // least 34 characters.
        ASSERT_GE(line.size(), 34u) << line;
        EXPECT_TRUE(line.find(" everyday\n") != std::string::npos || line.find(" chapter ") != std::string::npos) << line;
    }
    // The first built-in scene, whatever it is, gets a user replacement.
    const std::string first = builtin[0].substr(0, builtin[0].find(' '));

    const fs::path scenes = dir() / "scenes";
    // Each entry covers one case: a replaces a built-in scene, b has an error in its second line,
    // c adds a scene, and notes.txt has the wrong extension and is passed over without a warning.
    write_file(scenes / "a.scenes", "scene " + first + "\nchapter 99\nwait 1\nend\n");
    write_file(scenes / "b.scenes", "scene broken\nwalk nowhere\nend\n");
    write_file(scenes / "c.scenes", "scene zz_mine\nwait 2\nend\n");
    write_file(scenes / "notes.txt", "scene ignored\nwait 2\nend\n");
    fs::create_directories(scenes / "d.scenes");
    // Opening a FIFO for reading normally waits for a writer, and none comes here. A program that
    // did so would hang until the time limit and return status -1.
    ASSERT_EQ(::mkfifo((scenes / "e.scenes").c_str(), 0644), 0);

    const Result r = start({"--list", "--snapshot", (base() / "shots").string(), "1", "1"});
    // The replaced scene loses its place at the front and appears among the user scenes at the
    // end, now with the user's chapter.
    std::vector<std::string> expected(builtin.begin() + 1, builtin.end());
    // Sizes are unsigned, so 32 minus a longer name's length would wrap to a huge count; such a
    // name gets no padding.
    expected.push_back(first + std::string(first.size() < 32 ? 32 - first.size() : 0, ' ') + " chapter 99\n");
    expected.push_back("zz_mine                          everyday\n");
    EXPECT_EQ(r.out, joined(expected));
    // Warnings follow the order of the file names, after whatever the plain run already printed.
    EXPECT_EQ(r.err, plain.err + "warning: " + (scenes / "b.scenes").string() + ":2: unknown spot 'nowhere'\n" +
                         "warning: " + (scenes / "d.scenes").string() + ": Is a directory (os error 21)\n" +
                         "warning: " + (scenes / "e.scenes").string() + ": not a regular file\n");
    EXPECT_EQ(r.status, 0);
    // Listing neither reads nor writes the story, and the snapshot never ran.
    EXPECT_FALSE(fs::exists(dir() / "state.ini"));
    EXPECT_FALSE(fs::exists(base() / "shots"));
}

// As a Windows editor saves it: a byte-order mark in front, CR LF line ends.
TEST_F(Cli, ListTakesTheFirstSceneOfAFileSavedWithAByteOrderMark) {
    const Result plain = start({"--list"});
    ASSERT_EQ(plain.status, 0) << plain.err;
    // The escape \xBF ends at the "s" because that is no hex digit; a word starting with a to f
    // would be swallowed into it. Both scenes must be listed without a new warning, so neither the
    // mark nor the CRs may count as text.
    write_file(dir() / "scenes" / "mine.scenes", "\xEF\xBB\xBFscene zz_first\r\nwait 1\r\nend\r\n"
                                                 "scene zz_second\r\nwait 1\r\nend\r\n");
    const Result r = start({"--list"});
    EXPECT_EQ(r.out, plain.out + "zz_first                         everyday\n"
                                 "zz_second                        everyday\n");
    EXPECT_EQ(r.err, plain.err);
    EXPECT_EQ(r.status, 0);
}

TEST_F(Cli, ListComesBeforeTheSceneCheck) {
    // The same unknown name without --list ends with status 2, as the next test shows.
    const Result r = start({"--scene", "no_such_scene", "--list"});
    EXPECT_EQ(r.status, 0);
    EXPECT_FALSE(r.out.empty());
}

// "--scene" with an unknown name ends the run right after the story step,
// which makes it a window-free way to watch that step.
TEST_F(Cli, StartWritesTheStoryByteForByte) {
    const std::string before = today();
    const Result r = start({"--scene", "no_such_scene"});
    const std::string after = today();
    EXPECT_EQ(r.err, "error: no scene called no_such_scene (see --list)\n");
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.status, 2);
    const std::string written = read_file(dir() / "state.ini");
    // With no earlier file the story starts at chapter 1, not yet shown, with sound on.
    EXPECT_TRUE(written == state_text(1, before, false, true) || written == state_text(1, after, false, true)) << written;
    EXPECT_FALSE(fs::exists(dir() / "state.ini.tmp"));

    // The same day again: the file is rewritten in the writer's form.
    const std::string date = written.substr(written.find("date=") + 5, 10);
    // Spaces around '=', another key order, a plus sign and an unknown key are all accepted on
    // reading. The rewrite drops the extra key but keeps shown=1 and sounds=0, since the day has
    // not changed.
    write_file(dir() / "state.ini", "sounds = 0\nshown=1\ndate=" + date + "\nchapter=+1\nextra=1\n");
    start({"--scene", "no_such_scene"});
    EXPECT_EQ(read_file(dir() / "state.ini"), state_text(1, date, true, false));
}

TEST_F(Cli, NewDayAdvancesAndWraps) {
    // A user story scene far beyond the built-in chapters fixes the highest.
    write_file(dir() / "scenes" / "story.scenes", "scene far\nchapter 1000\nwait 1\nend\n");
    struct Case {
        uint32_t chapter;
        uint32_t next;
    };
    // 3 and 999 step up by one; 1000 is the highest chapter and wraps to 1, and 5000, beyond the
    // highest, does the same.
    for (const Case c : {Case{3, 4}, Case{999, 1000}, Case{1000, 1}, Case{5000, 1}}) {
        write_file(dir() / "state.ini", state_text(c.chapter, "1999-01-01", true, true));
        const Result r = start({"--scene", "no_such_scene"});
        EXPECT_EQ(r.status, 2);
        const std::string written = read_file(dir() / "state.ini");
        // The date line is left out of the comparison, so a run across midnight does no harm.
        // Below, shown must have gone from 1 to 0 for the new chapter while sounds keeps its
        // value.
        EXPECT_EQ(written.substr(0, written.find("date=")),
                  "# Tidewick. sounds=0 turns the sound off.\nchapter=" + std::to_string(c.next) + "\n")
            << c.chapter;
        EXPECT_NE(written.find("\nshown=0\nsounds=1\n"), std::string::npos) << written;
    }
}

TEST_F(Cli, ChapterAndSnapshotRunsLeaveTheStoryAlone) {
    // This text lacks the header and the shown and sounds lines, so even a rewrite of the same
    // story would change its bytes and be noticed.
    const std::string old = "chapter=3\ndate=1999-01-01\n";
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"--chapter", "5", "--scene", "no_such_scene"},
          {"--snapshot", (base() / "shots").string(), "1", "1", "--scene", "no_such_scene"}}) {
        write_file(dir() / "state.ini", old);
        const Result r = start(args);
        EXPECT_EQ(r.err, "error: no scene called no_such_scene (see --list)\n") << args[0];
        EXPECT_EQ(r.status, 2) << args[0];
        EXPECT_EQ(read_file(dir() / "state.ini"), old) << args[0];
    }
}

// One mode runs, by precedence: an unknown scene before any mode, the
// snapshot before the bench, a bench even when window options are given.
// Without a display a window run could not get to a bench line.
TEST_F(Cli, ModesByPrecedence) {
    const std::string shots = (base() / "shots").string();
    struct Case {
        std::vector<std::string> args;
        int status;
        bool snapshot_ran;
        bool bench_ran;
    };
    const Case cases[] = {
        {{"--bench", "16", "16", "1", "--snapshot", shots, "1", "1"}, 0, true, false},
        {{"--snapshot", shots, "1", "1", "--bench", "16", "16", "1"}, 0, true, false},
        {{"--fullscreen", "--cover-others", "--saver", "--bench", "16", "16", "1"}, 0, false, true},
        {{"--bench", "16", "16", "1", "--scene", "no_such_scene"}, 2, false, false},
        {{"--scene", "no_such_scene", "--snapshot", shots, "1", "1"}, 2, false, false},
    };
    for (const Case& c : cases) {
        std::error_code ec;
        // Removes the previous case's pictures; otherwise the folder's existence would say nothing
        // about this run.
        fs::remove_all(shots, ec);
        Launch launch;
        launch.args = c.args;
        launch.env["XDG_CONFIG_HOME"] = base().string();
        launch.env["DISPLAY"] = std::nullopt;
        launch.env["WAYLAND_DISPLAY"] = std::nullopt;
        // A run that went on to a window would fail at this driver, so status 0 with the bench's "
        // picture: " line shows that the bench came first.
        launch.env["SDL_VIDEODRIVER"] = "no_such_driver";
        const Result r = run(launch);
        EXPECT_EQ(r.status, c.status) << c.args[0] << ": " << r.err;
        EXPECT_EQ(fs::exists(shots), c.snapshot_ran) << c.args[0];
        EXPECT_EQ(r.out.find(" picture: ") != std::string::npos, c.bench_ran) << c.args[0] << ": " << r.out;
    }
}

TEST_F(Cli, FailedSaveWarnsAndKeepsTheOldFile) {
    const std::string old = state_text(3, "1999-01-01", true, true);
    // The file has to be in place before its folder becomes read-only. Mode 0555 forbids creating
    // or renaming entries in the folder, and 0755 on the folder above lets the user nobody pass
    // through.
    write_file(dir() / "state.ini", old);
    ::chmod(base().c_str(), 0755);
    ::chmod(dir().c_str(), 0555);
    Launch launch;
    launch.args = {"--scene", "no_such_scene"};
    launch.env["XDG_CONFIG_HOME"] = base().string();
    launch.unprivileged = true;
    const Result r = run(launch);
    // The failed save is just a warning: the run goes on to the scene check, and status 2 comes
    // from there.
    EXPECT_EQ(r.err,
              "warning: cannot save the story: Permission denied (os error 13)\n"
              "error: no scene called no_such_scene (see --list)\n");
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(read_file(dir() / "state.ini"), old);
    EXPECT_FALSE(fs::exists(dir() / "state.ini.tmp"));
}

// Starts that save at the same moment: a reader must always find a whole
// state.ini, and every start must read the old or the new story, never a
// half-written or empty one (which would reset the story to chapter 1).
TEST_F(Cli, ConcurrentStartsKeepTheStoryWhole) {
    const std::string old = state_text(3, "1999-01-01", true, true);
    constexpr int ROUNDS = 25;
    constexpr int STARTS = 8;
    // Whether the starts collide is a matter of timing, so the race is repeated from the same old
    // file.
    for (int round = 0; round < ROUNDS; ++round) {
        write_file(dir() / "state.ini", old);
        const std::string before = today();
        std::vector<Result> results(STARTS);
        std::vector<std::thread> starts;
        // Each thread writes its own element. The vector has its full size beforehand and is not
        // resized, so the captured references stay valid until the joins.
        for (Result& r : results) starts.emplace_back([&] { r = start({"--scene", "no_such_scene"}); });
        std::vector<std::string> torn;
        // Watch the file while the starts run.
        for (int look = 0; look < 2000 && torn.size() < 3; ++look) {
            const std::string seen = read_file(dir() / "state.ini");
            // Only chapter 4 is allowed as the new story, however many starts run: one that reads
            // the advanced file finds today's date in it and does not advance again. today() is
            // asked anew in case midnight passes during the round.
            if (seen != old && seen != state_text(4, before, false, true) && seen != state_text(4, today(), false, true)) {
                torn.push_back(seen);
            }
        }
        for (std::thread& t : starts) t.join();
        const std::string after = today();
        EXPECT_TRUE(torn.empty()) << "round " << round << " saw: '" << (torn.empty() ? "" : torn[0]) << "'";
        for (const Result& r : results) {
            EXPECT_EQ(r.err, "error: no scene called no_such_scene (see --list)\n") << "round " << round;
            EXPECT_EQ(r.status, 2);
        }
        const std::string written = read_file(dir() / "state.ini");
        ASSERT_TRUE(written == state_text(4, before, false, true) || written == state_text(4, after, false, true))
            << "round " << round << ": " << written;
    }
}

// Output that cannot be written is a failure of the run, not a success.
TEST_F(Cli, FullStandardOutputIsAnError) {
    const std::string shots = (base() / "shots").string();
    const std::vector<std::string> cases[] = {
        {"--help"},
        {"--version"},
        {"--list"},
        {"--snapshot", shots, "2", "1"},
        {"--bench", "16", "16", "1"},
    };
    for (const std::vector<std::string>& args : cases) {
        Launch launch;
        launch.args = args;
        launch.env["XDG_CONFIG_HOME"] = base().string();
        // Opening /dev/full works, but each write to it fails with "no space left", so the error
        // appears only when output is really written.
        launch.stdout_file = "/dev/full";
        const Result r = run(launch);
        EXPECT_EQ(r.err, "error: No space left on device (os error 28)\n") << args[0];
        EXPECT_EQ(r.status, 1) << args[0];
    }
    // The frames themselves were written.
    EXPECT_TRUE(fs::is_regular_file(base() / "shots" / "step000002.png"));
}

// A standard stream closed at the start: output to a closed standard
// output is still the run's error, and a closed standard input or error
// changes nothing else.
TEST_F(Cli, ClosedStandardStreams) {
    const std::string list = start({"--list"}).out;
    ASSERT_FALSE(list.empty());
    const std::string shots = (base() / "shots").string();
    struct Case {
        std::vector<std::string> args;
        int closed;
        std::string out, err;
        int status;
    };
    // With descriptor 1 closed, the next file the program opens could be given that number. The
    // expected error demands that the output is not taken as written in such a case. With
    // descriptor 2 closed, `err` is empty because nothing holds that pipe.
    const Case cases[] = {
        {{"--list"}, 1, "", "error: Bad file descriptor (os error 9)\n", 1},
        {{"--snapshot", shots, "2", "1"}, 1, "", "error: Bad file descriptor (os error 9)\n", 1},
        {{"--list"}, 0, list, "", 0},
        {{"--list"}, 2, list, "", 0},
    };
    for (const Case& c : cases) {
        Launch launch;
        launch.args = c.args;
        launch.env["XDG_CONFIG_HOME"] = base().string();
        launch.closed = {c.closed};
        const Result r = run(launch);
        EXPECT_EQ(r.out, c.out) << c.args[0] << " without " << c.closed;
        EXPECT_EQ(r.err, c.err) << c.args[0] << " without " << c.closed;
        EXPECT_EQ(r.status, c.status) << c.args[0] << " without " << c.closed;
    }
    EXPECT_TRUE(fs::is_regular_file(base() / "shots" / "step000002.png"));
}

TEST_F(Cli, FileWhereTheConfigurationFolderShouldBe) {
    write_file(base() / "plain", "not a folder");
    Launch launch;
    launch.args = {"--scene", "no_such_scene"};
    // A plain file stands where a folder is needed, so nothing can be created below it. The run
    // warns, goes on to the scene check and leaves the file's content as it was.
    launch.env["XDG_CONFIG_HOME"] = (base() / "plain").string();
    const Result r = run(launch);
    EXPECT_EQ(r.err,
              "warning: cannot save the story: Not a directory (os error 20)\n"
              "error: no scene called no_such_scene (see --list)\n");
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(read_file(base() / "plain"), "not a folder");
}

TEST_F(Cli, ConfigurationDirectoryFromTheEnvironment) {
    write_file(base() / "xdg" / "tidewick" / "scenes" / "x.scenes", "scene from_xdg\nwait 1\nend\n");
    write_file(base() / "app" / "tidewick" / "scenes" / "x.scenes", "scene from_appdata\nwait 1\nend\n");
    write_file(base() / "home" / ".config" / "tidewick" / "scenes" / "x.scenes", "scene from_home\nwait 1\nend\n");
    struct Case {
        std::optional<std::string> xdg, appdata;
        std::string last_scene;
    };
    // XDG_CONFIG_HOME comes before APPDATA, and APPDATA before .config in HOME. Each row unsets
    // the variables that would win over the one it tests. User scenes are listed last, so the last
    // line tells which folder was read.
    const Case cases[] = {
        {(base() / "xdg").string(), (base() / "app").string(), "from_xdg"},
        {std::nullopt, (base() / "app").string(), "from_appdata"},
        {std::nullopt, std::nullopt, "from_home"},
    };
    for (const Case& c : cases) {
        Launch launch;
        launch.args = {"--list"};
        launch.env["XDG_CONFIG_HOME"] = c.xdg;
        launch.env["APPDATA"] = c.appdata;
        // Set in all cases, so that even the last fallback stays inside the temporary folder.
        launch.env["HOME"] = (base() / "home").string();
        const Result r = run(launch);
        ASSERT_EQ(r.status, 0);
        const std::vector<std::string> lines = lines_of(r.out);
        ASSERT_FALSE(lines.empty());
        EXPECT_EQ(lines.back().substr(0, lines.back().find(' ')), c.last_scene);
    }
}

// After "/s" nothing more is read: the options that follow neither list nor
// fail. The run then goes on to the saver window, which is kept from
// opening by a video driver that does not exist.
TEST_F(Cli, SaverSwitchReadsNoFurtherArgument) {
    for (const char* first : {"/s", "/S", "-s"}) {
        Launch launch;
        launch.args = {first, "--list", "--bogus"};
        launch.env["XDG_CONFIG_HOME"] = base().string();
        launch.env["DISPLAY"] = std::nullopt;
        launch.env["WAYLAND_DISPLAY"] = std::nullopt;
        launch.env["SDL_VIDEODRIVER"] = "no_such_driver";
        launch.env["SDL_AUDIODRIVER"] = "dummy";
        // Should a saver window open after all, the run is killed after 20 seconds and the check
        // against -1 fails.
        launch.timeout_seconds = 20;
        const Result r = run(launch);
        EXPECT_EQ(r.out, "") << first;
        EXPECT_EQ(r.err.find("unknown argument"), std::string::npos) << first << ": " << r.err;
        // The exact status is left open; 2 would mean that an argument was rejected.
        EXPECT_NE(r.status, 2) << first;
        EXPECT_NE(r.status, -1) << first << " did not end";
    }
}

}  // namespace
