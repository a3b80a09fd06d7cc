// The run sequence: command line, scenes, list, story, world, one mode.
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "app/app.h"
#include "app/config.h"
#include "app/headless.h"
#include "app/options.h"
#include "app/platform.h"
#include "app/story.h"
#include "audio/playback.h"
#include "audio/synth.h"
#include "script/parser.h"
#include "world/world.h"

namespace {

// Returns the exit status: 0 for success, 1 for a failed run, 2 for a command line that cannot be
// carried out. Each early return comes before the work that its mode does not need, so --list ends
// before the story is loaded.
int run(const std::vector<std::string>& args) {
    CommandLine line = read_command_line(args);
    switch (line.action) {
        case CommandLine::Action::quit:
            return 0;
        case CommandLine::Action::help:
            write_text(stdout, std::string(help_text()) + "\n");
            return 0;
        case CommandLine::Action::version:
            write_text(stdout, std::string(version_line()) + "\n");
            return 0;
        case CommandLine::Action::error:
            write_text(stderr, line.message + "\n");
            return 2;
        case CommandLine::Action::run:
            break;
    }
    const Options options = std::move(line.options);

    LoadedScenes loaded = load_all_scenes();
    for (const std::string& warning : loaded.warnings) write_text(stderr, "warning: " + warning + "\n");
    if (loaded.scenes.empty()) {
        write_text(stderr, "error: no scenes to play\n");
        return 1;
    }
    if (options.list) {
        write_text(stdout, scene_list_text(loaded.scenes));
        return 0;
    }

    // Read here because the scenes are moved into the world further down.
    const std::optional<uint32_t> highest = highest_chapter(loaded.scenes);
    const uint64_t seed = seed_from_clock();
    StoryState story = load_story();
    bool play_chapter = false;
    // A snapshot run or an explicit --chapter skips advance_story, and play_chapter stays false.
    if (!options.snapshot && !options.chapter) play_chapter = advance_story(story, highest);

    World world = new_world(std::move(loaded.scenes), seed, options, story.chapter, play_chapter);
    if (options.scene) {
        // The search runs over world.scenes because loaded.scenes has been moved from; the index
        // refers to the world's own list.
        world.forced_scene = find_scene(world.scenes, *options.scene);
        if (!world.forced_scene) {
            write_text(stderr, "error: no scene called " + *options.scene + " (see --list)\n");
            return 2;
        }
    }
    // Hours and minutes become minutes of the day: --time 0830 gives 8 * 60 + 30 = 510.
    if (options.time) world.time_override = time_of_day_at(options.time->hours * 60 + options.time->minutes);

    // Snapshot is tested first, so it wins when --bench is given as well.
    if (options.snapshot) return run_snapshot(world, options);
    if (options.bench) return run_bench(world, options);

    // Sound only when wanted, and the bank made only once a device opened.
    std::optional<AudioEngine> audio;
    if (!options.mute && story.sounds) {
        // When no engine comes back, audio stays empty and the window run goes ahead without one.
        audio = open_audio();
        if (audio) audio->bank = build_sound_bank();
    }
    return run_window(std::move(world), options, std::move(story), std::move(audio));
}

}  // namespace

int main(int argc, char** argv) {
    set_up_standard_streams();
    // The status is held until standard output has been flushed, since buffered text may fail to
    // reach its file only then. Such a failure replaces whatever run returned, even a 2.
    const int status = run(command_line_arguments(argc, argv));
    // Output that did not reach its file is a failed run, whatever the mode.
    if (const std::optional<std::string> failure = flush_stdout()) {
        write_text(stderr, "error: " + *failure + "\n");
        return 1;
    }
    return status;
}
