#include "lab/program_library.h"

#include "lab/row_json.h"

namespace vez::lab {
namespace {

// bytea in and out in its hex text form, "\x0aff...".
std::string hexBytes(const std::string& bytes) {
    static const char* const hex = "0123456789abcdef";
    std::string out = "\\x";
    for (const unsigned char b : bytes) out += {hex[b >> 4], hex[b & 15]};
    return out;
}

std::string bytesOfHex(const std::string& text) {
    const auto nibble = [](char c) { return c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10; };
    std::string out;
    for (std::size_t k = 2; k + 1 < text.size(); k += 2) {
        out.push_back(static_cast<char>(nibble(text[k]) << 4 | nibble(text[k + 1])));
    }
    return out;
}

}  // namespace

long long addProgram(Pg& db, const std::string& name, const std::string& content,
                     const std::string& addedBy) {
    const long long id =
        db.exec("INSERT INTO vez.programs (name, content, added_by) VALUES ($1, $2, $3) "
                "RETURNING program_id",
                Params().text(name).text(hexBytes(content)).text(addedBy))
            .integer(0, 0);
    db.exec("UPDATE vez.programs SET superseded_by = $1 "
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
    return StoredProgram{id, r.text(0, 0), bytesOfHex(r.text(0, 1)), r.text(0, 2),
                         r.text(0, 3) == "t"};
}

nlohmann::json listPrograms(Pg& db) {
    return {{"programs",
             rowsJson(db.exec("SELECT program_id, name, added_by, " + iso("added_at", "added_at") +
                              ", octet_length(content) AS bytes FROM vez.programs "
                              "WHERE superseded_by IS NULL ORDER BY name, program_id"))}};
}

}  // namespace vez::lab
