#pragma once
// A throwaway PostgreSQL server for one test case or benchmark: a copy of a cluster made once per
// user and server version (initdb with the database "lab" in it), in a directory of its own, the
// server on a free loopback port, password authentication over TCP with the password in a
// PGPASSFILE (as a lab sets it up). It installs nothing: scripts/setup installs the postgresql
// package. As root (CI) the server runs as the postgres user, as initdb refuses root. Stopped at
// the end; restart() stops it as a crash would and starts it again.

#include <fcntl.h>
#include <libpq-fe.h>
#include <netinet/in.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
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
        if (::geteuid() == 0) {
            reachableByServer(root_.parent_path());
            run("chown -R postgres:postgres " + quoted(root_));
        }
        run(asServer("cp -a " + quoted(clusterTemplate()) + " " + quoted(data_)));
        passFile_ = (dir / "pgpass").string();
        start();
        std::ofstream(passFile_) << "127.0.0.1:" << port_ << ":*:postgres:" << kPassword << "\n";
        std::filesystem::permissions(
            passFile_, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
        // Every connection of this process and of the programs it starts finds it there.
        ::setenv("PGPASSFILE", passFile_.c_str(), 1);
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
    using Clock = std::chrono::steady_clock;

    static std::string quoted(const std::filesystem::path& p) { return "'" + p.string() + "'"; }

    // The first line a command prints, without its line end.
    static std::string firstLine(const std::string& command) {
        std::unique_ptr<FILE, int (*)(FILE*)> p(::popen(command.c_str(), "r"), ::pclose);
        char line[512] = {};
        if (!p || !std::fgets(line, sizeof line, p.get())) return {};
        std::string text = line;
        while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
        return text;
    }

    // The postgres user reaches a directory of root's whatever the umask made of those above.
    static void reachableByServer(std::filesystem::path p) {
        for (; p != std::filesystem::temp_directory_path() && p != p.root_path() && !p.empty();
             p = p.parent_path()) {
            std::filesystem::permissions(
                p, std::filesystem::perms::group_exec | std::filesystem::perms::others_exec,
                std::filesystem::perm_options::add);
        }
    }

    struct FileLock {
        explicit FileLock(const std::string& path)
            : fd(::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600)) {
            if (fd < 0 || ::flock(fd, LOCK_EX) != 0)
                throw std::runtime_error("cannot lock " + path);
        }
        ~FileLock() { ::close(fd); }
        FileLock(const FileLock&) = delete;
        FileLock& operator=(const FileLock&) = delete;
        int fd;
    };

    // initdb takes a second of a core and is the same for every case: it runs once per user and
    // server version, under a lock as ctest runs cases side by side, and the cases copy what it
    // made. What made the template is written into it last, so a half-made one or one made by
    // other options is made again.
    std::filesystem::path clusterTemplate() const {
        // "initdb (PostgreSQL) 15.18 (Debian 15.18-0+deb12u1)": the version is the third word.
        std::istringstream said(firstLine(quoted(bin_ / "initdb") + " --version"));
        std::string word, version;
        said >> word >> word >> version;
        const std::filesystem::path dir =
            std::filesystem::temp_directory_path() /
            ("vez-pg-template-" + version + "-uid" + std::to_string(::geteuid()));
        const std::filesystem::path data = dir / "data", pwfile = dir / "pw", made = dir / "made";
        const std::string recipe = quoted(bin_ / "initdb") + " -D " + quoted(data) +
                                   " -U postgres --pwfile=" + quoted(pwfile) +
                                   " -A scram-sha-256 -E UTF8 --locale=C.UTF-8 --no-sync";
        const std::string lab = "CREATE DATABASE lab";
        const FileLock lock(dir.string() + ".lock");
        std::ifstream in(made);
        const std::string was{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        if (was == recipe + "\n" + lab) return data;
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
        std::ofstream(pwfile) << kPassword << "\n";
        if (::geteuid() == 0) run("chown -R postgres:postgres " + quoted(dir));
        run(asServer(recipe + " >" + quoted(dir / "initdb.log") + " 2>&1"));
        run(asServer("echo '" + lab + "' | " + quoted(bin_ / "postgres") + " --single -D " +
                     quoted(data) + " -c fsync=off postgres >" + quoted(dir / "single.log") +
                     " 2>&1"));
        std::ofstream(made) << recipe << "\n" << lab;
        return data;
    }

    // Where initdb and pg_ctl are: pg_config says (libpq-dev); else Debian's directory.
    static std::filesystem::path binDir() {
        const std::string dir = firstLine("pg_config --bindir 2>/dev/null");
        if (!dir.empty() && std::filesystem::exists(std::filesystem::path(dir) / "initdb")) {
            return dir;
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

    // Whether a listening socket could be bound to the loopback `port` now, as the server binds it.
    static bool portFree(int port) {
        const int s = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        const int on = 1;
        ::setsockopt(s, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        a.sin_port = htons(static_cast<std::uint16_t>(port));
        const bool free = ::bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
        ::close(s);
        return free;
    }

    // On `port`, or a free one; a port taken meanwhile by another process is given up for the
    // next free one. A restart keeps its port, which the crashed server's last processes or
    // another process's short-lived socket may hold a while: it tries again once it is free.
    void start(int port = 0) {
        const auto until = Clock::now() + std::chrono::seconds(30);
        for (int attempt = 1; attempt <= 5; ++attempt) {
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
            if (!port) continue;
            while (!portFree(port) && Clock::now() < until) {
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
            }
            if (!portFree(port)) break;
        }
        throw std::runtime_error("the PostgreSQL server did not start" +
                                 (port ? " on port " + std::to_string(port) : std::string()) +
                                 "; see " + (root_ / "server.log").string());
    }

    std::filesystem::path root_, data_, bin_;
    bool durable_;
    std::string passFile_;
    int port_ = 0;
    bool running_ = false;
};

}  // namespace vez::testing
