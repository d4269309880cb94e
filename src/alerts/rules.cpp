/*
 * Reads the JSON rules file and refuses it whole at the first thing wrong. parseRules hands each
 * section to a reader of its own, which uses small shared ones for keys, texts, times and
 * percentages; a problem is thrown as a Failure carrying the JSON pointer of the place. Only the
 * catch in parseRules turns that pointer into a line number, so each reader must extend the
 * pointer exactly as it descends. The mail section is read before the rules, because a rule with
 * e-mail addresses is refused without it. The remaining functions answer questions about kinds,
 * durations and URLs.
 */
#include "alerts/rules.h"

#include <algorithm>
#include <array>
#include <set>

#include "alerts/json_lines.h"
#include "alerts/webhook_body.h"
#include "core/number_text.h"

namespace vez::alerts {
namespace {

using nlohmann::json;

struct KindRow {
    AlertKind kind;
    const char* name;
    Seconds after;
};

// The names, the list in the unknown-kind message and the default waits all come from this table,
// so a new kind needs a row here and a larger array size. The names are also stored in the
// database: after a renaming, rows written earlier would no longer be recognised by kindByName.
constexpr std::array<KindRow, 6> kKinds = {{
    {AlertKind::TestEnd, "test_end", Seconds(0)},
    {AlertKind::LinkLost, "link_lost", Seconds(120)},
    {AlertKind::WritingBlocked, "writing_blocked", Seconds(0)},
    {AlertKind::MemoryHalf, "memory_half", Seconds(0)},
    {AlertKind::Silent, "workstation_silent", Seconds(300)},
    {AlertKind::CycleFigure, "cycle_figure", Seconds(0)},
}};

// What is wrong, at a value of the document.
struct Failure {
    // A path from the document's root: /rules/0/email/1 is the second address of the first rule,
    // and an empty text is the root itself.
    std::string pointer;
    std::string reason;
};

std::string at(const std::string& pointer, std::string_view key) {
    return pointer + "/" + std::string(key);
}

// Refusing unknown keys turns a misspelt option into an error; otherwise its default would apply
// unnoticed. Each section's reader calls this first, so the lookups that follow can count on an
// object.
void onlyKeys(const json& object, const std::string& pointer,
              std::initializer_list<std::string_view> known) {
    if (!object.is_object()) throw Failure{pointer, "an object {...} is expected here"};
    for (const auto& [key, value] : object.items()) {
        if (std::find(known.begin(), known.end(), key) == known.end()) {
            std::string list;
            for (const auto k : known) list += (list.empty() ? "" : ", ") + std::string(k);
            throw Failure{at(pointer, key), "unknown key \"" + key + "\" (known: " + list + ")"};
        }
    }
}

// Only an absent key gives the fallback; a null or a number is refused. An empty text is passed
// on, so callers that need content check for it themselves.
std::string text(const json& object, const std::string& pointer, std::string_view key,
                 std::string fallback = {}) {
    if (!object.contains(key)) return fallback;
    const json& v = object.at(std::string(key));
    if (!v.is_string()) throw Failure{at(pointer, key), "\"" + std::string(key) + "\": a text"};
    return v.get<std::string>();
}

// nullopt means only that the key is absent, which lets callers keep a default; a value that
// cannot be used throws.
std::optional<Seconds> duration(const json& object, const std::string& pointer,
                                std::string_view key) {
    if (!object.contains(key)) return std::nullopt;
    const json& v = object.at(std::string(key));
    std::optional<Seconds> s;
    // The JSON library holds a whole number without a sign as unsigned, so -5 and 1.5 match
    // neither test and are refused below. 120, "120s" and "2m" all give 120 seconds.
    if (v.is_number_unsigned()) s = Seconds(v.get<long long>());
    if (v.is_string()) s = parseDuration(v.get<std::string>());
    if (!s) {
        throw Failure{at(pointer, key), "\"" + std::string(key) +
                                            "\": a time such as \"120s\", \"2m\", \"1h\" or "
                                            "a number of seconds"};
    }
    return s;
}

// A single text counts as a list of one. An empty list in the file replaces the fallback; only an
// absent key keeps it.
std::vector<std::string> texts(const json& object, const std::string& pointer, std::string_view key,
                               std::vector<std::string> fallback) {
    if (!object.contains(key)) return fallback;
    const json& v = object.at(std::string(key));
    const std::string p = at(pointer, key);
    if (v.is_string()) return {v.get<std::string>()};
    if (!v.is_array()) throw Failure{p, "\"" + std::string(key) + "\": a text or a list of texts"};
    std::vector<std::string> out;
    for (std::size_t k = 0; k < v.size(); ++k) {
        if (!v[k].is_string() || v[k].get<std::string>().empty()) {
            throw Failure{p + "/" + std::to_string(k), "a text that is not empty is expected"};
        }
        out.push_back(v[k].get<std::string>());
    }
    return out;
}

// A percentage within (low, high).
std::optional<double> percent(const json& object, const std::string& pointer, std::string_view key,
                              double low, double high) {
    if (!object.contains(key)) return std::nullopt;
    const json& v = object.at(std::string(key));
    // Both limits are excluded: with 0 and 100, a value of 80 passes while 0 and 100 are refused.
    if (!v.is_number() || !(v.get<double>() > low && v.get<double>() < high)) {
        throw Failure{at(pointer, key), "\"" + std::string(key) +
                                            "\": a percentage of the first "
                                            "cycle's, between " +
                                            std::to_string(static_cast<int>(low)) + " and " +
                                            std::to_string(static_cast<int>(high))};
    }
    return v.get<double>();
}

SmtpSettings smtp(const json& object, const std::string& pointer) {
    onlyKeys(object, pointer, {"url", "from", "login_file", "starttls"});
    SmtpSettings s;
    s.url = text(object, pointer, "url");
    // rfind at position 0 tests for a prefix. A missing "url" is empty and fails here too, so
    // every section that was accepted has one; this is why an empty smtp.url can stand for "no
    // section" in rule() and in the outbox.
    if (s.url.rfind("smtp://", 0) != 0 && s.url.rfind("smtps://", 0) != 0) {
        throw Failure{at(pointer, "url"), "\"url\": smtp://HOST:PORT or smtps://HOST:PORT"};
    }
    s.from = text(object, pointer, "from");
    // The Message-ID takes its domain from this address, so there must be an @.
    if (s.from.find('@') == std::string::npos) {
        throw Failure{at(pointer, "from"), "\"from\": the sender's address, name@domain"};
    }
    s.loginFile = text(object, pointer, "login_file");
    // Plain text only to a server on this machine, unless the file says otherwise.
    const std::string tls =
        text(object, pointer, "starttls", isLoopbackUrl(s.url) ? "if-offered" : "required");
    if (tls == "required") {
        s.startTls = StartTls::Required;
    } else if (tls == "if-offered") {
        s.startTls = StartTls::IfOffered;
    } else if (tls == "never") {
        s.startTls = StartTls::Never;
    } else {
        throw Failure{at(pointer, "starttls"), "\"starttls\": required, if-offered or never"};
    }
    return s;
}

RetrySettings retry(const json& object, const std::string& pointer) {
    onlyKeys(object, pointer, {"first", "most", "span", "timeout"});
    RetrySettings r;
    // An absent key keeps the value that RetrySettings starts with.
    r.first = duration(object, pointer, "first").value_or(r.first);
    r.most = duration(object, pointer, "most").value_or(r.most);
    r.span = duration(object, pointer, "span").value_or(r.span);
    r.timeout = duration(object, pointer, "timeout").value_or(r.timeout);
    // Checked after the defaults are filled in, so a file that gives only "first" can be refused
    // for exceeding the default "most". A first wait of 0 would stay 0 however often retryAt
    // doubled it.
    if (r.first.count() < 1 || r.most < r.first) {
        throw Failure{pointer, "\"first\" at least 1 s and \"most\" no shorter than it"};
    }
    if (r.timeout.count() < 1) throw Failure{at(pointer, "timeout"), "\"timeout\": at least 1 s"};
    return r;
}

// `rules` holds what has been read so far: the mail settings and the rules before this one.
Rule rule(const json& object, const std::string& pointer, const Rules& rules) {
    onlyKeys(object, pointer,
             {"name", "kinds", "workstations", "analyzers", "channels", "email", "webhooks",
              "group", "remind", "after", "retention_below", "esr_above"});
    Rule r;
    r.name = text(object, pointer, "name");
    if (r.name.empty()) throw Failure{pointer, "each rule has a \"name\""};
    for (const Rule& other : rules.rules) {
        // Names must be unique because followOnce finds an item's rule by name, and stored
        // conditions and alerts are kept under it.
        if (other.name == r.name) throw Failure{at(pointer, "name"), "a second rule " + r.name};
    }
    const auto kinds = texts(object, pointer, "kinds", {});
    if (kinds.empty()) throw Failure{pointer, "\"kinds\": which events the rule sends"};
    for (std::size_t k = 0; k < kinds.size(); ++k) {
        const auto kind = kindByName(kinds[k]);
        if (!kind) {
            std::string list;
            for (const KindRow& row : kKinds)
                list += (list.empty() ? "" : ", ") + std::string(row.name);
            throw Failure{at(pointer, "kinds") + "/" + std::to_string(k),
                          "unknown kind \"" + kinds[k] + "\" (known: " + list + ")"};
        }
        r.kinds.push_back(*kind);
    }
    r.workstations = texts(object, pointer, "workstations", r.workstations);
    r.analyzers = texts(object, pointer, "analyzers", r.analyzers);
    if (object.contains("channels")) {
        const json& c = object.at("channels");
        const std::string p = at(pointer, "channels");
        if (!c.is_array()) throw Failure{p, "\"channels\": a list of channel numbers 1..8"};
        for (std::size_t k = 0; k < c.size(); ++k) {
            // The type is tested first, so get<int>() is never called on a text or a negative
            // number.
            if (!c[k].is_number_unsigned() || c[k].get<int>() < 1 || c[k].get<int>() > 8) {
                throw Failure{p + "/" + std::to_string(k), "a channel number 1..8"};
            }
            r.channels.push_back(c[k].get<int>());
        }
    }
    r.email = texts(object, pointer, "email", {});
    for (std::size_t k = 0; k < r.email.size(); ++k) {
        // Blanks, angle brackets and line ends are refused because the address goes into the
        // message's headers, where a line end would start a new header line.
        if (r.email[k].find('@') == std::string::npos ||
            r.email[k].find_first_of("<>\r\n ") != std::string::npos) {
            throw Failure{at(pointer, "email") + "/" + std::to_string(k), "an address name@domain"};
        }
    }
    if (!r.email.empty() && rules.smtp.url.empty()) {
        throw Failure{at(pointer, "email"), "e-mail needs the \"smtp\" section"};
    }
    if (object.contains("webhooks")) {
        const json& w = object.at("webhooks");
        const std::string p = at(pointer, "webhooks");
        if (!w.is_array()) throw Failure{p, "\"webhooks\": a list of {\"url\", \"style\"}"};
        for (std::size_t k = 0; k < w.size(); ++k) {
            const std::string wp = p + "/" + std::to_string(k);
            onlyKeys(w[k], wp, {"url", "style"});
            Webhook hook;
            hook.url = text(w[k], wp, "url");
            if (hook.url.rfind("http://", 0) != 0 && hook.url.rfind("https://", 0) != 0) {
                throw Failure{at(wp, "url"), "\"url\": http://... or https://..."};
            }
            hook.style = text(w[k], wp, "style", hook.style);
            // Checked when the file is read, so a mistyped style stops the start and does not
            // surface only when an alert is sent.
            if (!findBodyStyle(hook.style)) {
                throw Failure{at(wp, "style"), "unknown style \"" + hook.style +
                                                   "\" (known: " + bodyStyleNames() + ")"};
            }
            r.webhooks.push_back(hook);
        }
    }
    if (r.email.empty() && r.webhooks.empty()) {
        throw Failure{pointer, "the rule sends to nobody: \"email\" or \"webhooks\""};
    }
    r.group = duration(object, pointer, "group").value_or(r.group);
    r.remind = duration(object, pointer, "remind").value_or(r.remind);
    // Stays optional, unlike the two above, because its default depends on the kind: afterFor
    // needs to know whether the rule gave one.
    r.after = duration(object, pointer, "after");
    r.retentionBelow = percent(object, pointer, "retention_below", 0, 100);
    r.esrAbove = percent(object, pointer, "esr_above", 100, 10000);
    // Relies on `kinds` being filled above. Without either limit the rule would have nothing to
    // compare the cycle figures with.
    if (r.covers(AlertKind::CycleFigure) && !r.retentionBelow && !r.esrAbove) {
        throw Failure{pointer,
                      "cycle_figure needs \"retention_below\" or \"esr_above\" (percent "
                      "of the first cycle)"};
    }
    return r;
}

}  // namespace

const char* kindName(AlertKind kind) {
    for (const KindRow& row : kKinds) {
        if (row.kind == kind) return row.name;
    }
    return "";
}

std::optional<AlertKind> kindByName(std::string_view name) {
    for (const KindRow& row : kKinds) {
        if (name == row.name) return row.kind;
    }
    return std::nullopt;
}

// Only a lost link and a silent workstation have a wait; other kinds get 0 even when the rule sets
// "after". A rule for link_lost and test_end with "after" at 30 s gives 30 and 0; without it
// link_lost gets 120.
Seconds Rule::afterFor(AlertKind kind) const {
    if (kind != AlertKind::LinkLost && kind != AlertKind::Silent) return Seconds(0);
    if (after) return *after;
    for (const KindRow& row : kKinds) {
        if (row.kind == kind) return row.after;
    }
    return Seconds(0);
}

bool Rule::covers(AlertKind kind) const {
    return std::find(kinds.begin(), kinds.end(), kind) != kinds.end();
}

// A last letter s, m or h sets the unit and is cut off; without one the number is in seconds. "5m"
// gives 300 and "90" gives 90.
std::optional<Seconds> parseDuration(std::string_view t) {
    long long unit = 1;
    if (!t.empty()) {
        switch (t.back()) {
            case 's':
                unit = 1;
                t.remove_suffix(1);
                break;
            case 'm':
                unit = 60;
                t.remove_suffix(1);
                break;
            case 'h':
                unit = 3600;
                t.remove_suffix(1);
                break;
            default:
                break;
        }
    }
    const auto v = parseInteger(t);
    // The limit of 366 days is divided by the unit before anything is multiplied, so the product
    // below cannot overflow: "8784h" is just accepted, "8785h" is not.
    if (!v || *v < 0 || *v > 366LL * 24 * 3600 / unit) return std::nullopt;
    return Seconds(*v * unit);
}

bool isLoopbackUrl(std::string_view url) {
    const auto scheme = url.find("://");
    if (scheme == std::string_view::npos) return false;
    std::string_view host = url.substr(scheme + 3);
    host = host.substr(0, host.find('/'));
    if (const auto atSign = host.rfind('@'); atSign != std::string_view::npos) {
        host.remove_prefix(atSign + 1);
    }
    // Tested before the port is cut off, since the cut at the first colon would break an IPv6
    // address apart.
    if (host.rfind("[::1]", 0) == 0) return true;
    host = host.substr(0, host.find(':'));
    return host == "localhost" || (host.rfind("127.", 0) == 0 &&
                                   host.find_first_not_of("0123456789.") == std::string_view::npos);
}

std::optional<Rules> parseRules(std::string_view text, RulesProblem& problem) {
    JsonProblem syntax;
    const auto doc = parseJsonWithLines(text, syntax);
    if (!doc) {
        // A syntax error brings its own line, as there is no document yet in which to look up a
        // pointer.
        problem = {syntax.line, syntax.reason};
        return std::nullopt;
    }
    try {
        const json& root = doc->value;
        onlyKeys(root, "", {"smtp", "retry", "dashboard", "rules"});
        Rules rules;
        // Must come before the rules are read: rule() looks at rules.smtp.url to accept e-mail
        // addresses.
        if (root.contains("smtp")) rules.smtp = smtp(root.at("smtp"), "/smtp");
        if (root.contains("retry")) rules.retry = retry(root.at("retry"), "/retry");
        // Qualified because the parameter `text` hides the function of that name here.
        rules.dashboard = vez::alerts::text(root, "", "dashboard");
        while (!rules.dashboard.empty() && rules.dashboard.back() == '/')
            rules.dashboard.pop_back();
        if (!root.contains("rules") || !root.at("rules").is_array() || root.at("rules").empty()) {
            throw Failure{"/rules", "\"rules\": a list of at least one rule"};
        }
        const json& list = root.at("rules");
        for (std::size_t k = 0; k < list.size(); ++k) {
            // Each rule sees those already added, which is how a repeated name is found; the
            // message then points at the later of the two.
            rules.rules.push_back(rule(list[k], "/rules/" + std::to_string(k), rules));
        }
        return rules;
    } catch (const Failure& f) {
        // Rules read before the failure are dropped with it: the caller gets all of the file or
        // nothing.
        problem = {doc->lineOf(f.pointer), f.reason};
        return std::nullopt;
    }
}

}  // namespace vez::alerts
