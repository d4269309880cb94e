/*
 * Stores programs as rows that are inserted and later marked superseded. Content goes to the
 * database and back as hex text, through hexBytes and unhexBytes. findProgram also returns
 * superseded programs, with `current` false, so an older id still gives its bytes.
 */
#include "lab/program_library.h"

#include "lab/file_lines.h"
#include "lab/row_json.h"

namespace vez::lab {

long long addProgram(Pg& db, const std::string& name, const std::string& content,
                     const std::string& addedBy) {
    const long long id =
        db.exec(
              "INSERT INTO vez.programs (name, content, added_by) VALUES ($1, $2, $3) "
              "RETURNING program_id",
              Params().text(name).text(hexBytes(content)).text(addedBy))
            .integer(0, 0);
    // The new row bears the same name and has no successor yet, so without the last condition it
    // would supersede itself. The insert comes first because this needs its id.
    db.exec(
        "UPDATE vez.programs SET superseded_by = $1 "
        "WHERE name = $2 AND superseded_by IS NULL AND program_id <> $1",
        Params().integer(id).text(name));
    return id;
}

std::optional<StoredProgram> findProgram(Pg& db, long long id) {
    const PgResult r = db.exec(
        "SELECT name, content, added_by, superseded_by IS NULL FROM vez.programs "
        "WHERE program_id = $1",
        Params().integer(id));
    if (r.rows() == 0) return std::nullopt;
    return StoredProgram{id, r.text(0, 0), unhexBytes(r.text(0, 1)), r.text(0, 2),
                         r.text(0, 3) == "t"};
}

nlohmann::json listPrograms(Pg& db) {
    return {{"programs",
             rowsJson(db.exec("SELECT program_id, name, added_by, " + iso("added_at", "added_at") +
                              ", octet_length(content) AS bytes FROM vez.programs "
                              "WHERE superseded_by IS NULL ORDER BY name, program_id"))}};
}

}  // namespace vez::lab
