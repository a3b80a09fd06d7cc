/*
 * Covers the story record from its text form to its file on disk. The pure steps come first:
 * writing and reading the text, the daily rule, the seed and the local date. Then real files in
 * temporary folders test save_story_in, load_story and advance_story, which applies the daily rule
 * and saves the result. Time zone and configuration directory are process-wide environment
 * settings, so small scope objects change them and put them back. Limits and privileges that
 * cannot be put back are changed in a child process.
 */
#include "app/story.h"

#include <pwd.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <functional>
#include <string>
#include <vector>

#include "app/cli_test_support.h"

namespace fs = std::filesystem;

// Readable failure output; found by lookup in the namespace of StoryState.
void PrintTo(const StoryState& s, std::ostream* os) {
    *os << "{date=" << s.date << " chapter=" << s.chapter << " shown=" << s.shown << " sounds=" << s.sounds << "}";
}


namespace {

// Builds a record in the order date, chapter, shown, sounds, to keep the table rows short.
StoryState story(std::string date, uint32_t chapter, bool shown, bool sounds) {
    return StoryState{std::move(date), chapter, shown, sounds};
}

TEST(StoryText, WriterForm) {
    EXPECT_EQ(story_text(story("2026-12-21", 3, true, false)),
              "# Tidewick. sounds=0 turns the sound off.\nchapter=3\ndate=2026-12-21\nshown=1\nsounds=0\n");
    // Shows the defaults that StoryState{} stands for in the tables below: chapter 0, no date, not
    // shown, sounds on. An empty date still gets its line.
    EXPECT_EQ(story_text(StoryState{}),
              "# Tidewick. sounds=0 turns the sound off.\nchapter=0\ndate=\nshown=0\nsounds=1\n");
}

// Reading does not fail: a line that makes no sense is skipped or leaves its field at the default.
// Only exactly "1" sets shown and only exactly "0" turns the sound off, so unclear values such as
// "true" or "no" change nothing.
TEST(ParseStory, ReadingRules) {
    struct Case {
        const char* what;
        std::string text;
        StoryState expected;
    };
    // Spaces around key and value are dropped, then the line is split at its first equals sign.
    // "chapter=5=6" has the value "5=6", which is no number, so the chapter is 0. A date is
    // filtered instead of rejected: "2026=01=02" loses its equals signs and becomes 20260102, and
    // "2026-12-21-07" is cut after ten characters to 2026-12-21.
    const Case cases[] = {
        {"empty", "", StoryState{}},
        {"the writer's form", "# Tidewick. sounds=0 turns the sound off.\nchapter=4\ndate=2026-01-02\nshown=1\nsounds=1\n",
         story("2026-01-02", 4, true, true)},
        // The comment line's key is "# Tidewick. sounds", not "sounds".
        {"the comment line is no sounds key", "# Tidewick. sounds=0 turns the sound off.\n", StoryState{}},
        {"carriage returns", "chapter=4\r\ndate=2026-01-02\r\nshown=1\r\nsounds=0\r\n",
         story("2026-01-02", 4, true, false)},
        {"no final line feed", "chapter=7", story("", 7, false, true)},
        {"spaces around the equals sign", "  chapter = 5 \n\tshown\t=\t1\t\n", story("", 5, true, true)},
        {"keys are case-sensitive", "Chapter=5\nSOUNDS=0\nShown=1\n", StoryState{}},
        {"lines without an equals sign", "chapter 5\nsounds\n0\n", StoryState{}},
        {"the last of a key wins", "chapter=2\nchapter=9\nsounds=0\nsounds=1\n", story("", 9, false, true)},
        {"a bad later value still replaces", "chapter=2\nchapter=x\n", StoryState{}},
        {"split at the first equals sign", "chapter=5=6\ndate=2026=01=02\n", story("20260102", 0, false, true)},
        {"date keeps digits and hyphens", "date=x2026/12/21y\n", story("20261221", 0, false, true)},
        {"date keeps at most ten of them", "date=2026-12-21-07\n", story("2026-12-21", 0, false, true)},
        {"date of spaces is empty", "date=   \n", StoryState{}},
        {"only 1 is shown", "shown=true\n", StoryState{}},
        {"shown=01 is not 1", "shown=01\n", StoryState{}},
        {"only 0 turns sound off", "sounds=no\n", StoryState{}},
        {"sounds=false keeps sound", "sounds=false\n", StoryState{}},
        {"the value is the whole rest of the line", "sounds=0 # quiet\n", StoryState{}},
        {"sounds=0", "sounds=0\n", story("", 0, false, false)},
        {"chapter with a plus", "chapter=+12\n", story("", 12, false, true)},
        {"chapter with leading zeros", "chapter=0009\n", story("", 9, false, true)},
        {"chapter negative", "chapter=-3\n", StoryState{}},
        {"chapter too large", "chapter=4294967296\n", StoryState{}},
        {"chapter at the limit", "chapter=4294967295\n", story("", 4294967295u, false, true)},
        {"chapter with a fraction", "chapter=1.5\n", StoryState{}},
        {"empty key", "=5\n", StoryState{}},
    };
    for (const Case& c : cases) EXPECT_EQ(parse_story(c.text), c.expected) << c.what;
}

// On a new date the chapter moves one step, shown is cleared and the story plays. On the same date
// the record stays as it is, and the story plays only if it has not been shown. The rule does not
// set shown itself.
TEST(DailyRule, Table) {
    struct Case {
        const char* what;
        StoryState before;
        // Unset when there are no chapters. That and a highest of 0 both count as 1, so chapter 1
        // steps to 2, is past the end and returns to 1.
        std::optional<uint32_t> highest;
        bool play;
        StoryState after;
    };
    const char* today = "2026-12-21";
    // Dates are compared for being different, not for order, so a clock set back also steps on: 2
    // becomes 3. With a highest of 10, chapter 10 goes to 1 and not to 11. Chapter 4294967295 must
    // give 1 too, although adding one in 32 bits would give 0.
    const Case cases[] = {
        {"first start ever", StoryState{}, 10u, true, story(today, 1, false, true)},
        {"same day, not yet shown", story(today, 3, false, true), 10u, true, story(today, 3, false, true)},
        {"same day, shown", story(today, 3, true, false), 10u, false, story(today, 3, true, false)},
        {"a new day", story("2026-12-20", 3, true, true), 10u, true, story(today, 4, false, true)},
        {"many days later still one step", story("2025-01-01", 3, true, true), 10u, true, story(today, 4, false, true)},
        {"wrap after the highest", story("2026-12-20", 10, true, true), 10u, true, story(today, 1, false, true)},
        {"story shrank below the chapter", story("2026-12-20", 12, false, true), 5u, true, story(today, 1, false, true)},
        {"no chapters at all", story("2026-12-20", 1, true, true), std::nullopt, true, story(today, 1, false, true)},
        {"no chapters from chapter 0", StoryState{}, std::nullopt, true, story(today, 1, false, true)},
        {"highest chapter 0 counts as 1", story("2026-12-20", 1, true, true), 0u, true, story(today, 1, false, true)},
        {"a date that went backwards", story("2027-06-01", 2, true, true), 10u, true, story(today, 3, false, true)},
        {"a date with slashes is another day", story("20261221", 2, true, true), 10u, true, story(today, 3, false, true)},
        {"the largest chapter wraps", story("x", 4294967295u, false, true), 4294967295u, true, story(today, 1, false, true)},
    };
    for (const Case& c : cases) {
        // The rule changes the record in place, so it works on a copy of the row.
        StoryState s = c.before;
        EXPECT_EQ(apply_daily_rule(s, c.highest, today), c.play) << c.what;
        EXPECT_EQ(s, c.after) << c.what;
    }
}

// The seed is seconds times 1000000000 plus nanoseconds plus one, in 64 bits: 1 s and 5 ns give
// 1000000006.
TEST(Seed, NanosecondsPlusOneWrapping) {
    struct Case {
        int64_t seconds, nanoseconds;
        uint64_t seed;
    };
    // The large rows exceed a signed 64-bit nanosecond count, so the sum has to be unsigned to
    // wrap in a defined way. In the last row the time is exactly 2^64 ns, which wraps to 0 before
    // the one is added. For -1 s and 999999999 ns plain arithmetic would end at 0; the expected 1
    // is the same seed as time zero.
    const Case cases[] = {
        {0, 0, 1},
        {0, 41, 42},
        {1, 5, 1000000006u},
        {1766275200, 123456789, 1766275200123456790u},
        {-1, 999999999, 1},
        // 18446744073.709551615 s is 2^64 - 1 ns: plus one wraps to 0.
        {18446744073, 709551615, 0},
        {18446744073, 709551616, 1},
    };
    for (const Case& c : cases) EXPECT_EQ(seed_from_time(c.seconds, c.nanoseconds), c.seed) << c.seconds;
}

// The local time zone for a scope.
class TimeZone {
public:
    // tzset makes the C library take over the new TZ value; changing the variable alone need not
    // affect later conversions.
    explicit TimeZone(const char* tz) : tz_("TZ", tz) { ::tzset(); }
    ~TimeZone() {
        // Must come before tzset. The member would be destroyed only after this body, and tzset
        // would then read the zone of the test once more.
        tz_.restore();
        ::tzset();
    }

private:
    ScopedEnv tz_;
};

// Seconds since the epoch are turned into the day of the local zone, with month and day padded to
// two digits. 86399 is the last second of the first day in UTC and 86400 the first of the next.
TEST(LocalDate, FormatsTheLocalDay) {
    {
        TimeZone utc("UTC0");
        EXPECT_EQ(local_date(0), "1970-01-01");
        EXPECT_EQ(local_date(86399), "1970-01-01");
        EXPECT_EQ(local_date(86400), "1970-01-02");
        EXPECT_EQ(local_date(1798675200), "2026-12-31");
    }
    {
        // Fourteen hours east of UTC: 10:00 UTC is already the next day.
        TimeZone east("XYZ-14");
        // In a POSIX zone string a negative offset lies east of UTC. 36000 s is 10:00, and 14
        // hours more make exactly 24:00, the first moment of the second day.
        EXPECT_EQ(local_date(36000), "1970-01-02");
    }
}

// Points the configuration directory at base/tidewick for a scope.
struct EnvConfig {
    // Has to exist before load_story or advance_story is called, and for as long as they run,
    // since they find their folder through this variable.
    explicit EnvConfig(const fs::path& base) : xdg("XDG_CONFIG_HOME", base.string()) {}
    ScopedEnv xdg;
};

// A complete file in the writer's form, used to prove byte for byte that a failed save left the
// old file alone.
const std::string GOOD = "# Tidewick. sounds=0 turns the sound off.\nchapter=2\ndate=2026-01-01\nshown=1\nsounds=1\n";

// The names in a folder, sorted.
std::vector<std::string> entries(const fs::path& dir) {
    // Lists hidden and temporary names as well, so a forgotten temporary file makes the comparison
    // fail. Directory order is unspecified, hence the sort.
    std::vector<std::string> names;
    for (const fs::directory_entry& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// Runs `work` in a child process and returns the text it gives back. With
// `unprivileged` the child first gives up root, which ignores permissions.
std::string in_child(const std::function<std::string()>& work, bool unprivileged) {
    int fds[2];
    // Setup failures come back as text in parentheses, which equals no expected result and so
    // fails the calling test with a hint.
    if (::pipe(fds) != 0) return "(no pipe)";
    const pid_t child = ::fork();
    if (child < 0) return "(no fork)";
    // The child must not return from this block, or it would carry on with the tests a second
    // time. It leaves through _exit, which skips exit handlers and does not flush output buffers
    // copied from the parent.
    if (child == 0) {
        ::close(fds[0]);
        // Without root the permission bits already apply, so there is nothing to give up.
        if (unprivileged && ::geteuid() == 0) {
            const passwd* nobody = ::getpwnam("nobody");
            const uid_t uid = nobody ? nobody->pw_uid : 65534;
            const gid_t gid = nobody ? nobody->pw_gid : 65534;
            // The group goes first: once setuid has given up root, the process may no longer
            // change its group.
            if (::setgid(gid) != 0 || ::setuid(uid) != 0) ::_exit(3);
        }
        const std::string text = work();
        // One write is enough for these short texts; a short or failed write ends in status 4, so
        // the parent does not accept a partial report.
        const ssize_t written = ::write(fds[1], text.data(), text.size());
        ::_exit(written == static_cast<ssize_t>(text.size()) ? 0 : 4);
    }
    ::close(fds[1]);
    std::string reported;
    char buffer[256];
    // Reading ends when no write end is open any more. That is why the parent closes its own copy
    // first; otherwise read would wait forever.
    for (ssize_t n; (n = ::read(fds[0], buffer, sizeof buffer)) > 0;) reported.append(buffer, static_cast<size_t>(n));
    ::close(fds[0]);
    // Waiting comes after reading, so a child blocked on a full pipe could not hold up both sides.
    // It also clears away the finished child.
    int status = 0;
    ::waitpid(child, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return "(child status " + std::to_string(status) + ")";
    return reported;
}

// Flattens the result into text that can cross the pipe; success needs its own word, since an
// empty report could not be told from a child that wrote nothing.
std::string save_outcome(const fs::path& dir, const StoryState& s) {
    const std::optional<std::string> error = save_story_in(dir, s);
    return error ? *error : "(saved)";
}

TEST(SaveStory, WritesTheFileThroughATemporaryOne) {
    TempFolder tmp;
    // None of these three folders exists yet, so the save has to create the whole chain.
    const fs::path dir = tmp.path() / "deep" / "er" / "tidewick";
    EXPECT_EQ(save_story_in(dir, story("2026-12-21", 5, false, true)), std::nullopt);
    EXPECT_EQ(read_file(dir / "state.ini"),
              "# Tidewick. sounds=0 turns the sound off.\nchapter=5\ndate=2026-12-21\nshown=0\nsounds=1\n");
    EXPECT_EQ(entries(dir), std::vector<std::string>{"state.ini"});

    // Over an existing file; what killed runs left behind is neither read
    // nor in the way.
    const std::string stale = "stale and much longer than the new text will be, to show truncation\n";
    write_file(dir / "state.ini.tmp", stale);
    // Looks like a numbered temporary name from another run. The save must pick a free name and
    // must not tidy up files it did not create.
    write_file(dir / "state.ini.tmp.1.2.0", stale);
    EXPECT_EQ(save_story_in(dir, story("2026-12-22", 6, true, false)), std::nullopt);
    EXPECT_EQ(read_file(dir / "state.ini"),
              "# Tidewick. sounds=0 turns the sound off.\nchapter=6\ndate=2026-12-22\nshown=1\nsounds=0\n");
    // Both leftovers are still there, and the temporary file of this save is not.
    EXPECT_EQ(entries(dir), (std::vector<std::string>{"state.ini", "state.ini.tmp", "state.ini.tmp.1.2.0"}));
    EXPECT_EQ(read_file(dir / "state.ini.tmp"), stale);
}

// Whatever stands at the old temporary name (a link, a folder, a pipe) is
// never written through, followed or waited for.
TEST(SaveStory, NothingAtTheTemporaryNameIsOpened) {
    struct Case {
        const char* what;
        // A plain function pointer suffices because the lambdas below capture nothing.
        void (*arrange)(const fs::path& dir, const fs::path& outside);
    };
    const Case cases[] = {
        {"a link to a full disk", [](const fs::path& dir, const fs::path&) {
             fs::create_symlink("/dev/full", dir / "state.ini.tmp");
         }},
        {"a link to another file", [](const fs::path& dir, const fs::path& outside) {
             fs::create_symlink(outside, dir / "state.ini.tmp");
         }},
        {"a folder", [](const fs::path& dir, const fs::path&) { fs::create_directory(dir / "state.ini.tmp"); }},
        {"a named pipe", [](const fs::path& dir, const fs::path&) {
             ::mkfifo((dir / "state.ini.tmp").c_str(), 0644);
         }},
    };
    for (const Case& c : cases) {
        TempFolder tmp;
        const fs::path dir = tmp.path() / "tidewick";
        const fs::path outside = tmp.path() / "precious";
        // Also brings the tidewick folder into being, which the arrange step needs for placing its
        // entry.
        write_file(dir / "state.ini", GOOD);
        write_file(outside, "keep me");
        c.arrange(dir, outside);
        ::alarm(20);
        EXPECT_EQ(save_story_in(dir, story("2026-12-21", 3, false, true)), std::nullopt) << c.what;
        ::alarm(0);
        EXPECT_EQ(read_file(dir / "state.ini"),
                  "# Tidewick. sounds=0 turns the sound off.\nchapter=3\ndate=2026-12-21\nshown=0\nsounds=1\n")
            << c.what;
        EXPECT_EQ(read_file(outside), "keep me") << c.what;
        // The obstacle is still in place and no further temporary file remains beside it.
        EXPECT_EQ(entries(dir), (std::vector<std::string>{"state.ini", "state.ini.tmp"})) << c.what;
    }
}

// A write that fails part way (here: the file size limit of the process)
// must not replace the good file, and its temporary file goes.
TEST(SaveStory, FailedWriteLeavesTheOldFileIntact) {
    // The sequence matters here: the new text goes to a temporary file and replaces state.ini only
    // when complete, so the failure hits the temporary file alone.
    TempFolder tmp;
    const fs::path dir = tmp.path() / "tidewick";
    write_file(dir / "state.ini", GOOD);
    const std::string reported = in_child(
        [&] {
            ::signal(SIGXFSZ, SIG_IGN);
            // Ten bytes are fewer than the first line of the story text, so the write breaks off
            // early. With SIGXFSZ ignored it returns an error instead of killing the process. The
            // limit covers files, not the pipe, so the longer report still gets through. The hard
            // limit is lowered too, which an ordinary process cannot undo, hence the child.
            const rlimit limit{10, 10};
            if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) return std::string("(no limit)");
            return save_outcome(dir, story("2026-12-21", 3, false, true));
        },
        false);
    EXPECT_EQ(reported, "File too large (os error 27)");
    EXPECT_EQ(read_file(dir / "state.ini"), GOOD);
    EXPECT_EQ(entries(dir), std::vector<std::string>{"state.ini"});
}

TEST(SaveStory, FileWhereTheFolderShouldBe) {
    TempFolder tmp;
    write_file(tmp.path() / "base", "a file, not a folder");
    // A path component that is a file makes creating the folder fail, and the existing file must
    // not be removed to make room.
    EXPECT_EQ(save_story_in(tmp.path() / "base" / "tidewick", StoryState{}), "Not a directory (os error 20)");
    EXPECT_EQ(read_file(tmp.path() / "base"), "a file, not a folder");
}

TEST(SaveStory, RenameFailureLeavesNoTemporaryFile) {
    TempFolder tmp;
    const fs::path dir = tmp.path() / "tidewick";
    // A non-empty folder named state.ini lets the temporary file be written but makes the final
    // rename fail, which is the one step this test is after.
    fs::create_directories(dir / "state.ini" / "inside");
    EXPECT_EQ(save_story_in(dir, story("2026-12-21", 1, false, true)), "Is a directory (os error 21)");
    // The temporary file had been completed by then, so the failure path has to remove it.
    EXPECT_EQ(entries(dir), std::vector<std::string>{"state.ini"});
    EXPECT_TRUE(fs::is_directory(dir / "state.ini" / "inside"));
}

TEST(SaveStory, ReadOnlyFolder) {
    TempFolder tmp;
    const fs::path dir = tmp.path() / "tidewick";
    // Written before the folder loses its write permission. The parent folder is opened to other
    // users, so that the child can reach tidewick and is refused there.
    write_file(dir / "state.ini", GOOD);
    ::chmod(dir.c_str(), 0555);
    ::chmod(tmp.path().c_str(), 0755);
    // Root could write in spite of mode 0555, so the child drops it first.
    EXPECT_EQ(in_child([&] { return save_outcome(dir, story("2026-12-21", 3, false, true)); }, true),
              "Permission denied (os error 13)");
    EXPECT_EQ(read_file(dir / "state.ini"), GOOD);
}

TEST(LoadStory, ReadsStateIniOfTheConfigurationDirectory) {
    TempFolder tmp;
    EnvConfig env(tmp.path());
    // A missing file is the normal first start and gives the defaults.
    EXPECT_EQ(load_story(), StoryState{});  // no file yet

    // Written without the comment line and without shown, which then keeps its default.
    write_file(tmp.path() / "tidewick" / "state.ini", "chapter=8\ndate=2026-03-04\nsounds=0\n");
    EXPECT_EQ(load_story(), story("2026-03-04", 8, false, false));

    // A single invalid byte discards the whole file; the chapter 8 before it is not kept.
    write_file(tmp.path() / "tidewick" / "state.ini", "chapter=8\xFF\n");
    EXPECT_EQ(load_story(), StoryState{});  // not UTF-8: defaults, silently
}

TEST(LoadStory, NamedPipeGivesDefaultsWithoutBlocking) {
    TempFolder tmp;
    EnvConfig env(tmp.path());
    fs::create_directories(tmp.path() / "tidewick");
    // Asserted because without the pipe load_story would find no file, return the same defaults
    // and let the test pass for nothing.
    ASSERT_EQ(::mkfifo((tmp.path() / "tidewick" / "state.ini").c_str(), 0644), 0);
    ::alarm(20);
    // Opening a pipe for reading normally waits for a writer, and there is none. The alarm would
    // then end the process, so a hang shows as a failure.
    EXPECT_EQ(load_story(), StoryState{});
    ::alarm(0);
}

TEST(AdvanceStory, SavesAlsoOnAnUnchangedDay) {
    TempFolder tmp;
    EnvConfig env(tmp.path());
    // advance_story takes no date, so the record has to carry the real current day to count as
    // unchanged.
    const std::string today = local_date(std::time(nullptr));
    StoryState s = story(today, 4, true, false);
    // False means nothing is to be played, yet the file is expected afterwards although none
    // existed before the call.
    EXPECT_FALSE(advance_story(s, 10u));
    EXPECT_EQ(s, story(today, 4, true, false));
    EXPECT_EQ(read_file(tmp.path() / "tidewick" / "state.ini"),
              "# Tidewick. sounds=0 turns the sound off.\nchapter=4\ndate=" + today + "\nshown=1\nsounds=0\n");
}

TEST(AdvanceStory, FailedSaveWarnsAndKeepsTheRecord) {
    TempFolder tmp;
    write_file(tmp.path() / "base", "");
    // The configuration base is a file, so the tidewick folder cannot be created and the save must
    // fail.
    EnvConfig env(tmp.path() / "base");
    StoryState s;
    testing::internal::CaptureStderr();
    // The answer comes from the daily rule and not from the save: a fresh record steps from
    // chapter 0 to 1 and plays, even though it could not be stored.
    EXPECT_TRUE(advance_story(s, 3u));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "warning: cannot save the story: Not a directory (os error 20)\n");
    EXPECT_EQ(s.chapter, 1u);
    EXPECT_FALSE(s.shown);
}

}  // namespace
