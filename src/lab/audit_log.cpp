/*
 * Adds audit rows and reads them back in pages, newest first; paging by id keeps rows added
 * meanwhile from shifting later pages.
 */
#include "lab/audit_log.h"

#include "lab/row_json.h"

namespace vez::lab {

void addAudit(Pg& db, const std::string& actor, const std::string& address,
              const std::string& action, const std::string& detail) {
    db.exec("INSERT INTO vez.audit (actor, address, action, detail) VALUES ($1, $2, $3, $4)",
            Params().text(actor).text(address).text(action).text(detail));
}

nlohmann::json auditPage(Pg& db, long long limit, long long before) {
    Params p;
    p.integer(limit);
    std::string where;
    // 0 asks for the newest page. For the next, pass the smallest id shown: 120 continues with the
    // ids below it.
    if (before != 0) {
        where = " WHERE audit_id < $2";
        // Bound only when $2 is in the statement, as PostgreSQL rejects a parameter count that
        // does not match.
        p.integer(before);
    }
    return {{"audit", rowsJson(db.exec("SELECT audit_id, " + iso("at", "at") +
                                           ", actor, address, action, detail FROM vez.audit" +
                                           where + " ORDER BY audit_id DESC LIMIT $1",
                                       p))}};
}

}  // namespace vez::lab
