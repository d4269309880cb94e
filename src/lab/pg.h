#pragma once
// A connection to the lab's PostgreSQL through libpq. Every value goes to the server as a bound
// parameter or in a COPY stream, never inside the SQL text. What the connection needs beyond the
// target libpq finds its own way (PGSERVICE and the service file, ~/.pgpass or PGPASSFILE, the
// PG* variables); an error names neither the target's password nor the one libpq found.

#include <libpq-fe.h>

#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace vez::lab {

class PgError : public std::runtime_error {
public:
    PgError(const std::string& what, bool connectionLost)
        : std::runtime_error(what), connectionLost_(connectionLost) {}
    // The connection is gone (the server stopped or the network failed): connect again.
    bool connectionLost() const { return connectionLost_; }

private:
    bool connectionLost_;
};

// Bound parameters in text form; numbers written without the locale.
class Params {
public:
    Params& text(std::string_view v);
    Params& integer(long long v);
    // An array literal, "{1,2,3}", for `= ANY ($n::bigint[])`.
    Params& integers(const std::vector<long long>& v);
    Params& real(double v);
    Params& null();
    Params& optionalText(const std::optional<std::string>& v) { return v ? text(*v) : null(); }
    int size() const { return static_cast<int>(values_.size()); }
    std::vector<const char*> pointers() const;

private:
    std::vector<std::optional<std::string>> values_;
};

class PgResult {
public:
    explicit PgResult(PGresult* r) : r_(r, PQclear) {}
    int rows() const { return PQntuples(r_.get()); }
    bool isNull(int row, int column) const { return PQgetisnull(r_.get(), row, column) != 0; }
    std::string text(int row, int column) const { return PQgetvalue(r_.get(), row, column); }
    long long integer(int row, int column) const;
    double real(int row, int column) const;
    // The name of a column, as the query named it.
    std::string name(int column) const { return PQfname(r_.get(), column); }
    int columns() const { return PQnfields(r_.get()); }
    Oid type(int column) const { return PQftype(r_.get(), column); }
    // Rows an INSERT, UPDATE or DELETE touched.
    long long affected() const;

private:
    std::unique_ptr<PGresult, void (*)(PGresult*)> r_;
};

class Pg {
public:
    // Connects to `target` (a postgresql:// URL or a keyword string, without a password).
    explicit Pg(const std::string& target);
    ~Pg();
    Pg(const Pg&) = delete;
    Pg& operator=(const Pg&) = delete;

    PgResult exec(const std::string& sql, const Params& params = {});
    // COPY ... FROM STDIN in text format: begin, hand over rows (each ended by "\n"), end.
    void copyBegin(const std::string& sql);
    void copyData(std::string_view rows);
    void copyEnd();

    // Ends the transaction a failure cut short; a connection that is gone has none to end.
    void rollBackAfterFailure() noexcept;

    // "user@host:port/dbname", for messages.
    std::string describe() const;

private:
    [[noreturn]] void fail(const std::string& what);
    std::string scrub(std::string text) const;

    PGconn* conn_ = nullptr;
};

}  // namespace vez::lab
