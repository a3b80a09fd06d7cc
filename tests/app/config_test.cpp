/*
 * Checks how the configuration folder is chosen from the environment, which files in a folder
 * count as scene files, how their scenes merge into a list that already holds some, and how a text
 * file is read or refused. Most tests run a table of cases, or write real files into a temporary
 * folder, load them, and compare the resulting name and weight pairs and the warning texts
 * exactly. Scene order matters in these comparisons as much as content. The small builders for
 * scene text and start lists give scenes chosen weights, so a result shows which definition
 * survived a merge.
 */
#include "app/config.h"

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "app/cli_test_support.h"
#include "script/parser.h"

namespace fs = std::filesystem;

namespace {

using Opt = std::optional<std::string>;

TEST(ConfigDir, EnvironmentPrecedence) {
    struct Case {
        // Optional, because an unset variable (nullopt) falls through to the next one while an
        // empty one does not.
        Opt xdg, appdata, home;
        std::string expected;
    };
    // The first variable that is set wins: xdg, then appdata, then home. Only home gets ".config"
    // in between, so home "/home/a" gives "/home/a/.config/tidewick", while xdg "/x" gives
    // "/x/tidewick". With none set the result is relative to the current folder.
    const Case cases[] = {
        {"/x", "/app", "/home/a", "/x/tidewick"},
        {std::nullopt, "/app", "/home/a", "/app/tidewick"},
        {std::nullopt, std::nullopt, "/home/a", "/home/a/.config/tidewick"},
        {std::nullopt, std::nullopt, "/home/a/", "/home/a/.config/tidewick"},
        {std::nullopt, std::nullopt, std::nullopt, "./tidewick"},
        // Set but empty still counts as set.
        {"", "/app", "/home/a", "tidewick"},
        {std::nullopt, "", "/home/a", "tidewick"},
        {std::nullopt, std::nullopt, "", ".config/tidewick"},
        // No trimming, no check.
        {"/x/", std::nullopt, std::nullopt, "/x/tidewick"},
        {" /x ", std::nullopt, std::nullopt, " /x /tidewick"},
        {"rel", std::nullopt, std::nullopt, "rel/tidewick"},
    };
    for (const Case& c : cases) {
        // Compared as text, since path equality goes by elements and would take "/x//tidewick" for
        // "/x/tidewick".
        EXPECT_EQ(config_dir_for(c.xdg, c.appdata, c.home).string(), c.expected) << c.expected;
    }
}

TEST(ConfigDir, ReadsTheEnvironmentAtEachCall) {
    // All three variables are pinned, so the environment of whoever runs the tests cannot change
    // the outcome. The old values come back at the end of the scope.
    ScopedEnv xdg("XDG_CONFIG_HOME", "/first"), appdata("APPDATA", "/app"), home("HOME", "/home/a");
    EXPECT_EQ(config_dir().string(), "/first/tidewick");
    xdg.set("/second");
    EXPECT_EQ(config_dir().string(), "/second/tidewick");
    // HOME is consulted only once both variables ahead of it are unset; with APPDATA left in place
    // the answer would be "/app/tidewick".
    xdg.set(std::nullopt);
    appdata.set(std::nullopt);
    EXPECT_EQ(config_dir().string(), "/home/a/.config/tidewick");
}

TEST(SceneFiles, ExtensionRule) {
    struct Case {
        std::string name;
        bool taken;
    };
    // The name must end in exactly ".scenes", in lower case, with at least one character before
    // that dot. So "..scenes" is taken, its first dot being that character, but ".scenes" is not.
    const Case cases[] = {
        {"extra.scenes", true},  {"a.b.scenes", true},     {"..scenes", true},
        {".x.scenes", true},     {".scenes", false},       {"extra.Scenes", false},
        {"extra.SCENES", false}, {"extra.scenes.bak", false}, {"scenes", false},
        {"extra.scene", false},  {"extra.scenes ", false},  {"extrascenes", false},
        {"extra.", false},
    };
    for (const Case& c : cases) EXPECT_EQ(has_scenes_extension(c.name), c.taken) << c.name;
}

std::vector<std::string> names_of(const std::vector<fs::path>& paths) {
    std::vector<std::string> names;
    for (const fs::path& p : paths) names.push_back(p.filename().string());
    return names;
}

TEST(SceneFiles, TakenNamesInByteOrder) {
    TempFolder tmp;
    const fs::path folder = tmp.path() / "scenes";
    // Created out of order, so a listing that happens to follow creation order does not pass as
    // sorted. The first write also creates the folder itself.
    for (const char* name : {"b.scenes", "a.scenes", "B.scenes", "9.scenes", "10.scenes", "\xC3\xA9.scenes",
                             "z.scenes", "_.scenes", "notes.txt", ".scenes", "x.Scenes", "y.scenes.bak", "scenes"}) {
        write_file(folder / name, "");
    }
    fs::create_directories(folder / "old");
    // A folder with a fitting name is listed too: the choice goes by name alone, and the failure
    // shows up only when the entry is read.
    fs::create_directories(folder / "dir.scenes");

    const std::vector<fs::path> files = scene_files(folder);
    // Bytes compare as unsigned values: digits, capitals, underscore, small letters, then bytes
    // above 0x7F. "10" precedes "9" because '1' is less than '9'; compared as signed characters,
    // the name starting with 0xC3 would come first instead of last.
    const std::vector<std::string> expected = {"10.scenes", "9.scenes", "B.scenes",  "_.scenes", "a.scenes",
                                               "b.scenes",  "dir.scenes", "z.scenes", "\xC3\xA9.scenes"};
    EXPECT_EQ(names_of(files), expected);
    // Full paths inside the folder, as the warnings show them.
    ASSERT_FALSE(files.empty());
    EXPECT_EQ(files[0], folder / "10.scenes");
}

TEST(SceneFiles, FolderThatCannotBeListedGivesNone) {
    TempFolder tmp;
    // Neither a missing folder nor a plain file in its place may throw; both give an empty list.
    EXPECT_TRUE(scene_files(tmp.path() / "absent").empty());
    write_file(tmp.path() / "plain", "x");
    EXPECT_TRUE(scene_files(tmp.path() / "plain").empty());
}

// A scene with a weight that tells which definition survived.
std::string scene_text(const std::string& name, int weight) {
    return "scene " + name + "\nweight " + std::to_string(weight) + "\nwait 1\nend\n";
}

std::vector<Scene> builtin(const std::vector<const char*>& names) {
    std::vector<Scene> scenes;
    for (const char* name : names) {
        Scene scene;
        scene.name = name;
        scene.weight = 1;
        scenes.push_back(std::move(scene));
    }
    return scenes;
}

struct NameWeight {
    std::string name;
    uint32_t weight;
    // Lets whole vectors be compared, which checks order and count together with the content.
    bool operator==(const NameWeight&) const = default;
};

// GoogleTest finds this by the argument's type and uses it in failure messages, so a mismatch
// reads "x/2" rather than raw bytes.
void PrintTo(const NameWeight& n, std::ostream* os) { *os << n.name << "/" << n.weight; }

std::vector<NameWeight> summary(const std::vector<Scene>& scenes) {
    std::vector<NameWeight> out;
    for (const Scene& s : scenes) out.push_back({s.name, s.weight});
    return out;
}

TEST(LoadScenes, MergingByName) {
    struct File {
        std::string name;
        std::string text;
    };
    struct Case {
        const char* what;
        std::vector<const char*> start;
        std::vector<File> files;
        std::vector<NameWeight> expected;
    };
    // Each merged scene first removes every scene of its name, then goes to the end. With x/1, y/1
    // from a.scenes and x/2 from b.scenes, the tail is x/1, then x/1 y/1, then y/1 x/2. Files
    // count in name order, so b.scenes wins even where it is written first.
    const Case cases[] = {
        {"a user scene replaces the built-in one and goes last",
         {"fishing", "walk", "nap"},
         {{"zz.scenes", scene_text("fishing", 7)}},
         {{"walk", 1}, {"nap", 1}, {"fishing", 7}}},
        {"the later file wins",
         {"fishing", "walk", "nap"},
         {{"b.scenes", scene_text("x", 2)}, {"a.scenes", scene_text("x", 1)}},
         {{"fishing", 1}, {"walk", 1}, {"nap", 1}, {"x", 2}}},
        {"the later definition in one file wins and keeps its place",
         {"fishing", "walk", "nap"},
         {{"a.scenes", scene_text("x", 1) + scene_text("y", 5) + scene_text("x", 2)}},
         {{"fishing", 1}, {"walk", 1}, {"nap", 1}, {"y", 5}, {"x", 2}}},
        {"every built-in scene of the name goes",
         {"fishing", "walk", "nap", "fishing", "walk"},
         {{"a.scenes", scene_text("walk", 3)}},
         {{"fishing", 1}, {"nap", 1}, {"fishing", 1}, {"walk", 3}}},
        {"a later file moves a name of an earlier file to the end again",
         {"fishing", "walk", "nap"},
         {{"a.scenes", scene_text("x", 1) + scene_text("y", 1)}, {"b.scenes", scene_text("x", 2)}},
         {{"fishing", 1}, {"walk", 1}, {"nap", 1}, {"y", 1}, {"x", 2}}},
        {"other files and folders are ignored",
         {"fishing", "walk", "nap"},
         {{"notes.txt", scene_text("fishing", 9)}, {"old/a.scenes", scene_text("fishing", 9)}},
         {{"fishing", 1}, {"walk", 1}, {"nap", 1}}},
    };
    for (const Case& c : cases) {
        // A fresh folder for each case, or the files of one case would be loaded again in the
        // next.
        TempFolder tmp;
        for (const File& f : c.files) write_file(tmp.path() / f.name, f.text);
        std::vector<Scene> scenes = builtin(c.start);
        std::vector<std::string> warnings;
        load_scenes_from(tmp.path(), scenes, warnings);
        EXPECT_EQ(summary(scenes), c.expected) << c.what;
        EXPECT_TRUE(warnings.empty()) << c.what << ": " << (warnings.empty() ? "" : warnings[0]);
    }
}

// The index against the rule itself, on a long run of merges where names
// come back again and again, also names the start list holds twice.
TEST(SceneMerge, SameListAsRemovingByAPassOverTheList) {
    std::vector<Scene> start = builtin({"a", "b", "a", "c", "b"});
    // The copy is the reference: it is updated below by the plain rule, a full pass over the list
    // for each scene.
    std::vector<Scene> expected = start;
    SceneMerge merge = start_merge(start);
    uint32_t state = 12345;
    for (uint32_t i = 0; i < 3000; ++i) {
        // Unsigned arithmetic wraps, so the run is the same each time. The name comes from the
        // upper bits, as the low bits of such a generator repeat quickly. The first step gives
        // 'a': both a's leave a b a c b, and the new one follows, making b c b a.
        state = state * 1103515245u + 12345u;
        Scene scene;
        scene.name = std::string(1, char('a' + (state >> 16) % 7));
        // The step number as weight makes each definition distinct, so keeping an older scene of
        // the same name would show.
        scene.weight = i;
        std::erase_if(expected, [&](const Scene& s) { return s.name == scene.name; });
        // The reference list takes its copy first, because the scene is moved from in the next
        // step.
        expected.push_back(scene);
        merge_scene(merge, std::move(scene));
    }
    EXPECT_EQ(summary(finish_merge(std::move(merge))), summary(expected));
}

TEST(LoadScenes, WarningsInFileOrderAfterEarlierOnes) {
    TempFolder tmp;
    const fs::path folder = tmp.path();
    write_file(folder / "a.scenes", "scene broken\nwalk nowhere\nend\n");
    // One invalid byte rejects the entire file, so the valid scene b after it is not loaded
    // either.
    write_file(folder / "b.scenes", "bad\xFF\n" + scene_text("b", 1));
    fs::create_directories(folder / "c.scenes");
    write_file(folder / "d.scenes", scene_text("d", 4) + "\nend\n");

    std::vector<Scene> scenes = builtin({"fishing"});
    // Loading must append to the warnings it is given, not clear them.
    std::vector<std::string> warnings = {"default.scenes:1: earlier"};
    load_scenes_from(folder, scenes, warnings);

    const std::string a = (folder / "a.scenes").string();
    const std::string b = (folder / "b.scenes").string();
    const std::string c = (folder / "c.scenes").string();
    const std::string d = (folder / "d.scenes").string();
    const std::vector<std::string> expected = {
        "default.scenes:1: earlier",
        a + ":2: unknown spot 'nowhere'",
        b + ": stream did not contain valid UTF-8",
        c + ": Is a directory (os error 21)",
        d + ":6: 'end' outside a scene",
    };
    EXPECT_EQ(warnings, expected);
    EXPECT_EQ(summary(scenes), (std::vector<NameWeight>{{"fishing", 1}, {"d", 4}}));
}

// A byte-order mark is skipped once, at the very start of a file only;
// anywhere else its bytes stay part of a word, or fail as UTF-8 when cut.
TEST(LoadScenes, ByteOrderMarkOnlyAtTheStartOfAFile) {
    const std::string mark = "\xEF\xBB\xBF";
    struct Case {
        const char* what;
        std::string text;
        std::vector<NameWeight> scenes;
        std::vector<std::string> warnings;  // each after the file's path
    };
    const Case cases[] = {
        {"a mark in front", mark + scene_text("a", 3), {{"a", 3}}, {}},
        {"a mark in front of a comment keeps the line numbers",
         mark + "# mine\n" + scene_text("a", 3) + "scene b\nwalk nowhere\nend\n",
         {{"a", 3}},
         {":7: unknown spot 'nowhere'"}},
        {"a mark on the second line", "\n" + mark + "scene a\nend\n", {},
         {":2: '\xEF\xBB\xBFscene' outside a scene", ":3: 'end' outside a scene"}},
        {"a second mark after the first", mark + mark + "scene a\nend\n", {},
         {":1: '\xEF\xBB\xBFscene' outside a scene", ":2: 'end' outside a scene"}},
        {"a mark inside a scene", "scene a\n" + mark + "wait 1\nend\n", {},
         {":2: unknown command '\xEF\xBB\xBFwait'"}},
        {"two bytes of a mark", "\xEF\xBB" + scene_text("a", 3), {}, {": stream did not contain valid UTF-8"}},
    };
    for (const Case& c : cases) {
        TempFolder tmp;
        const fs::path path = tmp.path() / "a.scenes";
        write_file(path, c.text);
        std::vector<Scene> scenes;
        std::vector<std::string> warnings;
        load_scenes_from(tmp.path(), scenes, warnings);
        EXPECT_EQ(summary(scenes), c.scenes) << c.what;
        std::vector<std::string> expected;
        // The folder's name differs on each run, so the path is put in front only here.
        for (const std::string& w : c.warnings) expected.push_back(path.string() + w);
        EXPECT_EQ(warnings, expected) << c.what;
    }
}

TEST(LoadScenes, NamedPipeIsSkippedWithAWarningWithoutBlocking) {
    TempFolder tmp;
    const fs::path pipe = tmp.path() / "a.scenes";
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0644), 0);
    // Sorts after the pipe, so its scene arrives only if loading goes on past the skipped entry.
    write_file(tmp.path() / "b.scenes", scene_text("b", 2));

    // Opening the pipe for a blocking read would wait for a writer forever;
    // the alarm turns that fault into a failed run instead of a hang.
    ::alarm(20);
    std::vector<Scene> scenes;
    std::vector<std::string> warnings;
    load_scenes_from(tmp.path(), scenes, warnings);
    ::alarm(0);

    EXPECT_EQ(warnings, std::vector<std::string>{pipe.string() + ": not a regular file"});
    EXPECT_EQ(summary(scenes), (std::vector<NameWeight>{{"b", 2}}));
}

