/*
 * Turns an alert into the JSON text posted to a webhook. A style looked up by name in a fixed
 * table decides the shape: a style with a text field yields an object with that one field, the
 * other yields the alert with its list of events.
 */
#include "alerts/webhook_body.h"

#include <array>
#include <nlohmann/json.hpp>

namespace vez::alerts {
namespace {

constexpr std::array<BodyStyle, 3> kStyles = {{
    {"json", nullptr},
    // Slack, Mattermost, Rocket.Chat and Google Chat incoming webhooks read "text".
    {"text", "text"},
    // Discord's reads "content".
    {"content", "content"},
}};

}  // namespace

std::optional<BodyStyle> findBodyStyle(const std::string& name) {
    // The match is exact and case-sensitive; an unknown name gives nullopt.
    for (const BodyStyle& s : kStyles) {
        if (name == s.name) return s;
    }
    return std::nullopt;
}

std::string bodyStyleNames() {
    std::string names;
    for (const BodyStyle& s : kStyles) names += (names.empty() ? "" : ", ") + std::string(s.name);
    return names;
}

std::string webhookBody(const Alert& alert, const BodyStyle& style, const std::string& dashboard) {
    using nlohmann::json;
    json body;
    if (style.textField) {
        body[style.textField] = alertText(alert, dashboard);
    } else {
        // Made an array explicitly, so that an alert without items gives [] and not null.
        json events = json::array();
        for (const AlertItem& item : alert.items) {
            // A channel of 0 or below and an empty test are written as null, so the keys are
            // present in every event.
            events.push_back({{"at", item.at},
                              {"kind", kindName(item.kind)},
                              {"event", item.event},
                              {"workstation", item.workstation},
                              {"analyzer", item.analyzer},
                              {"channel", item.channel > 0 ? json(item.channel) : json(nullptr)},
                              {"test", item.test.empty() ? json(nullptr) : json(item.test)},
                              {"detail", item.detail},
                              {"link", itemLink(item, dashboard)},
                              {"text", itemText(item)}});
        }
        body = {{"id", alertIdentity(alert.id)},
                {"rule", alert.rule},
                {"kind", kindName(alert.kind)},
                {"subject", alertSubject(alert)},
                {"events", events}};
    }
    // Compact, on one line. Invalid UTF-8 is replaced by U+FFFD; the default handler would throw.
    return body.dump(-1, ' ', false, json::error_handler_t::replace);
}

}  // namespace vez::alerts
