#pragma once
// A whole number from the environment, for the lengths of the long suites (scripts/test --long).

#include <cstdlib>

namespace vez::testing {

inline long envNumber(const char* name, long fallback) {
    const char* text = std::getenv(name);
    return text ? std::strtol(text, nullptr, 10) : fallback;
}

}  // namespace vez::testing
