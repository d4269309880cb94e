/*
 * Answers the session, program, request, audit and account addresses, and the account login, over
 * the lab database. handle() filters by path, method and CSRF token, then passes reads to readAs()
 * and database changes to changeAs(), which looks the account up again and runs the change inside
 * writing()'s transaction. What the request itself gets wrong is refused before a change takes a
 * connection. Refusals found inside the transaction are returned, not thrown, so that the audit
 * rows written with them are committed.
 */
#include "dashboard/control_routes.h"

#include <nlohmann/json.hpp>

#include "core/number_text.h"
#include "dashboard/api_answers.h"
#include "dashboard/password_hash.h"
#include "lab/accounts.h"
#include "lab/audit_log.h"
#include "lab/control_requests.h"
#include "lab/program_library.h"

namespace vez::dashboard {
namespace {

using lab::Role;
using nlohmann::json;

// The pool's connections only read by default; a change asks for a transaction that writes.
template <class Body>
auto writing(lab::Pg& db, Body&& body) {
    // The body's value is handed back only after COMMIT has succeeded. Any normal return commits,
    // even one that carries an error answer; only an exception, from the body or from COMMIT
    // itself, rolls back and goes on to the caller.
    db.exec("BEGIN READ WRITE");
    try {
        auto result = body();
        db.exec("COMMIT");
        return result;
    } catch (...) {
        db.rollBackAfterFailure();
        throw;
    }
}

// Text a person typed, to be shown and stored: within `most` bytes, no control characters.
bool plainText(std::string_view text, std::size_t most) {
    if (text.empty() || text.size() > most) return false;
    // The bytes are read as unsigned: where char is signed, those of a UTF-8 letter outside ASCII
    // would be negative, fall below 0x20 and be refused as control characters.
    for (const unsigned char c : text) {
        if (c < 0x20 || c == 0x7f) return false;
    }
    return true;
}

// Gives 42 for "/api/programs/42", and nothing for "/api/programs/", a sign, or a further path
// segment. Eighteen digits at most keep the number below 2^63, so a long long holds whatever
// passes.
std::optional<long long> idAfter(std::string_view path, std::string_view prefix) {
    if (path.substr(0, prefix.size()) != prefix) return std::nullopt;
    const std::string_view digits = path.substr(prefix.size());
    if (digits.empty() || digits.size() > 18 ||
        digits.find_first_not_of("0123456789") != std::string_view::npos) {
        return std::nullopt;
    }
    return parseInteger(digits);
}

// A missing, unreadable or out-of-range value gives the fallback rather than the nearest bound:
// with fallback 200 and most 1000, "5000" yields 200, not 1000.
long long limitOf(const Target& t, const char* name, long long fallback, long long most) {
    const auto text = t.param(name);
    const auto v = text ? parseInteger(*text) : std::nullopt;
    return v && *v >= 1 && *v <= most ? *v : fallback;
}

// Builds the audit text, for example "request 7: start channel 3 of A, program 12, object B, file
// c.txt". A stop request has none of the optional fields and ends after the workstation.
std::string describe(const lab::ControlRequest& q, long long id) {
    std::string d = "request " + std::to_string(id) + ": " + q.action + " channel " +
                    std::to_string(q.channel) + " of " + q.workstation;
    if (q.program) d += ", program " + std::to_string(*q.program);
    if (q.objectName) d += ", object " + *q.objectName;
    if (q.resultFile) d += ", file " + *q.resultFile;
    return d;
}

// A start or stop request's fields, as JSON from the page; the reason in Russian when refused.
std::variant<lab::ControlRequest, std::string> readRequest(const std::string& body) {
    // With exceptions turned off, malformed JSON comes back as a discarded value, so it becomes a
    // refusal with a reason instead of reaching handle()'s catch and being reported as a database
    // failure.
    const json j = json::parse(body, nullptr, false);
    if (j.is_discarded() || !j.is_object()) return std::string("запрос не JSON");
    lab::ControlRequest q;
    const auto text = [&j](const char* name) -> std::optional<std::string> {
        const auto it = j.find(name);
        if (it == j.end() || !it->is_string()) return std::nullopt;
        return it->get<std::string>();
    };
    const auto ws = text("workstation");
    if (!ws || !plainText(*ws, 300)) return std::string("не указана станция");
    q.workstation = *ws;
    const auto ch = j.find("channel");
    // The range is tested on the JSON number itself, before get<int>() narrows it, so a huge
    // integer cannot wrap into 1 to 8. A value such as 2.0 is not an integer to the parser and is
    // refused.
    if (ch == j.end() || !ch->is_number_integer() || *ch < 1 || *ch > 8) {
        return std::string("канал: целое от 1 до 8");
    }
    q.channel = ch->get<int>();
    q.action = text("action").value_or("");
    // A stop needs only the workstation and channel. Returning here leaves the program, object and
    // file unset even if the body gave them, which is also why queue() skips the library check for
    // it.
    if (q.action == "stop") return q;
    if (q.action != "start") return std::string("действие: start или stop");
    const auto program = j.find("program_id");
    if (program == j.end() || !program->is_number_integer() || *program < 1) {
        return std::string("не выбрана программа");
    }
    q.program = program->get<long long>();
    q.objectName = text("object_name");
    if (!q.objectName || !plainText(*q.objectName, 64)) {
        return std::string("имя объекта: от 1 до 64 знаков без управляющих");
    }
    q.resultFile = text("result_file");
    if (!q.resultFile || !wellFormedResultFile(*q.resultFile)) {
        return std::string("имя файла результатов: имя без папки, оканчивающееся на .txt");
    }
    return q;
}

}  // namespace

bool wellFormedResultFile(std::string_view name) {
    constexpr std::string_view kSuffix = ".txt";
    // The size test refuses a bare ".txt", so at least one character precedes the suffix;
    // plainText() has already refused the empty name, which makes front() and back() valid here.
    if (!plainText(name, 100) || name.size() <= kSuffix.size() || name.front() == '.' ||
        name.front() == ' ' || name.back() == ' ') {
        return false;
    }
    for (const char c : std::string_view("/\\:*?\"<>|")) {
        if (name.find(c) != std::string_view::npos) return false;
    }
    std::string end(name.substr(name.size() - kSuffix.size()));
    // Setting bit 0x20 lower-cases ASCII letters, 'T' (0x54) becoming 't' (0x74), and leaves '.'
    // (0x2E) as it is, so "run.TXT" passes. The control byte 0x0E would also turn into '.', but
    // plainText() has already refused it.
    for (char& c : end) c = static_cast<char>(c | 0x20);
    return end == kSuffix;
}

ControlRoutes::ControlRoutes(DbPool& pool, DashboardAccess& access, ProgramChecker check,
                             HttpLog log)
    : pool_(pool), access_(access), check_(std::move(check)), log_(std::move(log)) {}

std::optional<HttpResponse> ControlRoutes::handle(const HttpRequest& request, const Target& t,
                                                  const Caller& caller) {
    const std::string& path = t.path;
    const bool post = request.method == "POST";
    const bool get = request.method == "GET" || request.method == "HEAD";
    // Answered before the accounts test, so the page can learn from "control" that there are no
    // accounts; the other addresses then return nullopt and are left to the caller.
    if (path == "/api/session" && get) return session(caller);
    if (!access_.accounts()) return std::nullopt;
    const bool ours = path == "/logout" || path == "/api/programs" || path == "/api/requests" ||
                      path == "/api/audit" || path == "/api/accounts" ||
                      idAfter(path, "/api/programs/");
    if (!ours) return std::nullopt;
    // These checks cover every POST to these addresses, so the handlers below may rely on an
    // account being present. Reads skip them and leave the role to readAs().
    if (post) {
        if (!caller.hasAccount()) return jsonError(403, "нужен вход по учётной записи");
        // Another site's page can make the browser send the cookie, never this header's value.
        if (!sameSecret(caller.csrf, request.header(kCsrfHeader).value_or(""))) {
            return jsonError(403, "запрос без ключа сеанса (CSRF) отклонён");
        }
    } else if (!get) {
        return jsonError(405, "такой запрос здесь не принимается");
    }
    try {
        if (path == "/logout" && post) {
            access_.logout(caller.session);
            return jsonAnswer(json{{"ok", true}});
        }
        if (path == "/api/programs") {
            if (post) return addProgram(request, t, caller);
            return readAs(caller, Role::Viewer, [](lab::Pg& db) { return lab::listPrograms(db); });
        }
        if (const auto id = idAfter(path, "/api/programs/"); id && get) return program(*id);
        if (path == "/api/requests") {
            if (post) return queue(request, caller);
            const long long limit = limitOf(t, "limit", 200, 1000);
            return readAs(caller, Role::Viewer,
                          [limit](lab::Pg& db) { return lab::recentRequests(db, limit); });
        }
        if (path == "/api/audit" && get) {
            const long long limit = limitOf(t, "limit", 200, 1000);
            const long long before = limitOf(t, "before", 0, 1LL << 62);
            return readAs(caller, Role::Admin, [limit, before](lab::Pg& db) {
                return lab::auditPage(db, limit, before);
            });
        }
        if (path == "/api/accounts" && get) {
            return readAs(caller, Role::Admin, [](lab::Pg& db) { return lab::listAccounts(db); });
        }
        // Reached by a known address with a method it does not take, such as GET /logout or POST
        // /api/audit.
        return jsonError(405, "такой запрос здесь не принимается");
    } catch (const std::exception& e) {
        // The exception's text goes to the log only; the client gets a fixed message.
        log_(std::string("the lab database: ") + e.what());
        return jsonError(503, "база данных лаборатории недоступна");
    }
}

HttpResponse ControlRoutes::session(const Caller& caller) {
    json j = {{"control", access_.accounts()},
              {"account", caller.hasAccount() ? json(caller.owner.account) : json(nullptr)},
              {"role", caller.hasAccount() ? lab::roleName(caller.owner.role) : "viewer"}};
    // The page has to send this value back in kCsrfHeader with each POST, where handle() compares
    // it with the session's own.
    if (caller.hasAccount()) j["csrf"] = caller.csrf;
    return jsonAnswer(j);
}

// Viewer reads run without any account lookup, so a caller without an account gets them too. For a
// higher role the database's current role decides, not the one kept in the session since login.
template <class Query>
HttpResponse ControlRoutes::readAs(const Caller& caller, Role needed, Query&& query) {
    return pool_.run([&](lab::Pg& db) {
        if (needed != Role::Viewer) {
            const auto account =
                caller.hasAccount() ? lab::findAccount(db, caller.owner.account) : std::nullopt;
            if (!account || account->disabled || !lab::allows(account->role, needed)) {
                return jsonError(403, "недостаточно прав");
            }
        }
        return jsonAnswer(query(db));
    });
}

// The caller must have an account, which handle() has made sure of for a POST. The lookup, the
// change and its audit rows share one connection and one transaction.
template <class Change>
HttpResponse ControlRoutes::changeAs(const Caller& caller, const HttpRequest& request, Role needed,
                                     Change&& change) {
    return pool_.run([&](lab::Pg& db) {
        return writing(db, [&]() -> HttpResponse {
            const auto account = lab::findAccount(db, caller.owner.account);
            if (!account || account->disabled || !lab::allows(account->role, needed)) {
                lab::addAudit(db, caller.owner.account, request.peer, "forbidden",
                              request.method + " " + request.path);
                // Returned rather than thrown, because an exception would roll back the
                // "forbidden" row just added.
                return jsonError(403, "недостаточно прав");
            }
            return change(db);
        });
    });
}

HttpResponse ControlRoutes::addProgram(const HttpRequest& request, const Target& t,
                                       const Caller& caller) {
    const std::string name = t.param("name").value_or("");
    if (!plainText(name, 100)) return jsonError(400, "имя программы: от 1 до 100 знаков");
    // Checked before changeAs() takes a pool connection, so none is held while the program is
    // being examined. The verdict is acted on only inside, once the role is confirmed: an account
    // without the right gets 403, not the program's problem.
    const ProgramVerdict verdict = check_(request.body);
    return changeAs(caller, request, Role::Operator, [&](lab::Pg& db) {
        const std::string& who = caller.owner.account;
        // A refused program is not stored, but its audit row commits with the 422 answer.
        if (verdict.problem) {
            lab::addAudit(db, who, request.peer, "program_refused", name + ": " + *verdict.problem);
            return jsonError(422, "программа не принята: " + *verdict.problem);
        }
        const long long id = lab::addProgram(db, name, request.body, who);
        lab::addAudit(db, who, request.peer, "program_added",
                      "program " + std::to_string(id) + ": " + name);
        return jsonAnswer(json{{"program_id", id}, {"steps", verdict.steps}});
    });
}

HttpResponse ControlRoutes::program(long long id) {
    const auto p = pool_.run([id](lab::Pg& db) { return lab::findProgram(db, id); });
    if (!p) return jsonError(404, "нет такой программы");
    // The steps are worked out afresh from the stored bytes at each read, so a program already in
    // the library can come back with a problem if the checker now refuses it.
    const ProgramVerdict verdict = check_(p->content);
    return jsonAnswer(json{{"program_id", p->id},
                           {"name", p->name},
                           {"added_by", p->addedBy},
                           {"current", p->current},
                           {"steps", verdict.steps},
                           {"problem", verdict.problem ? json(*verdict.problem) : json(nullptr)}});
}

HttpResponse ControlRoutes::queue(const HttpRequest& request, const Caller& caller) {
    auto read = readRequest(request.body);
    if (const auto* why = std::get_if<std::string>(&read)) return jsonError(400, *why);
    lab::ControlRequest q = std::get<lab::ControlRequest>(std::move(read));
    // Who asked and from where come from the session and the connection; readRequest() never fills
    // them from the body.
    q.requestedBy = caller.owner.account;
    q.requestedFrom = request.peer;
    return changeAs(caller, request, Role::Operator, [&](lab::Pg& db) {
        // What the server can know; whether the channel may start is the workstation's to say.
        if (!lab::channelKnown(db, q.workstation, q.channel)) {
            return jsonError(404, "у этой станции нет такого канала");
        }
        if (q.program) {
            const auto p = lab::findProgram(db, *q.program);
            // A program that exists but is no longer current is refused like an unknown one. The
            // test runs in the transaction that queues the request.
            if (!p || !p->current) return jsonError(400, "нет такой программы в библиотеке");
        }
        const long long id = lab::queueRequest(db, q);
        lab::addAudit(db, q.requestedBy, q.requestedFrom, "request", describe(q, id));
        return jsonAnswer(json{{"request_id", id}, {"state", "queued"}});
    });
}

LoginResult ControlRoutes::login(const HttpRequest& request, const std::string& name,
                                 const std::string& password) {
    // The lambda runs only when loginAccount() finds neither the address nor the name throttled,
    // so a throttled attempt reads nothing from the database. A malformed name is not looked up at
    // all. Unknown, malformed and disabled accounts all return no role, just as a wrong password
    // does, so the result does not tell them apart.
    const LoginResult r =
        access_.loginAccount(name, request.peer, Clock::now(), [&]() -> std::optional<Role> {
            const auto account =
                lab::validAccountName(name)
                    ? pool_.run([&](lab::Pg& db) { return lab::findAccount(db, name); })
                    : std::nullopt;
            if (!account || account->disabled) {
                spendPasswordCheck(password);
                return std::nullopt;
            }
            if (!passwordMatches(account->passwordHash, password)) return std::nullopt;
            return account->role;
        });
    // Throttled attempts leave no audit row, so repeating them does not grow the log. An invalid
    // name is replaced by a fixed text, which keeps arbitrary input out of the audit.
    if (r.outcome != LoginResult::Outcome::Throttled) {
        const bool opened = r.outcome == LoginResult::Outcome::Opened;
        pool_.run([&](lab::Pg& db) {
            writing(db, [&] {
                lab::addAudit(db, lab::validAccountName(name) ? name : "(имя недопустимо)",
                              request.peer, opened ? "login" : "login_failed", "");
                // writing() stores its body's result in a variable, so the body has to return
                // something; the 0 itself is not used.
                return 0;
            });
        });
    }
    return r;
}

}  // namespace vez::dashboard
