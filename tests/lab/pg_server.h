#pragma once
// A throwaway PostgreSQL server for one test case or benchmark: initdb in a directory of its own,
// the server on a free loopback port, password authentication over TCP with the password in a
// PGPASSFILE (as a lab sets it up), the database "lab" made. It installs nothing: scripts/setup
// installs the postgresql package. As root (CI) the server runs as the postgres user, as initdb
// refuses root. Stopped at the end; restart() stops it as a crash would and starts it again.

#include <libpq-fe.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace vez::testing {

class PgServer {
public:
    static constexpr const char* kPassword = "lab-Secret-7f3a";

    // `dir` is the case's own; the server lives in dir/pg. `durable`: keep the server's own
    // syncs (benchmarks measure a real server; tests do not need them).
    explicit PgServer(const std::filesystem::path& dir, bool durable = false)
        : root_(dir / "pg"), data_(root_ / "data"), durable_(durable) {
        bin_ = binDir();
        std::filesystem::create_directories(root_);
        const std::filesystem::path pwfile = root_ / "pw";
        std::ofstream(pwfile) << kPassword << "\n";
        if (::geteuid() == 0) {
            // The postgres user reaches its directory whatever the umask made of the ones above.
            for (auto p = root_.parent_path(); p != std::filesystem::temp_directory_path() &&
                                               p != p.root_path() && !p.empty();
                 p = p.parent_path()) {
                std::filesystem::permissions(
                    p, std::filesystem::perms::group_exec | std::filesystem::perms::others_exec,
                    std::filesystem::perm_options::add);
            }
            run("chown -R postgres:postgres " + quoted(root_));
        }
        run(asServer(quoted(bin_ / "initdb") + " -D " + quoted(data_) + " -U postgres --pwfile=" +
                     quoted(pwfile) + " -A scram-sha-256 -E UTF8 --locale=C.UTF-8 --no-sync >" +
                     quoted(root_ / "initdb.log") + " 2>&1"));
        passFile_ = (dir / "pgpass").string();
        start();
        std::ofstream(passFile_) << "127.0.0.1:" << port_ << ":*:postgres:" << kPassword << "\n";
        std::filesystem::permissions(
            passFile_, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
        // Every connection of this process and of the programs it starts finds it there.
        ::setenv("PGPASSFILE", passFile_.c_str(), 1);
        exec("postgres", "CREATE DATABASE lab");
    }
    ~PgServer() {
        try {
            stop(false);
        } catch (...) {
        }
    }
    PgServer(const PgServer&) = delete;
    PgServer& operator=(const PgServer&) = delete;

    int port() const { return port_; }
    // No password in it: libpq takes it from the PGPASSFILE.
    std::string url(const std::string& db = "lab", const std::string& user = "postgres") const {
        return "postgresql://" + user + "@127.0.0.1:" + std::to_string(port_) + "/" + db;
    }
    const std::string& passFile() const { return passFile_; }

    void stop(bool crash) {
        if (!running_) return;
        running_ = false;
        run(asServer(quoted(bin_ / "pg_ctl") + " -D " + quoted(data_) + " -m " +
                     (crash ? "immediate" : "fast") + " -w stop >>" + quoted(root_ / "ctl.log") +
                     " 2>&1"));
    }
    // A crash of the server and its start again on the same port.
    void restart() {
        stop(true);
        start(port_);
    }

    // Runs statements as the superuser; the rows of the last, fields by tabs, rows by lines.
    std::string exec(const std::string& db, const std::string& sql) const {
        const std::unique_ptr<PGconn, void (*)(PGconn*)> c(PQconnectdb(url(db).c_str()), PQfinish);
        if (PQstatus(c.get()) != CONNECTION_OK) {
            throw std::runtime_error("cannot connect: " + std::string(PQerrorMessage(c.get())));
        }
        const std::unique_ptr<PGresult, void (*)(PGresult*)> r(PQexec(c.get(), sql.c_str()),
                                                               PQclear);
        const auto status = PQresultStatus(r.get());
        if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK) {
            throw std::runtime_error(sql + ": " + PQresultErrorMessage(r.get()));
        }
        std::string out;
        for (int row = 0; row < PQntuples(r.get()); ++row) {
            for (int col = 0; col < PQnfields(r.get()); ++col) {
                out += (col ? "\t" : "") + std::string(PQgetvalue(r.get(), row, col));
            }
            out += "\n";
        }
        return out;
    }
    // One number from a query on "lab".
    long long count(const std::string& sql) const { return std::stoll(exec("lab", sql)); }

private:
    static std::string quoted(const std::filesystem::path& p) { return "'" + p.string() + "'"; }

    // Where initdb and pg_ctl are: pg_config says (libpq-dev); else Debian's directory.
    static std::filesystem::path binDir() {
        std::unique_ptr<FILE, int (*)(FILE*)> p(::popen("pg_config --bindir 2>/dev/null", "r"),
                                                ::pclose);
        char line[512] = {};
        if (p && std::fgets(line, sizeof line, p.get())) {
            std::string dir = line;
            while (!dir.empty() && (dir.back() == '\n' || dir.back() == ' ')) dir.pop_back();
            if (std::filesystem::exists(std::filesystem::path(dir) / "initdb")) return dir;
        }
        std::error_code ec;
        for (const auto& e : std::filesystem::directory_iterator("/usr/lib/postgresql", ec)) {
            if (std::filesystem::exists(e.path() / "bin" / "initdb")) return e.path() / "bin";
        }
        throw std::runtime_error(
            "PostgreSQL's initdb was not found: scripts/setup installs the "
            "postgresql package");
    }

    std::string asServer(const std::string& command) const {
        return ::geteuid() == 0 ? "runuser -u postgres -- sh -c \"" + command + "\"" : command;
    }

    static void run(const std::string& command) {
        if (std::system(command.c_str()) != 0) throw std::runtime_error("failed: " + command);
    }

    static int freePort() {
        const int s = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t n = sizeof a;
        ::bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a);
        ::getsockname(s, reinterpret_cast<sockaddr*>(&a), &n);
        ::close(s);
        return ntohs(a.sin_port);
    }

    // On `port`, or a free one; a port taken meanwhile by another process is given up for the
    // next free one.
    void start(int port = 0) {
        for (int attempt = 0; attempt < 5; ++attempt) {
            port_ = port ? port : freePort();
            const std::string options = "-p " + std::to_string(port_) +
                                        " -c listen_addresses=127.0.0.1"
                                        " -c unix_socket_directories=''" +
                                        std::string(durable_ ? "" : " -c fsync=off");
            const std::string command =
                asServer(quoted(bin_ / "pg_ctl") + " -D " + quoted(data_) + " -l " +
                         quoted(root_ / "server.log") + " -w -t 60 -o \\\"" + options +
                         "\\\" start >>" + quoted(root_ / "ctl.log") + " 2>&1");
            if (std::system(command.c_str()) == 0) {
                running_ = true;
                return;
            }
            if (port) break;
        }
        throw std::runtime_error("the PostgreSQL server did not start; see " +
                                 (root_ / "server.log").string());
    }

    std::filesystem::path root_, data_, bin_;
    bool durable_;
    std::string passFile_;
    int port_ = 0;
    bool running_ = false;
};

}  // namespace vez::testing
