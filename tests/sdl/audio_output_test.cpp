// The real audio output, driven through SDL's disk driver (which writes the
// mixed samples to a file in the device's format), through a PulseAudio
// daemon with a null sink, and with no sound server at all.
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <new>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "audio/output.h"
#include "audio/playback.h"
#include "audio/synth.h"

extern char** environ;

// Allocations made by this thread while `counting` is set.
namespace {
thread_local bool counting = false;
thread_local size_t allocations = 0;
}  // namespace

// The replacements pair malloc with free, which the compiler cannot see
// through once they are inlined into standard containers.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(size_t size) {
    if (counting) ++allocations;
    if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, size_t) noexcept { std::free(p); }
#pragma GCC diagnostic pop

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Sets environment variables for one test and puts the old values back.
class Env {
public:
    void set(const std::string& name, const std::optional<std::string>& value) {
        if (!saved_.count(name)) {
            const char* old = std::getenv(name.c_str());
            saved_[name] = old ? std::optional<std::string>(old) : std::nullopt;
        }
        if (value) {
            setenv(name.c_str(), value->c_str(), 1);
        } else {
            unsetenv(name.c_str());
        }
    }
    ~Env() {
        for (const auto& [name, value] : saved_) {
            if (value) {
                setenv(name.c_str(), value->c_str(), 1);
            } else {
                unsetenv(name.c_str());
            }
        }
    }

private:
    std::map<std::string, std::optional<std::string>> saved_;
};

fs::path temp_path(const std::string& name) {
    return fs::temp_directory_path() / ("tidewick-audio-" + std::to_string(::getpid()) + "-" + name);
}

// The bytes the file holds now. The disk device may still be writing to it
// faster than a sanitized build reads, so read only up to the size seen at
// the start instead of until an end that keeps moving away.
std::vector<char> read_bytes(const fs::path& path) {
    std::error_code ec;
    const auto size = fs::file_size(path, ec);
    if (ec) return {};
    std::vector<char> bytes(static_cast<size_t>(size));
    std::ifstream in(path, std::ios::binary);
    in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    bytes.resize(static_cast<size_t>(in.gcount()));
    return bytes;
}

template <typename T>
std::vector<T> read_samples(const fs::path& path) {
    const std::vector<char> bytes = read_bytes(path);
    std::vector<T> out(bytes.size() / sizeof(T));
    if (!out.empty()) std::memcpy(out.data(), bytes.data(), out.size() * sizeof(T));
    return out;
}

// Index of the first sample that is not silence.
template <typename T>
size_t first_sound(const std::vector<T>& samples) {
    for (size_t i = 0; i < samples.size(); ++i) {
        if (samples[i] != T(0)) return i;
    }
    return samples.size();
}

// The disk driver as the default device, writing `format` at `rate` with
// `channels` and pausing 1 ms per buffer, so it runs far ahead of real time.
void use_disk_device(Env& env, const fs::path& file, const char* format, int rate, int channels) {
    env.set("SDL_AUDIODRIVER", "disk");
    env.set("SDL_DISKAUDIOFILE", file.string());
    env.set("SDL_DISKAUDIODELAY", "1");
    env.set("SDL_AUDIO_FORMAT", format);
    env.set("SDL_AUDIO_FREQUENCY", std::to_string(rate));
    env.set("SDL_AUDIO_CHANNELS", std::to_string(channels));
}

// Waits until the file holds `bytes` past its first sound, or a few seconds.
template <typename T>
void wait_for_sound(const fs::path& file, size_t samples) {
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    while (std::chrono::steady_clock::now() < deadline) {
        const std::vector<T> got = read_samples<T>(file);
        const size_t start = first_sound(got);
        if (start < got.size() && got.size() - start > samples + 4096) return;
        std::this_thread::sleep_for(20ms);
    }
}

