#pragma once
#include <optional>
#include <string>
#include <utility>

// A value or the message saying why there is none. Failures are values:
// lookups and parsers return one of these instead of throwing.
template <typename T>
struct Expected {
    std::optional<T> value;
    std::string error;

    static Expected success(T v) { return Expected{std::optional<T>(std::move(v)), {}}; }
    static Expected failure(std::string message) { return Expected{std::nullopt, std::move(message)}; }

    bool ok() const { return value.has_value(); }
    explicit operator bool() const { return ok(); }
    T& operator*() { return *value; }
    const T& operator*() const { return *value; }
    T* operator->() { return &*value; }
    const T* operator->() const { return &*value; }
};
