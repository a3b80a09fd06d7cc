// The audio output over SDL2: the default device, a mixer that runs inside
// SDL's audio callback on SDL's own audio thread, and the two channels that
// connect it to the main thread. This is the only file that speaks SDL audio.
//
// Main thread -> audio thread: a ring of commands (start a source, stop a
// source). Audio thread -> main thread: a ring of finished sources, whose
// buffers the main thread frees, so the audio thread neither allocates nor
// frees sample buffers. Both rings are single-producer, single-consumer.
#include <SDL.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstring>
#include <vector>

#if defined(__linux__)
#include <dlfcn.h>
#endif

#include "audio/output.h"
#include "audio/synth.h"

namespace {

#if defined(__linux__)
void ignore_alsa_error(const char*, int, const char*, int, const char*, ...) {}

// Without a sound card the ALSA library prints a dozen lines of its own
// while SDL probes for a device, before the program's one warning. Its error
// handler is set in the library SDL uses, found at run time so that nothing
// new is linked; the handle is kept so that the library, and the handler
// with it, stays in place when SDL loads it later. Where there is no ALSA
// library nothing happens.
void quiet_alsa_errors() {
    static bool done = false;
    if (done) return;
    done = true;
    void* library = dlopen("libasound.so.2", RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr) return;
    using Handler = void (*)(const char*, int, const char*, int, const char*, ...);
    using SetHandler = int (*)(Handler);
    auto set_handler = reinterpret_cast<SetHandler>(dlsym(library, "snd_lib_error_set_handler"));
    if (set_handler != nullptr) set_handler(ignore_alsa_error);
}
#else
void quiet_alsa_errors() {}
#endif

template <typename T, size_t N>
class Ring {
public:
    // Producer side; false when the ring is full.
    bool push(T&& item) {
        const size_t head = head_.load(std::memory_order_relaxed);
        const size_t next = (head + 1) % N;
        if (next == tail_.load(std::memory_order_acquire)) return false;
        items_[head] = std::move(item);
        head_.store(next, std::memory_order_release);
        return true;
    }
    // Consumer side; false when the ring is empty.
    bool pop(T& item) {
        const size_t tail = tail_.load(std::memory_order_relaxed);
        if (tail == head_.load(std::memory_order_acquire)) return false;
        item = std::move(items_[tail]);
        tail_.store((tail + 1) % N, std::memory_order_release);
        return true;
    }

private:
    std::array<T, N> items_{};
    std::atomic<size_t> head_{0};
    std::atomic<size_t> tail_{0};
};

struct Command {
    bool stop = false;
    uint64_t source = 0;
    std::vector<float> samples;
    uint32_t channels = 1;
    uint32_t rate = 0;
};

// One playing source on the audio thread. Its stream converts the source's
// channels and rate to the device's, still as f32.
struct Slot {
    uint64_t source = 0;  // 0: free
    std::vector<float> samples;
    size_t fed = 0;       // samples handed to the stream so far
    bool flushed = false;  // the whole source and its padding are in
    uint32_t channels = 1;
    uint32_t rate = 0;
    SDL_AudioStream* stream = nullptr;
};

// More than the six voices the program keeps, with room for a started
// source whose predecessor's stop has not arrived yet.
constexpr size_t SLOTS = 16;
constexpr size_t RING = 64;
// Source frames handed to a conversion stream at a time.
constexpr size_t FEED_FRAMES = 1024;
// Sources with more channels than this are not taken.
constexpr uint32_t MAX_CHANNELS = 8;

struct Device {
    SDL_AudioDeviceID id = 0;
    SDL_AudioSpec spec{};
    Ring<Command, RING> commands;
    Ring<std::vector<float>, RING> finished;
    std::array<Slot, SLOTS> slots;
    std::vector<float> mix;      // one callback's worth, device channels
    std::vector<float> scratch;  // one stream's output of a callback
    std::vector<Uint8> converted;
    SDL_AudioCVT cvt{};
    bool needs_cvt = false;
};

void free_slot(Device& dev, Slot& slot) {
    SDL_AudioStreamClear(slot.stream);
    slot.source = 0;
    slot.fed = 0;
    slot.flushed = false;
    // When the ring is full the buffer is freed here instead, which is
    // rare and only costs a free on the audio thread.
    std::vector<float> done = std::move(slot.samples);
    if (!dev.finished.push(std::move(done))) done = {};
    slot.samples = {};
}

bool make_stream(Slot& slot, const SDL_AudioSpec& spec, uint32_t channels, uint32_t rate) {
    if (slot.stream != nullptr && slot.channels == channels && slot.rate == rate) return true;
    SDL_AudioStream* stream =
        SDL_NewAudioStream(AUDIO_F32SYS, static_cast<Uint8>(channels), static_cast<int>(rate),
                           AUDIO_F32SYS, spec.channels, spec.freq);
    if (stream == nullptr) return false;
    if (slot.stream != nullptr) SDL_FreeAudioStream(slot.stream);
    slot.stream = stream;
    slot.channels = channels;
    slot.rate = rate;
    return true;
}

void take_commands(Device& dev) {
    Command cmd;
    while (dev.commands.pop(cmd)) {
        if (cmd.stop) {
            for (Slot& slot : dev.slots) {
                if (slot.source == cmd.source) free_slot(dev, slot);
            }
            continue;
        }
        Slot* idle = nullptr;
        for (Slot& slot : dev.slots) {
            if (slot.source == 0) {
                idle = &slot;
                break;
            }
        }
        if (idle == nullptr || !make_stream(*idle, dev.spec, cmd.channels, cmd.rate)) {
            std::vector<float> dropped = std::move(cmd.samples);
            if (!dev.finished.push(std::move(dropped))) dropped = {};
            continue;
        }
        idle->source = cmd.source;
        idle->samples = std::move(cmd.samples);
        idle->fed = 0;
        idle->flushed = false;
    }
}

// Adds up to `want` floats of the slot's converted output to the mix.
void mix_slot(Device& dev, Slot& slot, size_t want) {
    const int want_bytes = static_cast<int>(want * sizeof(float));
    const size_t step = FEED_FRAMES * slot.channels;
    while (SDL_AudioStreamAvailable(slot.stream) < want_bytes && !slot.flushed) {
        if (slot.fed < slot.samples.size()) {
            const size_t n = std::min(step, slot.samples.size() - slot.fed);
            SDL_AudioStreamPut(slot.stream, slot.samples.data() + slot.fed,
                               static_cast<int>(n * sizeof(float)));
            slot.fed += n;
            continue;
        }
        // When it resamples, the stream drops about half a feed of its last
        // input even when flushed; silence behind the source keeps all of
        // the sound itself.
        static const std::array<float, FEED_FRAMES * MAX_CHANNELS> silence{};
        SDL_AudioStreamPut(slot.stream, silence.data(),
                           static_cast<int>(FEED_FRAMES * slot.channels * sizeof(float)));
        SDL_AudioStreamFlush(slot.stream);
        slot.flushed = true;
    }
    const int got = SDL_AudioStreamGet(slot.stream, dev.scratch.data(), want_bytes);
    const size_t n = got > 0 ? static_cast<size_t>(got) / sizeof(float) : 0;
    for (size_t k = 0; k < n; ++k) dev.mix[k] += dev.scratch[k];
    if (slot.flushed && SDL_AudioStreamAvailable(slot.stream) == 0) free_slot(dev, slot);
}

void SDLCALL fill_audio(void* userdata, Uint8* out, int len) {
    Device& dev = *static_cast<Device*>(userdata);
    const size_t sample_bytes = SDL_AUDIO_BITSIZE(dev.spec.format) / 8;
    const size_t count = std::min(dev.mix.size(), static_cast<size_t>(len) / sample_bytes);
    take_commands(dev);
    std::fill(dev.mix.begin(), dev.mix.begin() + static_cast<std::ptrdiff_t>(count), 0.0f);
    for (Slot& slot : dev.slots) {
        if (slot.source != 0) mix_slot(dev, slot, count);
    }
    // Clamped before the conversion to the device's format, so that loud
    // overlaps saturate instead of wrapping around.
    for (size_t k = 0; k < count; ++k) dev.mix[k] = std::clamp(dev.mix[k], -1.0f, 1.0f);
    std::memset(out, dev.spec.silence, static_cast<size_t>(len));
    if (!dev.needs_cvt) {
        std::memcpy(out, dev.mix.data(), count * sizeof(float));
        return;
    }
    std::memcpy(dev.converted.data(), dev.mix.data(), count * sizeof(float));
    dev.cvt.buf = dev.converted.data();
    dev.cvt.len = static_cast<int>(count * sizeof(float));
    if (SDL_ConvertAudio(&dev.cvt) == 0) {
        std::memcpy(out, dev.converted.data(),
                    std::min(static_cast<size_t>(dev.cvt.len_cvt), static_cast<size_t>(len)));
    }
}

void free_device(Device* dev) {
    for (Slot& slot : dev->slots) {
        if (slot.stream != nullptr) SDL_FreeAudioStream(slot.stream);
    }
    delete dev;
}

// Buffers of finished sources come back to be freed on the main thread.
void collect_finished(Device& dev) {
    std::vector<float> done;
    while (dev.finished.pop(done)) done = {};
}

void start_source(void* device, uint64_t source, std::vector<float> samples, uint32_t channels,
                  uint32_t rate) {
    Device& dev = *static_cast<Device*>(device);
    collect_finished(dev);
    if (channels == 0 || channels > MAX_CHANNELS || rate == 0 || samples.empty()) return;
    Command cmd;
    cmd.source = source;
    cmd.samples = std::move(samples);
    cmd.channels = channels;
    cmd.rate = rate;
    // A full ring means the device has stopped pulling; the sound is lost.
    dev.commands.push(std::move(cmd));
}

void stop_source(void* device, uint64_t source) {
    Device& dev = *static_cast<Device*>(device);
    Command cmd;
    cmd.stop = true;
    cmd.source = source;
    dev.commands.push(std::move(cmd));
}

void close_device(void* device) {
    Device* dev = static_cast<Device*>(device);
    // Closing waits for the audio thread to end.
    SDL_CloseAudioDevice(dev->id);
    free_device(dev);
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

constexpr OutputDriver SDL_DRIVER = {start_source, stop_source, close_device};

Expected<OutputStream> fail_with_sdl_error() {
    std::string text = SDL_GetError();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return Expected<OutputStream>::failure(text);
}

}  // namespace

Expected<OutputStream> open_sdl_output(OutputAttempt attempt) {
    quiet_alsa_errors();
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        return Expected<OutputStream>::failure(SDL_GetError());
    }
    // The default device's own configuration where the driver reports one;
    // otherwise zeros, which let SDL propose its defaults.
    SDL_AudioSpec want{};
    char* name = nullptr;
    if (SDL_GetDefaultAudioInfo(&name, &want, 0) != 0) want = SDL_AudioSpec{};
    SDL_free(name);
    // Zero samples asks SDL for the device's default buffer size.
    if (attempt == OutputAttempt::default_buffer_size) want.samples = 0;

