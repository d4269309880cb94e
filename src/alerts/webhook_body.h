#pragma once
// The body a webhook is posted: the event as JSON, or for a chat service that wants a text, that
// text in the field it names. A style is a row of a table, not code per service.

#include <optional>
#include <string>

#include "alerts/alert.h"

namespace vez::alerts {

struct BodyStyle {
    const char* name;
    const char* textField;  // nullptr: the whole alert as JSON
};

std::optional<BodyStyle> findBodyStyle(const std::string& name);
std::string bodyStyleNames();  // "json, text, content", for messages

std::string webhookBody(const Alert& alert, const BodyStyle& style, const std::string& dashboard);

}  // namespace vez::alerts