TEST(DiskOutput, APlayedSoundReachesTheDeviceSampleBySample) {
    Env env;
    const fs::path file = temp_path("bell.raw");
    use_disk_device(env, file, "F32", 22050, 1);
    Expected<OutputStream> stream = open_sdl_output(OutputAttempt::default_buffer_size);
    ASSERT_TRUE(stream.ok()) << stream.error;
    const std::vector<float> bell = synthesize(SoundKind::bell);
    Player player = stream->play(bell, SAMPLE_RATE);
    wait_for_sound<float>(file, bell.size());
    stream->close();

    // Closed means the output thread has stopped writing.
    const auto size = fs::file_size(file);
    std::this_thread::sleep_for(60ms);
    EXPECT_EQ(fs::file_size(file), size);

    const std::vector<float> out = read_samples<float>(file);
    const size_t start = first_sound(out);
    const size_t lead = first_sound(bell);  // the bell's own first sample is 0
    ASSERT_GE(start, lead);
    ASSERT_GE(out.size(), start - lead + bell.size());
    size_t wrong = 0;
    for (size_t i = 0; i < bell.size(); ++i) wrong += out[start - lead + i] != bell[i];
    EXPECT_EQ(wrong, 0u);
    for (size_t i = start - lead + bell.size(); i < out.size(); ++i) ASSERT_EQ(out[i], 0.0f) << i;
    fs::remove(file);
}

TEST(DiskOutput, OverlappingSourcesAreSummedAndClampedRatherThanWrapped) {
    struct Case {
        const char* format;
        double full;  // the device's value of 1.0
        size_t width;
    };
    const Case cases[] = {{"F32", 1.0, 4}, {"S16", 32767.0, 2}};
    for (const Case& c : cases) {
        Env env;
        const fs::path file = temp_path(std::string("sum-") + c.format + ".raw");
        use_disk_device(env, file, c.format, 22050, 1);
        Expected<OutputStream> stream = open_sdl_output(OutputAttempt::default_buffer_size);
        ASSERT_TRUE(stream.ok()) << stream.error;
        const size_t n = 22050;
        Player a = stream->play(std::vector<float>(n, 0.75f), SAMPLE_RATE);
        Player b = stream->play(std::vector<float>(n, 0.75f), SAMPLE_RATE);
        if (c.width == 4) {
            wait_for_sound<float>(file, 2 * n);
        } else {
            wait_for_sound<int16_t>(file, 2 * n);
        }
        stream->close();

        std::vector<double> out;
        if (c.width == 4) {
            for (float s : read_samples<float>(file)) out.push_back(s / c.full);
        } else {
            for (int16_t s : read_samples<int16_t>(file)) out.push_back(s / c.full);
        }
        // Both may start in one buffer or in two: either way every sound
        // sample is 0.75 alone or the sum held at full scale, never beyond
        // and never wrapped below zero.
        size_t sounding = 0, full = 0;
        for (double s : out) {
            if (s == 0) continue;
            ++sounding;
            if (s == 1.0) {
                ++full;
            } else {
                ASSERT_NEAR(s, 0.75, 1.0 / 32767) << c.format;
            }
        }
        EXPECT_GE(sounding, n) << c.format;
        EXPECT_LE(sounding, 2 * n) << c.format;
        EXPECT_GT(full, n / 2) << c.format;
        fs::remove(file);
    }
}

