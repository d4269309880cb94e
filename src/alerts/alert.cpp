/*
 * Words an alert for people: a one-line subject and a body with a line for each item. Both take
 * their wording from itemText, so the subject repeats the first item's body line without its time.
 * The functions keep no state and depend only on their arguments and the constant table of event
 * texts.
 */
#include "alerts/alert.h"

#include <array>

namespace vez::alerts {
namespace {

struct EventText {
    const char* event;
    const char* text;
};

// Without "_again": a reminder says the same with "всё ещё" before it.
constexpr std::array<EventText, 14> kTexts = {{
    {"completed", "испытание завершено программой"},
    {"fault", "испытание остановлено анализатором (авария или предел)"},
    {"stopped", "испытание остановлено оператором"},
    {"ended", "испытание закончено"},
    {"lost", "связь с анализатором потеряна"},
    {"restored", "связь с анализатором восстановлена"},
    {"blocked", "запись результатов заблокирована"},
    {"resumed", "запись результатов возобновлена"},
    {"above_half", "память анализатора заполнена больше чем наполовину"},
    {"below_half", "память анализатора освободилась"},
    {"silent", "рабочее место молчит (нет живого состояния)"},
    {"back", "рабочее место снова на связи"},
    {"retention_low", "ёмкость цикла ниже порога"},
    {"esr_high", "ESR цикла выше порога"},
}};

}  // namespace

// An event missing from the table shows under its own name, less any suffix. "lost_again" (10
// characters) is cut to "lost" and gets the reminder prefix; a bare "_again" is not longer than 6,
// so it stays whole.
std::string itemText(const AlertItem& item) {
    std::string event = item.event;
    const bool again = event.size() > 6 && event.compare(event.size() - 6, 6, "_again") == 0;
    if (again) event.resize(event.size() - 6);
    std::string text = event;
    for (const EventText& t : kTexts) {
        if (event == t.event) text = t.text;
    }
    if (again) text = "всё ещё: " + text;
    std::string where = item.workstation;
    if (!item.analyzer.empty()) where += ", " + item.analyzer;
    // Zero or less means no particular channel, so none is named.
    if (item.channel > 0) where += ", канал " + std::to_string(item.channel);
    std::string line = where + ": " + text;
    if (!item.detail.empty()) line += " (" + item.detail + ")";
    if (!item.test.empty()) line += "; испытание " + item.test;
    return line;
}

// Three items give the first one's text and "(и ещё 2)". The empty check must come first, as
// front() needs an item.
std::string alertSubject(const Alert& alert) {
    if (alert.items.empty()) return "VEZ";
    std::string s = "VEZ: " + itemText(alert.items.front());
    if (alert.items.size() > 1) s += " (и ещё " + std::to_string(alert.items.size() - 1) + ")";
    return s;
}

// The dashboard address must come without a trailing slash, since one is added here. An item
// without a test id links to the start page; an empty address gives an empty link, which alertText
// leaves out.
std::string itemLink(const AlertItem& item, const std::string& dashboard) {
    if (dashboard.empty()) return {};
    return item.testId ? dashboard + "/tests/" + std::to_string(*item.testId) : dashboard + "/";
}

std::string alertText(const Alert& alert, const std::string& dashboard) {
    std::string text;
    for (const AlertItem& item : alert.items) {
        text += item.at + "  " + itemText(item) + "\n";
        if (const std::string link = itemLink(item, dashboard); !link.empty()) {
            text += "    " + link + "\n";
        }
    }
    // Dash, dash, space on a line alone is the mail convention for a signature, so the trailing
    // space matters.
    text += "\n-- \nvezctl notify, правило «" + alert.rule + "», оповещение " +
            alertIdentity(alert.id) + "\n";
    return text;
}

std::string alertIdentity(long long alertId) { return "vez-alert-" + std::to_string(alertId); }

}  // namespace vez::alerts
