/*
 * Moves requests between vez_control.requests and a workstation's directory. pass reads the open
 * requests in order of id, then the journal, and takes a row one step on: an outcome in the
 * journal closes it through noteOutcome, while a queued request without one is marked delivered,
 * after its file is written if the journal does not know it yet. The set of unwritten ids lives in
 * memory and serves the log alone.
 */
#include "lab/request_handoff.h"

#include "control/request_file.h"
#include "control/request_journal.h"
#include "lab/file_lines.h"

namespace vez::lab {
namespace {

using control::JournalStep;

// The outcome noted once: only a request still queued or delivered changes, and only then is
// the audit row added.
void noteOutcome(Pg& db, const std::string& workstation, long long id, bool done,
                 const std::string& reason) {
    // One transaction, so that the state and its audit row are stored together. A second call for
    // the same request matches no row and adds no audit row.
    db.exec("BEGIN");
    const PgResult r = db.exec(
        "UPDATE vez_control.requests SET state = $2, reason = $3, updated_at = now() "
        "WHERE request_id = $1 AND state IN ('queued', 'delivered')",
        Params()
            .integer(id)
            .text(done ? "done" : "refused")
            .optionalText(done ? std::nullopt : std::optional(reason)));
    if (r.affected() > 0) {
        db.exec(
            "INSERT INTO vez.audit (actor, address, action, detail) "
            "VALUES ('workstation', $1, $2, $3)",
            Params()
                .text(workstation)
                .text(done ? "request_done" : "request_refused")
                .text("request " + std::to_string(id) + ": " + reason));
    }
    db.exec("COMMIT");
}

}  // namespace

RequestHandoff::RequestHandoff(std::string dir, Log log)
    : dir_(std::move(dir)), log_(std::move(log)) {}

void RequestHandoff::pass(Pg& db, const std::string& workstation) {
    const PgResult open = db.exec(
        "SELECT r.request_id, r.channel, r.action, r.state, coalesce(r.object_name, ''), "
        "coalesce(r.result_file, ''), r.requested_by, coalesce(p.name, ''), p.content "
        "FROM vez_control.requests r LEFT JOIN vez.programs p ON p.program_id = r.program_id "
        "WHERE r.workstation = $1 AND r.state IN ('queued', 'delivered') ORDER BY r.request_id",
        Params().text(workstation));
    if (open.rows() == 0) return;
    const auto journal = control::readJournal(dir_);
    for (int row = 0; row < open.rows(); ++row) {
        const long long id = open.integer(row, 0);
        const auto record = journal.find(id);
        // Looked at before the state: a request still marked queued can already have its outcome
        // in the journal, and then closes without passing through delivered.
        if (record != journal.end() && record->second.outcome) {
            const control::JournalLine& o = *record->second.outcome;
            noteOutcome(db, workstation, id, o.step == JournalStep::Done, o.detail);
            log_("request " + std::to_string(id) + " " +
                 (o.step == JournalStep::Done ? "done" : "refused") + ": " + o.detail);
            continue;
        }
        if (open.text(row, 3) != "queued") continue;  // delivered: the workstation decides
        // Accepted already: the file was delivered before a kill; only the note is missing.
        if (record == journal.end()) {
            control::RemoteRequest r;
            r.id = id;
            r.channel = static_cast<int>(open.integer(row, 1));
            r.action = open.text(row, 2) == "stop" ? control::RequestAction::Stop
                                                   : control::RequestAction::Start;
            r.objectName = open.text(row, 4);
            r.resultFile = open.text(row, 5);
            r.requestedBy = open.text(row, 6);
            r.programName = open.text(row, 7);
            if (!open.isNull(row, 8)) r.program = unhexBytes(open.text(row, 8));
            // A request that cannot be put into the file's text would fail at every pass, so it is
            // refused here and no file is written.
            if (!control::requestText(r)) {
                noteOutcome(db, workstation, id, false,
                            "the request's texts hold a tab or a line end");
                continue;
            }
            if (!control::writeRequest(dir_, r)) {
                // Said once; every look tries again.
                if (unwritten_.insert(id).second) {
                    log_(control::requestPath(dir_, id) + ": cannot be written; trying again");
                }
                continue;
            }
            // Until this point the request stays queued, and its id in the set keeps the log from
            // repeating the message at each pass.
            unwritten_.erase(id);
        }
        // The mark follows the file: the other way round, a stop between the two would leave a
        // request marked delivered with no file, and delivered ones are not written again. The
        // condition on the state leaves alone a request that has changed since the query.
        db.exec(
            "UPDATE vez_control.requests SET state = 'delivered', updated_at = now() "
            "WHERE request_id = $1 AND state = 'queued'",
            Params().integer(id));
        log_("request " + std::to_string(id) + " delivered to " + dir_);
    }
}

}  // namespace vez::lab