TEST(DiskOutput, SourcesAreConvertedToTheDevicesRateAndChannels) {
    Env env;
    const fs::path file = temp_path("stereo.raw");
    use_disk_device(env, file, "S16", 44100, 2);
    Expected<OutputStream> stream = open_sdl_output(OutputAttempt::as_proposed);
    ASSERT_TRUE(stream.ok()) << stream.error;
    // One second of 441 Hz at half scale.
    std::vector<float> tone(22050);
    for (size_t i = 0; i < tone.size(); ++i) {
        tone[i] = float(0.5 * std::sin(2 * 3.14159265358979 * 441 * double(i) / 22050));
    }
    Player player = stream->play(tone, SAMPLE_RATE);
    wait_for_sound<int16_t>(file, 2 * 44100);
    stream->close();

    const std::vector<int16_t> out = read_samples<int16_t>(file);
    size_t first = first_sound(out) & ~size_t(1);
    size_t last = out.size();
    while (last > first && out[last - 1] == 0) --last;
    const size_t frames = (last - first) / 2;
    // A whole second of sound at the device's rate, its last buffer
    // included; the resampler's ringing may add a few frames.
    EXPECT_NEAR(double(frames), 44100.0, 32.0);
    int peak = 0;
    size_t crossings = 0;
    for (size_t f = 0; f < frames; ++f) {
        const int16_t left = out[first + 2 * f], right = out[first + 2 * f + 1];
        ASSERT_EQ(left, right) << f;
        peak = std::max(peak, std::abs(int(left)));
        if (f > 0 && (out[first + 2 * f - 2] < 0) != (left < 0)) ++crossings;
    }
    EXPECT_NEAR(peak, 0.5 * 32767, 0.02 * 0.5 * 32767);
    EXPECT_NEAR(double(crossings), 882.0, 10.0);
    fs::remove(file);
}

TEST(DiskOutput, ReleasingThePlayerStopsItsSource) {
    Env env;
    const fs::path file = temp_path("stop.raw");
    use_disk_device(env, file, "F32", 22050, 1);
    Expected<OutputStream> stream = open_sdl_output(OutputAttempt::default_buffer_size);
    ASSERT_TRUE(stream.ok()) << stream.error;
    const size_t n = 30 * 22050;  // thirty seconds, some 650 ms of disk time
    {
        Player player = stream->play(std::vector<float>(n, 0.25f), SAMPLE_RATE);
        std::this_thread::sleep_for(10ms);
    }
    std::this_thread::sleep_for(300ms);
    stream->close();
    const std::vector<float> out = read_samples<float>(file);
    size_t sounding = 0;
    for (float s : out) sounding += s != 0.0f;
    EXPECT_LT(sounding, n / 2);
    fs::remove(file);
}

TEST(DiskOutput, StartingAVoiceAllocatesOnlyTheCopyOfItsSamples) {
    Env env;
    const fs::path file = temp_path("alloc.raw");
    use_disk_device(env, file, "F32", 22050, 1);
    Expected<OutputStream> stream = open_sdl_output(OutputAttempt::default_buffer_size);
    ASSERT_TRUE(stream.ok()) << stream.error;
    AudioEngine engine(std::move(*stream));
    insert_sound(engine.bank, "tune", synthesize(SoundKind::tune));
    // Fill the six places first, so that the start below also stops one.
    const std::vector<SoundKind> warm(7, SoundKind::tune);
    start_sounds(engine, warm);
    std::this_thread::sleep_for(50ms);
    const SoundKind one[] = {SoundKind::tune};
    counting = true;
    allocations = 0;
    start_sounds(engine, one);
    counting = false;
    EXPECT_EQ(allocations, 1u);
    EXPECT_EQ(engine.voices.size(), 6u);
    engine.release();
    fs::remove(file);
}

// Runs open_audio with stderr captured; returns what was printed.
std::string open_audio_and_capture(bool& opened) {
    testing::internal::CaptureStderr();
    {
        std::optional<AudioEngine> audio = open_audio();
        opened = audio.has_value();
    }
    return testing::internal::GetCapturedStderr();
}

std::vector<std::string> lines_starting(const std::string& text, const std::string& prefix) {
    std::vector<std::string> out;
    size_t at = 0;
    while (at < text.size()) {
        size_t end = text.find('\n', at);
        if (end == std::string::npos) end = text.size();
        const std::string line = text.substr(at, end - at);
        if (line.rfind(prefix, 0) == 0) out.push_back(line);
        at = end + 1;
    }
    return out;
}

