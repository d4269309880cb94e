#pragma once
// Delivery through libcurl: an e-mail to an SMTP server, a JSON body to a webhook. Each call is
// one attempt with its own time limit; what the server answered is kept for the dashboard.

#include <optional>
#include <string>
#include <vector>

#include "alerts/login_file.h"
#include "alerts/rules.h"

namespace vez::alerts {

struct SendResult {
    bool ok = false;
    std::string reply;  // the server's last reply, or why there was none
};

// Once per process, before the first send.
void initialiseCurl();

SendResult sendMail(const SmtpSettings& smtp, const std::optional<Login>& login,
                    const std::vector<std::string>& to, const std::string& message,
                    Seconds timeout);

// POST of `body` (application/json) with `key` in the Idempotency-Key header.
SendResult postWebhook(const std::string& url, const std::string& body, const std::string& key,
                       Seconds timeout);

}  // namespace vez::alerts
