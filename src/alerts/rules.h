#pragma once
// The rules file of `vezctl notify`: what is alerted, for which workstations, analyzers and
// channels, to whom, and how deliveries are made and retried. JSON, documented in the README; a
// file that does not read is refused whole, with the line and the reason.

#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vez::alerts {

using Seconds = std::chrono::seconds;

enum class AlertKind { TestEnd, LinkLost, WritingBlocked, MemoryHalf, Silent, CycleFigure };

// The kind's name in the rules file and in vez_notify ("test_end", ...).
const char* kindName(AlertKind kind);
std::optional<AlertKind> kindByName(std::string_view name);

// STARTTLS: `Required` refuses a server that does not offer it; `IfOffered` takes plain text
// from one that does not (a server on this machine); `Never` for a server that offers none.
enum class StartTls { Required, IfOffered, Never };

struct SmtpSettings {
    std::string url;  // smtp://host:port or smtps://host:port; empty: no e-mail
    std::string from;
    std::string loginFile;  // "user" and "password" lines, readable by its owner only; optional
    StartTls startTls = StartTls::Required;
};

struct RetrySettings {
    Seconds first{30};    // the wait after the first failure, doubling from there
    Seconds most{600};    // the longest wait between two attempts
    Seconds span{3600};   // from the first attempt, after which a delivery has failed
    Seconds timeout{30};  // one attempt, connecting included
};

struct Webhook {
    std::string url;
    std::string style = "json";  // a row of the body templates (webhook_body.h)
};

struct Rule {
    std::string name;
    std::vector<AlertKind> kinds;
    // Shell patterns (fnmatch); a workstation is "host:/settings/dir", an analyzer "DUR-08 ADDR".
    std::vector<std::string> workstations{"*"}, analyzers{"*"};
    std::vector<int> channels;  // 1..8; empty: every channel and the analyzer as a whole
    std::vector<std::string> email;
    std::vector<Webhook> webhooks;
    Seconds group{60};             // events of one kind this close share a message
    Seconds remind{0};             // a condition that persists is told again; 0: never
    std::optional<Seconds> after;  // how long a lost link or a silence lasts before it is told
    // cycle_figure: a running test's last cycle against its first, in percent.
    std::optional<double> retentionBelow, esrAbove;
    Seconds afterFor(AlertKind kind) const;
    bool covers(AlertKind kind) const;
};

struct Rules {
    SmtpSettings smtp;
    RetrySettings retry;
    std::string dashboard;  // the dashboard's base URL for links; empty: no links
    std::vector<Rule> rules;
};

struct RulesProblem {
    int line = 0;
    std::string reason;
};

// `text` read as a rules file; nullopt with `problem` set when it cannot be used.
std::optional<Rules> parseRules(std::string_view text, RulesProblem& problem);

// "120s", "2m", "1h" or a number of seconds; nullopt for anything else or a negative time.
std::optional<Seconds> parseDuration(std::string_view text);

// Whether the URL's host is this machine (127.0.0.0/8, ::1, localhost).
bool isLoopbackUrl(std::string_view url);

}  // namespace vez::alerts
