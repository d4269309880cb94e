#pragma once
// The deliveries that are due, each attempt committed as attempted before it is made and as sent
// or failed after: a delivery a crash cut short is made again, with the alert's identity. A
// receiver that refuses or does not answer is tried again after a wait that doubles up to
// `most`, until `span` after the first attempt; then the delivery has failed.

#include <optional>
#include <string>

#include "alerts/login_file.h"
#include "alerts/rules.h"
#include "lab/pg.h"

namespace vez::alerts {

// When to try again after `attempts` failed attempts, the first at `first` (seconds since 1970,
// as `now`); nullopt: the span is over, the delivery has failed.
std::optional<double> retryAt(const RetrySettings& retry, double first, int attempts, double now);

struct OutboxResult {
    int sent = 0, failed = 0, retrying = 0;
};

// Makes the deliveries due now, at most `budget` of them.
OutboxResult deliverDue(lab::Pg& db, const Rules& rules, const std::optional<Login>& login,
                        int budget);

}  // namespace vez::alerts
