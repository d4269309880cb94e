/*
 * Sends the deliveries that are due and records how each attempt went. deliverDue picks the rows,
 * claims each in a short transaction, sends outside any transaction and writes the outcome in a
 * second one, with retryAt choosing the next time or the end. The claim must be committed before
 * the send: a crash then leaves a counted attempt on a row that is still due, and no row stays
 * locked while a slow server is waited for.
 */
#include "alerts/outbox.h"

#include <algorithm>
#include <cmath>
#include <ctime>
#include <set>

#include "alerts/mail_message.h"
#include "alerts/senders.h"
#include "alerts/webhook_body.h"
#include "lab/db_text.h"

namespace vez::alerts {
namespace {

using lab::Params;
using lab::Pg;
using lab::PgResult;

// `attempts` is the count as it was read; the claim in deliverDue succeeds only while the row
// still holds it.
struct Due {
    long long id = 0, alertId = 0;
    std::string via, recipient, style;
    int attempts = 0;
    std::optional<double> firstAttempt;
};

Alert loadAlert(Pg& db, long long alertId) {
    Alert a;
    a.id = alertId;
    const PgResult head = db.exec("SELECT rule, kind FROM vez_notify.alerts WHERE alert_id = $1",
                                  Params().integer(alertId));
    a.rule = head.text(0, 0);
    // A stored name that kindByName does not know becomes TestEnd here, and an item's becomes its
    // alert's kind, so the alert can still be sent.
    a.kind = kindByName(head.text(0, 1)).value_or(AlertKind::TestEnd);
    const PgResult r = db.exec(
        "SELECT at, kind, event, workstation, analyzer, channel, test, detail, test_id "
        "FROM vez_notify.alert_items WHERE alert_id = $1 ORDER BY item",
        Params().integer(alertId));
    for (int k = 0; k < r.rows(); ++k) {
        AlertItem item;
        item.at = r.text(k, 0);
        item.kind = kindByName(r.text(k, 1)).value_or(a.kind);
        item.event = r.text(k, 2);
        item.workstation = r.text(k, 3);
        item.analyzer = r.text(k, 4);
        item.channel = static_cast<int>(r.integer(k, 5));
        item.test = r.text(k, 6);
        item.detail = r.text(k, 7);
        if (!r.isNull(k, 8)) item.testId = r.integer(k, 8);
        a.items.push_back(std::move(item));
    }
    return a;
}

SendResult send(const Due& d, const Alert& alert, const Rules& rules,
                const std::optional<Login>& login) {
    if (d.via == "email") {
        // The delivery was stored under the rules of its time, and the present file may have no
        // "smtp" section. That counts as a failed attempt and follows the usual retries.
        if (rules.smtp.url.empty()) return {false, "no \"smtp\" section in the rules file"};
        // The message names this one recipient only, as each address has a delivery of its own.
        return sendMail(
            rules.smtp, login, {d.recipient},
            mailMessage(alert, rules.smtp.from, {d.recipient}, rules.dashboard, std::time(nullptr)),
            rules.retry.timeout);
    }
    // Anything that is not "email" goes out as a webhook, with "json" standing in for a style name
    // that is not known.
    const auto style = findBodyStyle(d.style).value_or(*findBodyStyle("json"));
    return postWebhook(d.recipient, webhookBody(alert, style, rules.dashboard),
                       alertIdentity(alert.id), rules.retry.timeout);
}

// A reply in bytes the database takes: a server may answer in any.
std::string databaseText(std::string text) {
    // Valid text passes unchanged. Otherwise each byte from 0x80 up and each NUL becomes '?', so
    // the length stays the same and a two-byte character turns into two marks.
    if (lab::isDatabaseText(text)) return text;
    for (char& c : text) {
        if (static_cast<unsigned char>(c) >= 0x80 || c == '\0') c = '?';
    }
    return text;
}

}  // namespace

std::optional<double> retryAt(const RetrySettings& retry, double first, int attempts, double now) {
    const double end = first + static_cast<double>(retry.span.count());
    // An attempt set for the span's very end runs at or after it, so its failure ends the delivery
    // here.
    if (now >= end) return std::nullopt;
    // With `first` 30 s and `most` 300 s the waits are 30, 60, 120, 240 and then 300 s. The
    // doubling is done in floating point, so a high count cannot overflow an integer before the
    // cap applies.
    const double wait = std::min(
        static_cast<double>(retry.first.count()) * std::ldexp(1.0, std::max(0, attempts - 1)),
        static_cast<double>(retry.most.count()));
    // The last attempt is made at the span's end, not skipped for a wait that overshoots it.
    return std::min(now + wait, end);
}

OutboxResult deliverDue(Pg& db, const Rules& rules, const std::optional<Login>& login, int budget) {
    OutboxResult result;
    const PgResult r = db.exec(
        "SELECT delivery_id, alert_id, via, recipient, style, attempts, "
        "extract(epoch FROM first_attempt_at) FROM vez_notify.deliveries WHERE state IN "
        "('pending', 'retrying') AND next_at <= now() ORDER BY next_at, delivery_id LIMIT $1",
        Params().integer(budget));
    // A receiver that failed once in this pass is not asked again until the next: a server that
    // does not answer costs one time-out a pass, not one for every delivery waiting for it.
    std::set<std::string> failedNow;
    for (int k = 0; k < r.rows(); ++k) {
        Due d{r.integer(k, 0), r.integer(k, 1), r.text(k, 2),
              r.text(k, 3),    r.text(k, 4),    static_cast<int>(r.integer(k, 5)),
              std::nullopt};
        if (!r.isNull(k, 6)) d.firstAttempt = r.real(k, 6);
        // All mail goes through one server and shares one key; a webhook is known by its URL.
        const std::string receiver = d.via == "email" ? std::string("smtp") : d.recipient;
        // Skipped before the claim, so the attempt count and next_at stay as they are and the
        // delivery is still due in the next pass.
        if (failedNow.count(receiver)) continue;
        // Loaded before the claim, so a failure to read the alert does not use up an attempt.
        const Alert alert = loadAlert(db, d.alertId);
        const int attempt = d.attempts + 1;
        db.exec("BEGIN");
        // The condition on `attempts` settles a race: when two processes read a count of 2, the
        // first makes it 3 and the second updates no row. coalesce keeps the time of the first
        // attempt, from which the span is measured.
        const PgResult started = db.exec(
            "UPDATE vez_notify.deliveries SET attempts = $2, first_attempt_at = "
            "coalesce(first_attempt_at, now()) WHERE delivery_id = $1 AND attempts = $3 "
            "RETURNING extract(epoch FROM first_attempt_at)",
            Params().integer(d.id).integer(attempt).integer(d.attempts));
        if (started.rows() == 0) {
            db.exec("ROLLBACK");  // another notify took it
            continue;
        }
        db.exec(
            "INSERT INTO vez_notify.attempts (delivery_id, attempt, outcome) VALUES ($1, $2, "
            "'attempted')",
            Params().integer(d.id).integer(attempt));
        db.exec("COMMIT");
        const double first = started.real(0, 0);
        const SendResult s = send(d, alert, rules, login);
        const std::string reply = databaseText(s.reply);
        db.exec("BEGIN");
        db.exec(
            "UPDATE vez_notify.attempts SET outcome = $3, reply = $4 WHERE delivery_id = $1 AND "
            "attempt = $2",
            Params().integer(d.id).integer(attempt).text(s.ok ? "sent" : "failed").text(reply));
        if (s.ok) {
            db.exec(
                "UPDATE vez_notify.deliveries SET state = 'sent', sent_at = now(), last_reply = "
                "$2 WHERE delivery_id = $1",
                Params().integer(d.id).text(reply));
            ++result.sent;
        } else {
            // This transaction began after the send, so the wait runs from the attempt's end,
            // time-out included.
            const double now = db.exec("SELECT extract(epoch FROM now())").real(0, 0);
            const auto next = retryAt(rules.retry, first, attempt, now);
            Params p;
            p.integer(d.id).text(next ? "retrying" : "failed").text(reply);
            if (next) {
                p.real(*next);
            } else {
                // With a null the statement's coalesce leaves next_at as it was; the state
                // "failed" already keeps the row out of later passes.
                p.null();
            }
            db.exec(
                "UPDATE vez_notify.deliveries SET state = $2, last_reply = $3, next_at = "
                "coalesce(to_timestamp($4::double precision), next_at) WHERE delivery_id = $1",
                p);
            ++(next ? result.retrying : result.failed);
            failedNow.insert(receiver);
        }
        db.exec("COMMIT");
    }
    return result;
}

}  // namespace vez::alerts
