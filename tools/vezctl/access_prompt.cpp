#include "access_prompt.h"

#include <termios.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <iostream>

namespace vez::ctl {

std::optional<std::string> readAccessCode() {
    if (const char* code = std::getenv(kAccessCodeVariable)) return std::string(code);
    const bool terminal = ::isatty(STDIN_FILENO);
    termios saved{};
    if (terminal) {
        std::fputs("Access code: ", stderr);
        ::tcgetattr(STDIN_FILENO, &saved);
        termios quiet = saved;
        quiet.c_lflag &= static_cast<tcflag_t>(~ECHO);
        ::tcsetattr(STDIN_FILENO, TCSANOW, &quiet);
    }
    std::string code;
    const bool read = static_cast<bool>(std::getline(std::cin, code));
    if (terminal) {
        ::tcsetattr(STDIN_FILENO, TCSANOW, &saved);
        std::fputs("\n", stderr);
    }
    if (!read) return std::nullopt;
    return code;
}

}  // namespace vez::ctl
