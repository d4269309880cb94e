#pragma once
// The e-mail of an alert, as it goes to the SMTP server: headers (the subject encoded for any
// reader, the Message-ID from the alert's identity) and the text, with CR LF line ends.

#include <ctime>
#include <string>
#include <vector>

#include "alerts/alert.h"

namespace vez::alerts {

// "<vez-alert-42@lab.example>": the domain of the sender's address.
std::string messageId(long long alertId, const std::string& from);

std::string mailMessage(const Alert& alert, const std::string& from,
                        const std::vector<std::string>& to, const std::string& dashboard,
                        std::time_t date);

}  // namespace vez::alerts
