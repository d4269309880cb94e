#pragma once
// An alert as vez_notify keeps it: one or more events of one kind that a rule sends in one
// message, and the texts and identity every delivery of it carries.

#include <optional>
#include <string>
#include <vector>

#include "alerts/rules.h"

namespace vez::alerts {

struct AlertItem {
    std::string at;  // when it happened, UTC "2024-02-01T10:00:00.250Z"
    AlertKind kind = AlertKind::TestEnd;
    // What happened: completed, fault, stopped, ended; lost, restored; blocked, resumed;
    // above_half; silent, back; each with "_again" when it is a reminder.
    std::string event;
    std::string workstation, analyzer;
    int channel = 0;  // 1..8; 0 for the analyzer or workstation as a whole
    std::string test;
    std::string detail;  // the mode's name of a fault, the time since, the operator's end text
    std::optional<long long> testId;
};

struct Alert {
    long long id = 0;
    std::string rule;
    AlertKind kind = AlertKind::TestEnd;
    std::vector<AlertItem> items;
};

// One line that says what an item is, in the dashboard's language.
std::string itemText(const AlertItem& item);
// The subject of the alert's message: its first item, and how many more.
std::string alertSubject(const Alert& alert);
// The message's text: a paragraph per item with its dashboard link (`dashboard` may be empty).
std::string alertText(const Alert& alert, const std::string& dashboard);
// The dashboard page of the item's test, else the overview; empty without a dashboard.
std::string itemLink(const AlertItem& item, const std::string& dashboard);

// The identity every copy of the alert carries, so that a receiver can drop a copy sent again
// after a crash: the idempotency key and the left part of the Message-ID.
std::string alertIdentity(long long alertId);

}  // namespace vez::alerts
