/*
 * Reads deliveries joined to their alerts as one JSON answer, or an empty list when to_regclass()
 * finds no deliveries table.
 */
#include "lab/alert_list.h"

#include "lab/row_json.h"

namespace vez::lab {

nlohmann::json alertList(Pg& db, int limit) {
    // A database that notify never ran against has no such schema: nothing was sent.
    if (db.exec("SELECT to_regclass('vez_notify.deliveries') IS NULL").text(0, 0) == "t") {
        return {{"deliveries", nlohmann::json::array()}};
    }
    // The limit counts deliveries, not alerts: with two alerts of two deliveries each and a limit
    // of 3, the older alert shows only one. An alert's item texts are joined by newlines in item
    // order.
    const PgResult r = db.exec(
        "SELECT d.delivery_id, a.alert_id, a.rule, a.kind, " + iso("a.made_at", "made_at") +
            ", (SELECT string_agg(i.text, E'\\n' ORDER BY i.item) FROM vez_notify.alert_items i "
            "WHERE i.alert_id = a.alert_id) AS items, d.via, d.recipient, d.state, d.attempts, " +
            iso("d.next_at", "next_at") + ", " + iso("d.sent_at", "sent_at") +
            ", d.last_reply FROM vez_notify.deliveries d JOIN vez_notify.alerts a USING "
            "(alert_id) ORDER BY a.alert_id DESC, d.delivery_id LIMIT $1",
        Params().integer(limit));
    return {{"deliveries", rowsJson(r)}};
}

}  // namespace vez::lab
