/*
 * Reads and writes the rows of vez_control.accounts, one SQL statement a call, with values passed
 * as parameters. Roles are stored as words and translated through a single table in both
 * directions. Nothing here hashes a password or checks a name before storing it: callers bring a
 * finished hash and use validAccountName() themselves. The functions that change a row tell from
 * the count of affected rows whether they did.
 */
#include "lab/accounts.h"

#include <array>
#include <utility>

#include "lab/row_json.h"

namespace vez::lab {
namespace {

// A role added to the enum needs its entry here too: without one, roleName() would store it as
// "viewer" and roleNamed() would not know its word.
constexpr std::array<std::pair<Role, const char*>, 3> kRoles = {
    {{Role::Viewer, "viewer"}, {Role::Operator, "operator"}, {Role::Admin, "admin"}}};

}  // namespace

std::optional<Role> roleNamed(std::string_view name) {
    for (const auto& [role, text] : kRoles) {
        if (name == text) return role;
    }
    return std::nullopt;
}

const char* roleName(Role role) {
    for (const auto& [r, text] : kRoles) {
        if (r == role) return text;
    }
    return "viewer";
}

bool validAccountName(std::string_view name) {
    // Size counts bytes, which equals characters here because only ASCII passes below.
    if (name.empty() || name.size() > 32) return false;
    for (const char c : name) {
        const bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
                           (c >= '0' && c <= '9') || c == '.' || c == '_' || c == '-';
        if (!plain) return false;
    }
    return true;
}

std::optional<Account> findAccount(Pg& db, const std::string& name) {
    const PgResult r =
        db.exec("SELECT role, password_hash, disabled FROM vez_control.accounts WHERE name = $1",
                Params().text(name));
    if (r.rows() == 0) return std::nullopt;
    // A role word not in the table falls back to Viewer, the least rights. PostgreSQL writes a
    // true boolean as "t" in text form.
    return Account{name, roleNamed(r.text(0, 0)).value_or(Role::Viewer), r.text(0, 1),
                   r.text(0, 2) == "t"};
}

bool addAccount(Pg& db, const Account& a) {
    // A taken name inserts no row instead of raising an error, so the count is 0 and the stored
    // account keeps its role and hash.
    return db.exec(
                 "INSERT INTO vez_control.accounts (name, role, password_hash, disabled) "
                 "VALUES ($1, $2, $3, $4) ON CONFLICT (name) DO NOTHING",
                 Params()
                     .text(a.name)
                     .text(roleName(a.role))
                     .text(a.passwordHash)
                     .text(a.disabled ? "true" : "false"))
               .affected() == 1;
}

bool setPasswordHash(Pg& db, const std::string& name, const std::string& hash) {
    return db.exec(
                 "UPDATE vez_control.accounts SET password_hash = $2, changed_at = now() "
                 "WHERE name = $1",
                 Params().text(name).text(hash))
               .affected() == 1;
}

bool setDisabled(Pg& db, const std::string& name, bool disabled) {
    // A row counts as affected even if the flag already had this value: disabling twice returns
    // true both times and moves changed_at again.
    return db.exec(
                 "UPDATE vez_control.accounts SET disabled = $2, changed_at = now() "
                 "WHERE name = $1",
                 Params().text(name).text(disabled ? "true" : "false"))
               .affected() == 1;
}

nlohmann::json listAccounts(Pg& db) {
    // The password hash is left out of the columns, so it does not reach the answer.
    return {{"accounts",
             rowsJson(db.exec("SELECT name, role, disabled, " + iso("created_at", "created_at") +
                              ", " + iso("changed_at", "changed_at") +
                              " FROM vez_control.accounts ORDER BY name"))}};
}

}  // namespace vez::lab
