#pragma once
// Runs part of a test on a thread with a small, fixed stack, so that code
// which recurses once per level of a deep structure overflows it whatever
// stack limit the test program itself was started with.
#include <gtest/gtest.h>
#include <pthread.h>

#include <functional>

inline void run_on_small_stack(const std::function<void()>& body) {
    constexpr size_t stack_bytes = size_t{1} << 20;
    pthread_attr_t attr;
    ASSERT_EQ(pthread_attr_init(&attr), 0);
    ASSERT_EQ(pthread_attr_setstacksize(&attr, stack_bytes), 0);
    auto start = [](void* arg) -> void* {
        (*static_cast<const std::function<void()>*>(arg))();
        return nullptr;
    };
    pthread_t thread;
    int created = pthread_create(&thread, &attr, start, const_cast<std::function<void()>*>(&body));
    pthread_attr_destroy(&attr);
    ASSERT_EQ(created, 0);
    pthread_join(thread, nullptr);
}
