/*
 * Reads a secret from the environment or as one line from stdin. A variable that is set wins, even
 * when empty, and an empty line is returned as an empty string, not as nullopt.
 */
#include "access_prompt.h"

#include <termios.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <iostream>

namespace vez::ctl {

std::optional<std::string> readAccessCode() {
    if (const char* code = std::getenv(kAccessCodeVariable)) return std::string(code);
    return readSecretLine("Access code: ");
}

std::optional<std::string> readSecretLine(const char* prompt) {
    const bool terminal = ::isatty(STDIN_FILENO);
    termios saved{};
    if (terminal) {
        std::fputs(prompt, stderr);
        ::tcgetattr(STDIN_FILENO, &saved);
        termios quiet = saved;
        quiet.c_lflag &= static_cast<tcflag_t>(~ECHO);
        ::tcsetattr(STDIN_FILENO, TCSANOW, &quiet);
    }
    std::string line;
    const bool read = static_cast<bool>(std::getline(std::cin, line));
    if (terminal) {
        ::tcsetattr(STDIN_FILENO, TCSANOW, &saved);
        // The Enter that ended the line was not echoed, so the cursor still stands after the
        // prompt.
        std::fputs("\n", stderr);
    }
    if (!read) return std::nullopt;
    return line;
}

}  // namespace vez::ctl
