#pragma once
// A runner for AccessCodeCheck that keeps each comparison until the test runs it, as a
// thread of its own would once it gets round to it: what a keystroke does before any
// comparison ends can be seen without waiting for time.

#include <gtest/gtest.h>

#include <deque>
#include <future>

#include "core/access_code_check.h"

namespace vez::testing {

struct HeldComparisons {
    std::deque<std::packaged_task<bool()>> held;

    AccessCodeCheck::Runner runner() {
        return [this](std::function<bool()> compare) {
            held.emplace_back(std::move(compare));
            return held.back().get_future();
        };
    }
    void runOldest() {
        ASSERT_FALSE(held.empty());
        std::packaged_task<bool()> task = std::move(held.front());
        held.pop_front();
        task();
    }
};

}  // namespace vez::testing