TEST(NoSoundServer, OpeningFailsWithExactlyOneWarning) {
    Env env;
    const fs::path runtime = temp_path("empty-runtime");
    fs::create_directories(runtime);
    env.set("SDL_AUDIODRIVER", std::nullopt);
    env.set("XDG_RUNTIME_DIR", runtime.string());
    env.set("PULSE_SERVER", "unix:" + (runtime / "no-such-socket").string());
    if (fs::exists("/dev/snd")) GTEST_SKIP() << "this machine has a sound card";
    bool opened = true;
    const std::string err = open_audio_and_capture(opened);
    EXPECT_FALSE(opened);
    // The device library may print lines of its own; the program prints one.
    const auto ours = lines_starting(err, "warning:");
    ASSERT_EQ(ours.size(), 1u) << err;
    EXPECT_EQ(ours[0].rfind("warning: no sound: ", 0), 0u);
    EXPECT_GT(ours[0].size(), std::strlen("warning: no sound: "));
    fs::remove_all(runtime);
}

TEST(NoSoundServer, AnUnreachableServerIsReportedInTheWarning) {
    Env env;
    env.set("SDL_AUDIODRIVER", "pulseaudio");
    env.set("PULSE_SERVER", "unix:" + temp_path("no-such-socket").string());
    bool opened = true;
    const std::string err = open_audio_and_capture(opened);
    EXPECT_FALSE(opened);
    EXPECT_EQ(lines_starting(err, "").size(), 1u) << err;
    EXPECT_EQ(err.rfind("warning: no sound: ", 0), 0u) << err;
}

// A PulseAudio daemon with only a null sink, on a socket of its own.
class NullSinkServer {
public:
    explicit NullSinkServer(const fs::path& dir) : dir_(dir) {
        fs::create_directories(dir / "home");
        fs::create_directories(dir / "run");
        socket_ = dir / "native";
        const std::string home = "HOME=" + (dir / "home").string();
        const std::string run = "XDG_RUNTIME_DIR=" + (dir / "run").string();
        const std::string proto =
            "module-native-protocol-unix socket=" + socket_.string() + " auth-anonymous=1";
        std::vector<std::string> args = {"pulseaudio", "-n", "--daemonize=no",
                                         "--exit-idle-time=-1", "--disallow-exit",
                                         "--use-pid-file=no", "--log-target=stderr",
                                         "--log-level=error", "-L", "module-null-sink",
                                         "-L", proto};
        std::vector<char*> argv;
        for (std::string& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        std::vector<std::string> envs = {home, run, "PATH=/usr/bin:/bin"};
        std::vector<char*> envp;
        for (std::string& e : envs) envp.push_back(e.data());
        envp.push_back(nullptr);
        if (posix_spawnp(&pid_, "pulseaudio", nullptr, nullptr, argv.data(), envp.data()) != 0) {
            pid_ = 0;
            return;
        }
        const auto deadline = std::chrono::steady_clock::now() + 10s;
        while (!fs::exists(socket_) && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(20ms);
        }
    }
    ~NullSinkServer() {
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            int status = 0;
            waitpid(pid_, &status, 0);
        }
        fs::remove_all(dir_);
    }
    bool running() const { return pid_ > 0 && fs::exists(socket_); }
    std::string address() const { return "unix:" + socket_.string(); }

private:
    fs::path dir_;
    fs::path socket_;
    pid_t pid_ = 0;
};

TEST(PulseOutput, TheDefaultDeviceOfASoundServerOpensPlaysAndClosesQuietly) {
    if (std::system("command -v pulseaudio > /dev/null 2>&1") != 0) {
        GTEST_SKIP() << "pulseaudio is not installed";
    }
    NullSinkServer server(temp_path("pulse"));
    ASSERT_TRUE(server.running());
    Env env;
    env.set("SDL_AUDIODRIVER", std::nullopt);
    env.set("PULSE_SERVER", server.address());
    testing::internal::CaptureStderr();
    {
        std::optional<AudioEngine> audio = open_audio();
        ASSERT_TRUE(audio.has_value());
        insert_sound(audio->bank, "pinch", synthesize(SoundKind::pinch));
        const SoundKind sounds[] = {SoundKind::pinch, SoundKind::pinch};
        start_sounds(*audio, sounds);
        EXPECT_EQ(audio->voices.size(), 2u);
        std::this_thread::sleep_for(150ms);
    }
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

}  // namespace