TEST(LoadScenes, MissingFolderAddsNothing) {
    TempFolder tmp;
    std::vector<Scene> scenes = builtin({"fishing"});
    std::vector<std::string> warnings;
    // A missing folder is a normal state and stays silent, unlike an unreadable entry inside an
    // existing folder.
    load_scenes_from(tmp.path() / "none", scenes, warnings);
    EXPECT_EQ(summary(scenes), (std::vector<NameWeight>{{"fishing", 1}}));
    EXPECT_TRUE(warnings.empty());
}

TEST(LoadScenes, UsesTheScenesFolderOfTheConfigurationDirectory) {
    TempFolder tmp;
    ScopedEnv xdg("XDG_CONFIG_HOME", tmp.path().string());
    write_file(tmp.path() / "tidewick" / "scenes" / "mine.scenes", scene_text("mine", 3));
    // One level above the scenes folder, so it must not be picked up although its name fits.
    write_file(tmp.path() / "tidewick" / "other.scenes", scene_text("other", 3));
    std::vector<Scene> scenes;
    std::vector<std::string> warnings;
    load_scenes(scenes, warnings);
    EXPECT_EQ(summary(scenes), (std::vector<NameWeight>{{"mine", 3}}));
    EXPECT_TRUE(warnings.empty());
}

