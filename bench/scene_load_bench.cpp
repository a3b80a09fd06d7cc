// Loading many user scene files: the time per file should stay flat as the
// number of files grows (each file's scenes are merged by name through an
// index, not by a pass over the whole list so far), and reading a small
// file should cost little more than the system calls that read it, as in
// the floor of BM_ReadManySmallFilesLikeCat.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/config.h"
#include "script/default_scenes.h"
#include "script/parser.h"

namespace {

namespace fs = std::filesystem;

// A folder of `count` one-scene files, every tenth one reusing an earlier
// name so that replacements happen too; removed at the end.
struct SceneFolder {
    explicit SceneFolder(int64_t count) {
        std::string pattern = (fs::temp_directory_path() / "tidewick-bench-XXXXXX").string();
        if (::mkdtemp(pattern.data())) path = pattern;
        for (int64_t i = 0; i < count; ++i) {
            const int64_t name = i % 10 == 9 ? i / 2 : i;
            std::string file = std::to_string(1000000 + i);
            file.insert(0, 1, 'f');
            file += ".scenes";
            std::ofstream(path / file) << "scene s" << name << "\nwait 1\nend\n";
        }
    }
    ~SceneFolder() {
        std::error_code ec;
        fs::remove_all(path, ec);
    }
    fs::path path;
};

void BM_LoadManySceneFiles(benchmark::State& state) {
    const SceneFolder folder(state.range(0));
    const ParsedScenes builtin = parse_scenes("default.scenes", default_scenes_text());
    for (auto _ : state) {
        std::vector<Scene> scenes = builtin.scenes;
        std::vector<std::string> warnings;
        load_scenes_from(folder.path, scenes, warnings);
        benchmark::DoNotOptimize(scenes.data());
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * state.range(0));
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_LoadManySceneFiles)->RangeMultiplier(4)->Range(1 << 10, 1 << 15)->Unit(benchmark::kMillisecond)->Complexity();

// What "--list" does with the files of a scenes folder, less the printing:
// list and sort them, read each one whole, check it and parse it.
void BM_ListLikeLoadOfSmallFiles(benchmark::State& state) {
    const SceneFolder folder(state.range(0));
    for (auto _ : state) {
        std::vector<Scene> scenes;
        std::vector<std::string> warnings;
        load_scenes_from(folder.path, scenes, warnings);
        benchmark::DoNotOptimize(scenes.data());
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * state.range(0));
}
BENCHMARK(BM_ListLikeLoadOfSmallFiles)->Arg(1 << 14)->Unit(benchmark::kMillisecond);

// Reading alone, through the program's reader.
void BM_ReadManySmallFiles(benchmark::State& state) {
    const SceneFolder folder(state.range(0));
    const std::vector<fs::path> files = scene_files(folder.path);
    for (auto _ : state) {
        size_t bytes = 0;
        for (const fs::path& path : files) bytes += read_text_file(path).value->size();
        benchmark::DoNotOptimize(bytes);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * state.range(0));
}
BENCHMARK(BM_ReadManySmallFiles)->Arg(1 << 14)->Unit(benchmark::kMillisecond);

// The floor for the same files: open, read into a fixed buffer until the
// end, close, as a plain file copier does.
void BM_ReadManySmallFilesLikeCat(benchmark::State& state) {
    const SceneFolder folder(state.range(0));
    const std::vector<fs::path> files = scene_files(folder.path);
    std::vector<char> buffer(128 * 1024);
    for (auto _ : state) {
        size_t bytes = 0;
        for (const fs::path& path : files) {
            const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
            for (ssize_t n; (n = ::read(fd, buffer.data(), buffer.size())) > 0;) bytes += static_cast<size_t>(n);
            ::close(fd);
        }
        benchmark::DoNotOptimize(bytes);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * state.range(0));
}
BENCHMARK(BM_ReadManySmallFilesLikeCat)->Arg(1 << 14)->Unit(benchmark::kMillisecond);

}  // namespace
