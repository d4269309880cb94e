/*
 * Turns what is new in the lab's tables into alerts, one transaction a look. followOnce locks the
 * position row, reads the events after it with the live states, the kept conditions and, when
 * wanted, the cycle figures, and lets look() judge them; then it writes the changed conditions,
 * the items and the new position together. Items are gathered into alerts by rule and kind, and an
 * alert's deliveries are inserted along with it, due at its release. The helpers run on the
 * caller's connection inside that transaction, so they all see the same now(): the time the
 * transaction began.
 */
#include "alerts/notify_store.h"

#include <algorithm>

#include "core/number_text.h"
#include "lab/stored_cycles.h"

namespace vez::alerts {
namespace {

using lab::Params;
using lab::Pg;
using lab::PgResult;

// Gives texts such as 2031-05-04T09:30:00.125Z. The %s takes an SQL expression written in the
// code, as the result is spliced into the statement and not passed as a parameter.
constexpr const char* kIso = "to_char(%s AT TIME ZONE 'UTC', 'YYYY-MM-DD\"T\"HH24:MI:SS.MS\"Z\"')";

std::string iso(const std::string& column) {
    std::string s = kIso;
    return s.replace(s.find("%s"), 2, column);
}

// Number order matters: with the limit it makes a long backlog come in consecutive batches, and
// followOnce takes the last event's id as the new position. An event without a channel gets
// channel 0.
std::vector<LabEvent> newEvents(Pg& db, long long after, int budget) {
    const PgResult r = db.exec(
        "SELECT event_id, " + iso("at") +
            ", extract(epoch FROM at), workstation, analyzer, coalesce(channel, 0), kind, detail "
            "FROM vez.events WHERE event_id > $1 ORDER BY event_id LIMIT $2",
        Params().integer(after).integer(budget));
    std::vector<LabEvent> events;
    for (int k = 0; k < r.rows(); ++k) {
        events.push_back({r.integer(k, 0), r.text(k, 1), r.real(k, 2), r.text(k, 3), r.text(k, 4),
                          static_cast<int>(r.integer(k, 5)), r.text(k, 6), r.text(k, 7)});
    }
    return events;
}

std::vector<ChannelSnapshot> liveStates(Pg& db) {
    const PgResult r = db.exec(
        "SELECT workstation, analyzer, channel, mode_code, mode, test, link_up, "
        "extract(epoch FROM published_at) FROM vez.channel_state");
    std::vector<ChannelSnapshot> states;
    for (int k = 0; k < r.rows(); ++k) {
        // PostgreSQL writes a boolean as "t" or "f" in its text form, hence the comparison.
        states.push_back({r.text(k, 0), r.text(k, 1), static_cast<int>(r.integer(k, 2)),
                          static_cast<int>(r.integer(k, 3)), r.text(k, 4), r.text(k, 5),
                          r.text(k, 6) == "t", r.real(k, 7)});
    }
    return states;
}

// The running tests' last cycle with a retention, and the ESR of their last cycle line against
// their first.
std::vector<CycleSnapshot> cycleSnapshots(Pg& db) {
    const PgResult t = db.exec(
        "SELECT test_id, workstation, analyzer, coalesce(channel, 0), result_file FROM vez.tests "
        "WHERE ended_at IS NULL");
    std::vector<long long> ids;
    for (int k = 0; k < t.rows(); ++k) ids.push_back(t.integer(k, 0));
    if (ids.empty()) return {};
    const auto figures = lab::storedCycles(db, ids);
    std::vector<CycleSnapshot> out;
    for (int k = 0; k < t.rows(); ++k) {
        const auto it = figures.find(t.integer(k, 0));
        // A test without stored cycles is left out, not reported with empty figures.
        if (it == figures.end()) continue;
        CycleSnapshot c{
            t.text(k, 1), t.text(k, 2), static_cast<int>(t.integer(k, 3)), t.text(k, 4), 0,
            std::nullopt, std::nullopt};
        std::optional<double> firstEsr;
        // The last value in the sequence wins, for each figure by itself: `cycle` belongs to the
        // retention, while the ESR may come from a later line. ESRs of 20, 25 and 30 end as a
        // ratio of 1.5; a single ESR is compared with itself and gives 1.
        for (const analysis::CycleFigures& f : it->second) {
            if (f.esr && !firstEsr) firstEsr = f.esr;
            if (f.retention) {
                c.cycle = f.cycle;
                c.retention = f.retention;
            }
            if (f.esr && firstEsr) c.esrRatio = *f.esr / *firstEsr;
        }
        out.push_back(std::move(c));
    }
    return out;
}

Conditions conditions(Pg& db) {
    const PgResult r = db.exec(
        "SELECT rule, workstation, channel, kind, state, since, told, told_at, analyzer "
        "FROM vez_notify.conditions");
    Conditions out;
    for (int k = 0; k < r.rows(); ++k) {
        out[{r.text(k, 0), r.text(k, 1), static_cast<int>(r.integer(k, 2)), r.text(k, 3)}] =
            Condition{r.text(k, 4), r.real(k, 5), r.text(k, 6) == "t", r.real(k, 7), r.text(k, 8)};
    }
    return out;
}

// An empty value deletes the row; any other replaces every column outside the key. The key's four
// parts must match the conflict target, which is also how conditions() builds its map.
void keepConditions(Pg& db, const std::map<ConditionKey, std::optional<Condition>>& changed) {
    for (const auto& [key, c] : changed) {
        const auto& [rule, workstation, channel, kind] = key;
        if (!c) {
            db.exec(
                "DELETE FROM vez_notify.conditions WHERE rule = $1 AND workstation = $2 AND "
                "channel = $3 AND kind = $4",
                Params().text(rule).text(workstation).integer(channel).text(kind));
            continue;
        }
        db.exec(
            "INSERT INTO vez_notify.conditions (rule, workstation, channel, kind, state, since, "
            "told, told_at, analyzer) VALUES ($1, $2, $3, $4, $5, $6, $7, $8, $9) "
            "ON CONFLICT (rule, workstation, channel, kind) DO UPDATE SET state = "
            "EXCLUDED.state, since = EXCLUDED.since, told = EXCLUDED.told, told_at = "
            "EXCLUDED.told_at, analyzer = EXCLUDED.analyzer",
            Params()
                .text(rule)
                .text(workstation)
                .integer(channel)
                .text(kind)
                .text(c->state)
                .real(c->since)
                .text(c->told ? "true" : "false")
                .real(c->toldAt)
                .text(c->analyzer));
    }
}

// The alert an item joins: one of its rule and kind not yet released (made in this look, or
// held back by grouping), else a new one, released at once or a group's time after the last.
long long alertFor(Pg& db, const Rule& rule, AlertKind kind) {
    // now() stands still within a transaction, so an alert made earlier in this look with
    // release_at = now() still passes the >=. With a plain > each item released at once would
    // start an alert of its own.
    const PgResult open = db.exec(
        "SELECT alert_id FROM vez_notify.alerts WHERE rule = $1 AND kind = $2 AND "
        "release_at >= now() ORDER BY alert_id DESC LIMIT 1",
        Params().text(rule.name).text(kindName(kind)));
    if (open.rows() > 0) return open.integer(0, 0);
    // greatest() skips nulls, so the first alert of a rule and kind, with no earlier release to
    // add to, is released now. With a group of 300 s and the last release at 10:00, an item at
    // 10:02 makes an alert for 10:05, and one at 10:07 is released at once.
    const PgResult made = db.exec(
        "INSERT INTO vez_notify.alerts (rule, kind, release_at) SELECT $1, $2, greatest(now(), "
        "(SELECT max(release_at) FROM vez_notify.alerts WHERE rule = $1 AND kind = $2) + "
        "make_interval(secs => $3)) RETURNING alert_id",
        Params().text(rule.name).text(kindName(kind)).integer(rule.group.count()));
    const long long id = made.integer(0, 0);
    // One row for each address and each webhook, so every receiver has its own attempts and
    // outcome. next_at starts as the release time, which is what holds a grouped alert back from
    // deliverDue.
    for (const std::string& to : rule.email) {
        db.exec(
            "INSERT INTO vez_notify.deliveries (alert_id, via, recipient, next_at) SELECT $1, "
            "'email', $2, release_at FROM vez_notify.alerts WHERE alert_id = $1",
            Params().integer(id).text(to));
    }
    for (const Webhook& hook : rule.webhooks) {
        db.exec(
            "INSERT INTO vez_notify.deliveries (alert_id, via, recipient, style, next_at) SELECT "
            "$1, 'webhook', $2, $3, release_at FROM vez_notify.alerts WHERE alert_id = $1",
            Params().integer(id).text(hook.url).text(hook.style));
    }
    return id;
}

// The test is looked up by workstation and result file, taking the highest id when several match;
// without a match test_id is null, and loadAlert then leaves the item's testId unset.
void addItem(Pg& db, long long alertId, const AlertItem& item) {
    db.exec(
        "INSERT INTO vez_notify.alert_items (alert_id, at, kind, event, workstation, analyzer, "
        "channel, test, detail, text, test_id) VALUES ($1, $2, $3, $4, $5, $6, $7, $8, $9, $10, "
        "(SELECT max(test_id) FROM vez.tests WHERE workstation = $5 AND result_file = $8))",
        Params()
            .integer(alertId)
            .text(item.at)
            .text(kindName(item.kind))
            .text(item.event)
            .text(item.workstation)
            .text(item.analyzer)
            .integer(item.channel)
            .text(item.test)
            .text(item.detail)
            .text(itemText(item)));
}

}  // namespace

// to_regclass gives null for a table that does not exist, where a plain query on it would raise an
// error.
bool notifySchemaReady(Pg& db) {
    return db.exec("SELECT to_regclass('vez_notify.alerts') IS NOT NULL").text(0, 0) == "t";
}

FollowResult followOnce(Pg& db, const Rules& rules, int budget, EventGap& gap, bool cycles) {
    FollowResult result;
    db.exec("BEGIN");
    try {
        // One notify at a time: a second waits here and then finds the position moved on.
        const PgResult p = db.exec(
            "SELECT last_event, extract(epoch FROM now()) FROM vez_notify.position "
            "FOR UPDATE");
        const long long last = p.integer(0, 0);
        // The database's clock, so the age of an event or a condition does not depend on how this
        // machine's clock is set.
        const double now = p.real(0, 1);
        std::vector<LabEvent> read = newEvents(db, last, budget);
        // Noted here because the next statement moves `read` away.
        const bool full = static_cast<int>(read.size()) >= budget;
        const std::vector<LabEvent> events =
            eventsInOrder(std::move(read), last, now, kEventGapSeconds, gap);
        // The cycle figures take further queries over all running tests, so they are read only
        // when the caller asks and some rule covers them.
        const bool wanted = std::any_of(rules.rules.begin(), rules.rules.end(), [](const Rule& r) {
            return r.covers(AlertKind::CycleFigure);
        });
        const LookOutcome outcome =
            look(rules, events, liveStates(db), conditions(db), now,
                 cycles && wanted ? cycleSnapshots(db) : std::vector<CycleSnapshot>{});
        keepConditions(db, outcome.changed);
        for (const RuleItem& ri : outcome.items) {
            for (const Rule& rule : rules.rules) {
                // parseRules refuses a second rule of the same name, so an item joins the alert of
                // one rule only.
                if (rule.name == ri.rule) addItem(db, alertFor(db, rule, ri.item.kind), ri.item);
            }
        }
        // The position follows the events passed on, not those read: any that eventsInOrder holds
        // back are read again on a later look. With none passed on it stays where it is.
        if (!events.empty()) {
            db.exec("UPDATE vez_notify.position SET last_event = $1",
                    Params().integer(events.back().id));
        }
        db.exec("COMMIT");
        result.events = static_cast<int>(events.size());
        result.items = static_cast<int>(outcome.items.size());
        // Both parts are needed. If 2000 events were read but only 1990 passed on, asking again at
        // once would meet the same gap, so the caller waits for its next look.
        result.more = full && result.events == budget;
    } catch (...) {
        // Conditions, items and position are undone together before the caller hears of the
        // failure.
        db.rollBackAfterFailure();
        throw;
    }
    return result;
}

}  // namespace vez::alerts