TEST(ReadTextFile, Failures) {
    TempFolder tmp;
    write_file(tmp.path() / "ok", "line\r\n\xC3\xA9\n");
    write_file(tmp.path() / "overlong", "\xC0\xAF");
    write_file(tmp.path() / "surrogate", "\xED\xA0\x80");
    write_file(tmp.path() / "cut", "ab\xE2\x82");
    struct Case {
        fs::path path;
        std::optional<std::string> text;
        std::string error;
    };
    // A success returns the bytes unchanged, carriage return included, with an empty error; a
    // failure returns no value and only the reason. /dev/null exists and could be read as empty,
    // but is refused for its type. The numbers are the Linux error codes.
    const Case cases[] = {
        {tmp.path() / "ok", "line\r\n\xC3\xA9\n", ""},
        {tmp.path() / "missing", std::nullopt, "No such file or directory (os error 2)"},
        {tmp.path() / "overlong", std::nullopt, "stream did not contain valid UTF-8"},
        {tmp.path() / "surrogate", std::nullopt, "stream did not contain valid UTF-8"},
        {tmp.path() / "cut", std::nullopt, "stream did not contain valid UTF-8"},
        {tmp.path(), std::nullopt, "Is a directory (os error 21)"},
        {"/dev/null", std::nullopt, "not a regular file"},
    };
    for (const Case& c : cases) {
        const Expected<std::string> got = read_text_file(c.path);
        EXPECT_EQ(got.value, c.text) << c.path;
        EXPECT_EQ(got.error, c.error) << c.path;
    }
}

