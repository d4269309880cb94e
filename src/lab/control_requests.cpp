/*
 * Writes requests for workstation channels into a queue table and reads them back for display.
 * Nothing here contacts a workstation: queueRequest only inserts a row, and recentRequests shows
 * the state and reason that row holds at the time. channelKnown is a separate question that
 * queueRequest does not ask, so a caller that wants the check must make it first.
 */
#include "lab/control_requests.h"

#include "lab/row_json.h"

namespace vez::lab {

bool channelKnown(Pg& db, const std::string& workstation, int channel) {
    return db.exec("SELECT 1 FROM vez.channel_state WHERE workstation = $1 AND channel = $2",
                   Params().text(workstation).integer(channel))
               .rows() == 1;
}

// The binding order must match $1 to $8 below. RETURNING hands back the new id from the insert
// itself, so no second query is needed.
long long queueRequest(Pg& db, const ControlRequest& q) {
    Params p;
    p.text(q.workstation).integer(q.channel).text(q.action);
    if (q.program) {
        p.integer(*q.program);
    } else {
        p.null();
    }
    p.optionalText(q.objectName)
        .optionalText(q.resultFile)
        .text(q.requestedBy)
        .text(q.requestedFrom);
    return db
        .exec(
            "INSERT INTO vez_control.requests (workstation, channel, action, program_id, "
            "object_name, result_file, requested_by, requested_from) "
            "VALUES ($1, $2, $3, $4, $5, $6, $7, $8) RETURNING request_id",
            p)
        .integer(0, 0);
}

// The LEFT JOIN keeps requests that name no program; their program is null.
nlohmann::json recentRequests(Pg& db, long long limit) {
    return {{"requests",
             rowsJson(db.exec(
                 "SELECT r.request_id, r.workstation, r.channel, r.action, r.program_id, "
                 "p.name AS program, r.object_name, r.result_file, r.requested_by, " +
                     iso("r.requested_at", "requested_at") + ", r.state, r.reason, " +
                     iso("r.updated_at", "updated_at") +
                     " FROM vez_control.requests r LEFT JOIN vez.programs p USING (program_id) "
                     "ORDER BY r.request_id DESC LIMIT $1",
                 Params().integer(limit)))}};
}

}  // namespace vez::lab
