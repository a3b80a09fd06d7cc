#pragma once
// The audio output as the rest of the program sees it: an open stream whose
// mixer runs on the device's own thread, and one player per started sound.
// Nothing here knows the device library; the SDL layer (sdl_output.cpp)
// supplies the real device through an OutputDriver, tests supply fakes.
//
// What crosses to the output thread goes through the driver: each new source
// (which owns its samples) and each stop request. The program shares no
// buffer and takes no lock of its own.
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "script/expected.h"

// The operations of one kind of device. `device` is the driver's own state.
struct OutputDriver {
    // Hands a source of `channels` interleaved f32 channels at `rate`
    // samples a second to the mixer, which plays it once at unit volume.
    // The samples belong to the device from here on. `source` is the
    // caller's number for later stop requests, never reused.
    void (*start)(void* device, uint64_t source, std::vector<float> samples, uint32_t channels,
                  uint32_t rate);
    // Stops the source at once if it is still playing; a finished (or
    // unknown) source is left alone.
    void (*stop)(void* device, uint64_t source);
    // Stops the output thread (every sound stops with it) and frees the
    // device. No other call follows.
    void (*close)(void* device);
};

// Lives on the heap so that players keep a stable address while the stream
// that owns it is moved about.
struct OutputState {
    const OutputDriver* driver = nullptr;
    void* device = nullptr;  // nullptr once closed
    uint64_t next_source = 1;
};

// The handle of one started source; releasing it stops that source.
class Player {
public:
    Player() = default;
    Player(OutputState* output, uint64_t source) : output_(output), source_(source) {}
    Player(Player&& other) noexcept
        : output_(std::exchange(other.output_, nullptr)), source_(other.source_) {}
    Player& operator=(Player&& other) noexcept {
        if (this != &other) {
            release();
            output_ = std::exchange(other.output_, nullptr);
            source_ = other.source_;
        }
        return *this;
    }
    Player(const Player&) = delete;
    Player& operator=(const Player&) = delete;
    ~Player() { release(); }

    uint64_t source() const { return source_; }

private:
    // After the stream has closed there is nothing left to stop.
    void release() {
        if (output_ != nullptr && output_->device != nullptr) {
            output_->driver->stop(output_->device, source_);
        }
        output_ = nullptr;
    }

    OutputState* output_ = nullptr;
    uint64_t source_ = 0;
};

// An open output stream. Closing it (or dropping it) stops its thread.
// Players made by it must be released before it is dropped; releasing them
// after close() is harmless.
class OutputStream {
public:
    OutputStream() = default;
    OutputStream(const OutputDriver* driver, void* device)
        : state_(std::make_unique<OutputState>()) {
        state_->driver = driver;
        state_->device = device;
    }
    OutputStream(OutputStream&&) noexcept = default;
    OutputStream& operator=(OutputStream&& other) noexcept {
        if (this != &other) {
            close();
            state_ = std::move(other.state_);
        }
        return *this;
    }
    ~OutputStream() { close(); }

    bool is_open() const { return state_ && state_->device != nullptr; }

    // Starts one source of mono f32 samples at `rate` and returns its
    // player. On a closed stream the player is inert and the samples are
    // dropped.
    Player play(std::vector<float> samples, uint32_t rate) {
        if (!is_open()) return Player();
        const uint64_t source = state_->next_source++;
        state_->driver->start(state_->device, source, std::move(samples), 1, rate);
        return Player(state_.get(), source);
    }

    void close() {
        if (is_open()) {
            void* device = std::exchange(state_->device, nullptr);
            state_->driver->close(device);
        }
    }

private:
    std::unique_ptr<OutputState> state_;
};

// The two ways of asking for the default device: with the device's default
// buffer size, or with the configuration exactly as the device proposes it.
enum class OutputAttempt { default_buffer_size, as_proposed };

// Opens the default output device through SDL (sdl_output.cpp). The error
// is the library's own text.
Expected<OutputStream> open_sdl_output(OutputAttempt attempt);