// Scene files are read up to 16 MiB; a larger file is refused after that
// much, whatever size it claims, so a huge or endless file cannot exhaust
// the memory.
TEST(ReadTextFile, SizeLimit) {
    TempFolder tmp;
    constexpr std::uintmax_t MiB = 1024 * 1024;
    struct Case {
        const char* name;
        std::uintmax_t size;
        bool sparse;  // a hole of that size, no bytes written
        bool read;
    };
    // The limit itself, 16777216 bytes, is still accepted; one byte more is not.
    const Case cases[] = {
        {"at-the-limit", 16 * MiB, false, true},
        {"one-byte-over", 16 * MiB + 1, false, false},
        {"sparse-16-GiB", 16 * 1024 * MiB, true, false},
    };
    for (const Case& c : cases) {
        const fs::path path = tmp.path() / c.name;
        if (c.sparse) {
            write_file(path, "");
            // Growing an empty file this way leaves a hole, so 16 GiB are claimed without being
            // written to disk.
            fs::resize_file(path, c.size);
        } else {
            write_file(path, std::string(c.size, 'a'));
        }
        const Expected<std::string> got = read_text_file(path);
        EXPECT_EQ(got.value.has_value(), c.read) << c.name;
        EXPECT_EQ(got.value ? got.value->size() : 0, c.read ? c.size : 0) << c.name;
        EXPECT_EQ(got.error, c.read ? "" : "larger than 16 MiB") << c.name;
        fs::remove(path);
    }
}

TEST(LoadScenes, FileAboveTheSizeLimitIsSkippedWithAWarning) {
    TempFolder tmp;
    write_file(tmp.path() / "a.scenes", "");
    // A sparse 1 GiB file. resize_file needs an existing file, hence the empty write before it.
    fs::resize_file(tmp.path() / "a.scenes", 1024u * 1024 * 1024);
    write_file(tmp.path() / "b.scenes", scene_text("b", 2));
    std::vector<Scene> scenes;
    std::vector<std::string> warnings;
    load_scenes_from(tmp.path(), scenes, warnings);
    EXPECT_EQ(warnings, std::vector<std::string>{(tmp.path() / "a.scenes").string() + ": larger than 16 MiB"});
    EXPECT_EQ(summary(scenes), (std::vector<NameWeight>{{"b", 2}}));
}

}  // namespace