    auto* dev = new Device();
    want.callback = fill_audio;
    want.userdata = dev;
    dev->id = SDL_OpenAudioDevice(nullptr, 0, &want, &dev->spec, SDL_AUDIO_ALLOW_ANY_CHANGE);
    if (dev->id == 0) {
        delete dev;
        return fail_with_sdl_error();
    }
    const SDL_AudioSpec& spec = dev->spec;
    const size_t count = static_cast<size_t>(spec.samples) * spec.channels;
    dev->mix.assign(count, 0.0f);
    dev->scratch.assign(count, 0.0f);
    dev->needs_cvt = spec.format != AUDIO_F32SYS;
    if (dev->needs_cvt) {
        if (SDL_BuildAudioCVT(&dev->cvt, AUDIO_F32SYS, spec.channels, spec.freq, spec.format,
                              spec.channels, spec.freq) < 0) {
            SDL_CloseAudioDevice(dev->id);
            delete dev;
            return fail_with_sdl_error();
        }
        dev->converted.assign(count * sizeof(float) * static_cast<size_t>(dev->cvt.len_mult), 0);
    }
    // Every slot gets its conversion stream now, for the one source kind the
    // program plays, so that starting a sound creates nothing.
    for (Slot& slot : dev->slots) {
        if (!make_stream(slot, spec, 1, SAMPLE_RATE)) {
            SDL_CloseAudioDevice(dev->id);
            free_device(dev);
            return fail_with_sdl_error();
        }
    }
    SDL_PauseAudioDevice(dev->id, 0);
    // SDL prints nothing when a device closes, so there is no closing
    // notice to switch off.
    return Expected<OutputStream>::success(OutputStream(&SDL_DRIVER, dev));
}
