/*
 * Wraps libpq so that SQL, parameters and COPY data go out through one owned connection, and
 * failures come back as PgError. Params collects values as text in call order, so the first one
 * appended is $1; exec sends them and hands the reply to a PgResult, which frees it. A COPY runs
 * as copyBegin, any number of copyData calls, then copyEnd, all on the same connection. Server
 * messages are put on one line and have the connection's password masked before they are thrown,
 * together with whether the connection was lost.
 */
#include "lab/pg.h"

#include <charconv>

#include "core/number_text.h"

namespace vez::lab {
namespace {

// libpq's own wording ends with a line end and may go on, indented, on another line; messages
// here are one line each.
std::string oneLine(const std::string& text) {
    std::string out;
    for (const char ch : text) {
        const char c = ch == '\n' || ch == '\t' ? ' ' : ch;
        // A blank is kept only after a non-blank, so leading blanks vanish and runs shrink to one:
        // "a\n\tb\n" becomes "a b " here, and the loop below drops the last blank.
        if (c != ' ' || (!out.empty() && out.back() != ' ')) out.push_back(c);
    }
    while (!out.empty() && out.back() == ' ') out.pop_back();
    return out;
}

// NOTICEs ("already exists, skipping") would go to stderr; the ingester says what it does itself.
void quiet(void*, const char*) {}

}  // namespace

Params& Params::text(std::string_view v) {
    values_.emplace_back(std::string(v));
    return *this;
}

Params& Params::integer(long long v) {
    values_.emplace_back(std::to_string(v));
    return *this;
}

Params& Params::integers(const std::vector<long long>& v) {
    std::string list = "{";
    // The size is 1 while only "{" is there, so the first number gets no comma; an empty vector
    // gives "{}", which matches no row under = ANY.
    for (const long long n : v) list += (list.size() > 1 ? "," : "") + std::to_string(n);
    values_.emplace_back(list + "}");
    return *this;
}

Params& Params::real(double v) {
    char buf[32];
    // to_chars without a precision writes the shortest text that reads back as the same double, at
    // most 24 characters, so the buffer cannot run out.
    const auto end = std::to_chars(buf, buf + sizeof buf, v).ptr;
    values_.emplace_back(std::string(buf, static_cast<std::size_t>(end - buf)));
    return *this;
}

Params& Params::null() {
    values_.emplace_back(std::nullopt);
    return *this;
}

std::vector<const char*> Params::pointers() const {
    std::vector<const char*> p;
    // The pointers borrow from values_: this Params must outlive their use and take no further
    // values meanwhile. A null pointer is how libpq is told of SQL NULL.
    for (const auto& v : values_) p.push_back(v ? v->c_str() : nullptr);
    return p;
}

long long PgResult::integer(int row, int column) const {
    // Text that does not parse reads as 0; use isNull where NULL and zero must differ.
    return parseInteger(text(row, column)).value_or(0);
}

void Pg::rollBackAfterFailure() noexcept {
    try {
        // Swallowing a failure here lets the caller's catch block rethrow the error that began it,
        // as applyMigrations does.
        exec("ROLLBACK");
    } catch (const std::exception&) {
    }
}

double PgResult::real(int row, int column) const {
    return parseNumber(text(row, column), std::chars_format::general).value_or(0);
}

long long PgResult::affected() const { return parseInteger(PQcmdTuples(r_.get())).value_or(0); }

Pg::Pg(const std::string& target) {
    // Before the target, so that the target may set them otherwise: a server that does not
    // answer is given up after ten seconds and tried again later, and one that went away
    // without a word is found by TCP keepalives within about a minute.
    const char* keys[] = {
        "connect_timeout",     "fallback_application_name", "keepalives", "keepalives_idle",
        "keepalives_interval", "keepalives_count",          "dbname",     nullptr};
    // A silent peer is given up after 30 s idle plus 3 probes 10 s apart, 60 s in all.
    const char* values[] = {"10", "vezctl ingest", "1", "30", "10", "3", target.c_str(), nullptr};
    conn_ = PQconnectdbParams(keys, values, 1);
    if (!conn_) throw PgError("out of memory connecting to the database", true);
    if (PQstatus(conn_) != CONNECTION_OK) {
        // The message and the password both live in the connection, so they are read before
        // PQfinish; the destructor does not run when a constructor throws.
        const std::string why = scrub(oneLine(PQerrorMessage(conn_)));
        PQfinish(conn_);
        conn_ = nullptr;
        throw PgError("cannot connect to the database: " + why, true);
    }
    PQsetNoticeProcessor(conn_, quiet, nullptr);
}

Pg::~Pg() {
    if (conn_) PQfinish(conn_);
}

std::string Pg::scrub(std::string text) const {
    const char* password = conn_ ? PQpass(conn_) : nullptr;
    if (!password || !*password) return text;
    const std::string secret = password;
    for (std::size_t at = text.find(secret); at != std::string::npos; at = text.find(secret, at)) {
        text.replace(at, secret.size(), "***");
    }
    return text;
}

void Pg::fail(const std::string& what) {
    const bool lost = PQstatus(conn_) != CONNECTION_OK;
    throw PgError(what + ": " + scrub(oneLine(PQerrorMessage(conn_))), lost);
}

PgResult Pg::exec(const std::string& sql, const Params& params) {
    const auto values = params.pointers();
    PGresult* r = PQexecParams(conn_, sql.c_str(), params.size(), nullptr,
                               values.empty() ? nullptr : values.data(), nullptr, nullptr, 0);
    const ExecStatusType status = r ? PQresultStatus(r) : PGRES_FATAL_ERROR;
    if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK) {
        // Copied into a string because PQclear frees the result's message.
        const std::string why = r ? PQresultErrorMessage(r) : PQerrorMessage(conn_);
        PQclear(r);
        throw PgError(scrub(oneLine(why)), PQstatus(conn_) != CONNECTION_OK);
    }
    return PgResult(r);
}

void Pg::copyBegin(const std::string& sql) {
    PGresult* r = PQexecParams(conn_, sql.c_str(), 0, nullptr, nullptr, nullptr, nullptr, 0);
    const bool started = r && PQresultStatus(r) == PGRES_COPY_IN;
    PQclear(r);
    // PQclear leaves the connection's own error message intact, so fail can still report it.
    if (!started) fail("COPY did not start");
}

void Pg::copyData(std::string_view rows) {
    if (rows.empty()) return;
    if (PQputCopyData(conn_, rows.data(), static_cast<int>(rows.size())) != 1) {
        fail("COPY data not sent");
    }
}

void Pg::copyEnd() {
    if (PQputCopyEnd(conn_, nullptr) != 1) fail("COPY not ended");
    bool ok = true;
    std::string why;
    // Results are read until null, even after an error, or the connection would refuse the next
    // command. Rows the server rejects are reported here, not necessarily by copyData.
    while (PGresult* r = PQgetResult(conn_)) {
        if (PQresultStatus(r) != PGRES_COMMAND_OK) {
            ok = false;
            why = PQresultErrorMessage(r);
        }
        PQclear(r);
    }
    if (!ok) {
        throw PgError("COPY failed: " + scrub(oneLine(why)), PQstatus(conn_) != CONNECTION_OK);
    }
}

std::string Pg::describe() const {
    const auto part = [](const char* s) { return std::string(s ? s : ""); };
    return part(PQuser(conn_)) + "@" + part(PQhost(conn_)) + ":" + part(PQport(conn_)) + "/" +
           part(PQdb(conn_));
}

}  // namespace vez::lab
