/*
 * Manages the dashboard's accounts straight in the database. The action and name are taken from
 * the front of the arguments and the rest is parsed as options. All input, the password included,
 * is checked before the database is opened. Listing only prints; the other actions make their
 * change and its audit entry in one transaction.
 */
#include "users_command.h"

#include <unistd.h>

#include <cstdio>
#include <stdexcept>

#include "access_prompt.h"
#include "dashboard/password_hash.h"
#include "lab/accounts.h"
#include "lab/audit_log.h"
#include "lab/db_target.h"
#include "lab/migrations.h"
#include "local_actor.h"
#include "options.h"

namespace vez::ctl {
namespace {

constexpr std::size_t kShortestPassword = 10;

std::string newPasswordHash() {
    const auto first = readSecretLine("New password: ");
    if (!first) throw std::invalid_argument("no password was given (one line on stdin)");
    // The size counts bytes, so a letter outside ASCII may count more than once.
    if (first->size() < kShortestPassword) {
        throw std::invalid_argument("a password needs " + std::to_string(kShortestPassword) +
                                    " characters or more");
    }
    // Only someone typing at a terminal is asked twice; piped input needs just one line.
    if (::isatty(STDIN_FILENO)) {
        const auto again = readSecretLine("Again: ");
        if (!again || *again != *first) throw std::invalid_argument("the passwords differ");
    }
    return dashboard::hashPassword(*first);
}

}  // namespace

int usersCommand(const std::vector<std::string>& args) {
    const std::string action = args.empty() ? "" : args[0];
    const bool named =
        action == "add" || action == "passwd" || action == "disable" || action == "enable";
    if (!named && action != "list") {
        throw std::invalid_argument("users add|passwd|disable|enable NAME, or users list");
    }
    // An option in the name's place counts as a missing name, so "users add --db URL" gets the
    // usage message.
    if (named && (args.size() < 2 || args[1].rfind("--", 0) == 0)) {
        throw std::invalid_argument("users " + action + " NAME");
    }
    const std::string name = named ? args[1] : "";
    const std::vector<std::string> rest(args.begin() + (named ? 2 : 1), args.end());
    // --role is known only to add; with another action it is not among the accepted options.
    const Options opt(
        rest,
        action == "add" ? std::set<std::string>{"--db", "--role"} : std::set<std::string>{"--db"},
        {});
    const std::string target = opt.required("--db");
    if (const auto problem = lab::targetProblem(target)) throw std::invalid_argument(*problem);
    if (named && !lab::validAccountName(name)) {
        throw std::invalid_argument("an account's name is 1 to 32 letters, digits and . _ -");
    }
    std::optional<lab::Role> role;
    if (action == "add") {
        role = lab::roleNamed(opt.required("--role"));
        if (!role) throw std::invalid_argument("--role viewer, operator or admin");
    }
    // Asked for here so that no connection or open transaction waits while someone types.
    const std::string hash = action == "add" || action == "passwd" ? newPasswordHash() : "";

    lab::Pg db(target);
    // Runs for every action, list included, so the queries below find the current tables.
    lab::applyMigrations(db);
    if (action == "list") {
        const nlohmann::json list = lab::listAccounts(db);
        for (const auto& a : list["accounts"]) {
            std::printf("%-32s %-8s %s\n", a["name"].get<std::string>().c_str(),
                        a["role"].get<std::string>().c_str(),
                        a["disabled"].get<bool>() ? "disabled" : "active");
        }
        return 0;
    }
    // The change and its audit entry are committed together. If a call in between throws, COMMIT
    // is not reached and neither is kept.
    db.exec("BEGIN");
    bool done = false;
    std::string detail = name;
    if (action == "add") {
        done = lab::addAccount(db, lab::Account{name, *role, hash, false});
        detail += " as " + std::string(lab::roleName(*role));
    } else if (action == "passwd") {
        done = lab::setPasswordHash(db, name, hash);
    } else {
        // Enable is the same call with false.
        done = lab::setDisabled(db, name, action == "disable");
    }
    // When the name already exists for add, or is unknown for the others, nothing is audited and
    // the command returns 1 after the commit.
    if (done) {
        const auto [who, where] = localActor();
        lab::addAudit(db, who, where, "user_" + action, detail);
    }
    db.exec("COMMIT");
    if (!done) {
        std::fprintf(stderr, "vezctl users: %s\n",
                     action == "add" ? ("the account " + name + " exists").c_str()
                                     : ("there is no account " + name).c_str());
        return 1;
    }
    std::printf("%s: %s\n", name.c_str(), action == "add" ? "added" : (action + " done").c_str());
    return 0;
}

}  // namespace vez::ctl
