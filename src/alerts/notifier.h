#pragma once
// `vezctl notify`: follows vez.events and vez.channel_state by its rules and delivers the alerts,
// until told to stop. The database is where it keeps everything: when it is away, notify waits
// (1 s, doubling up to 30 s) and carries on from its committed position.

#include <chrono>
#include <cstdio>
#include <functional>
#include <string>

namespace vez::alerts {

struct NotifyOptions {
    std::string target;     // --db: URL or keyword string, without a password
    std::string rulesFile;  // --rules
    std::chrono::milliseconds look{1000};
    std::chrono::seconds report{60};
};

// Exit status: 0 after `stop`, 1 when the rules file or the login file cannot be used (said on
// `out` with the line and the reason), or the --db value carries a password.
int runNotifier(const NotifyOptions& options, const std::function<bool()>& stop, std::FILE* out);

}  // namespace vez::alerts
