#pragma once
// The process under a locale that writes "0,5", as the Qt application is under a
// Russian or German system locale; back to "C" when the guard goes.

#include <clocale>

namespace vez::testing {

class CommaLocale {
public:
    CommaLocale()
        : active_(std::setlocale(LC_ALL, "ru_RU.UTF-8") != nullptr ||
                  std::setlocale(LC_ALL, "de_DE.UTF-8") != nullptr) {}
    ~CommaLocale() { std::setlocale(LC_ALL, "C"); }
    CommaLocale(const CommaLocale&) = delete;
    CommaLocale& operator=(const CommaLocale&) = delete;

    // False when neither locale is installed (scripts/setup generates ru_RU.UTF-8).
    bool active() const { return active_; }

private:
    bool active_;
};

}  // namespace vez::testing
