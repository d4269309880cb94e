/*
 * Runs a Python child process for as long as one object lives and exchanges everything with it
 * through a single directory. The constructor returns only once the child has put its two port
 * numbers there, so the URLs are usable from then on. Reading messages back scans the directory
 * afresh on each call and caches nothing, so a later call can return more than an earlier one.
 */
#pragma once
// The receivers of the lab's alerts for a test: a real SMTP server (Debian's python3-aiosmtpd)
// and a webhook's HTTP receiver, both in alert_receivers.py on loopback ports of their own, every
// message they take kept as a file that the test reads back.

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "file_text.h"

extern char** environ;

namespace vez::testing {

class AlertReceivers {
public:
    struct Mail {
        std::string to, messageId, text;  // text: the body, CR LF as sent
    };
    struct Hook {
        std::string path, key, contentType;
        nlohmann::json body;
    };

    // The directory must hold no ports file from an earlier run: its old numbers would be taken at
    // once, before this child has opened anything.
    explicit AlertReceivers(std::filesystem::path dir) : dir_(std::move(dir)) {
        std::filesystem::create_directories(dir_);
        const std::string script = VEZ_SOURCE_DIR "/tests/lab/alert_receivers.py";
        const std::string log = (dir_ / "receivers.log").string();
        std::vector<std::string> args = {"/usr/bin/python3", script, dir_.string()};
        std::vector<char*> argv;
        // These pointers lead into the strings of args, which therefore has to stay unchanged
        // until the spawn has returned.
        for (std::string& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, log.c_str(),
                                         O_WRONLY | O_CREAT | O_APPEND, 0644);
        // Comes after the open, since the actions run in order: stderr becomes a copy of stdout
        // once that is the log.
        posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
        const int failed = posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        if (failed != 0) throw std::runtime_error("cannot start " + script);
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        // Both numbers have to parse, so a missing file or one holding only the first means
        // another try.
        while (!(std::ifstream(dir_ / "ports") >> smtpPort_ >> httpPort_)) {
            // With WNOHANG, 0 means the child still runs; anything else ends the wait early
            // instead of after 30 s.
            if (std::chrono::steady_clock::now() > until ||
                ::waitpid(pid_, nullptr, WNOHANG) != 0) {
                throw std::runtime_error("the receivers did not start (python3-aiosmtpd?): " +
                                         slurp(log));
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
    }
    ~AlertReceivers() {
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
    }
    // A copy would kill and reap the same pid a second time.
    AlertReceivers(const AlertReceivers&) = delete;
    AlertReceivers& operator=(const AlertReceivers&) = delete;

    std::string smtpUrl() const { return "smtp://127.0.0.1:" + std::to_string(smtpPort_); }
    std::string hookUrl(const std::string& path) const {
        return "http://127.0.0.1:" + std::to_string(httpPort_) + path;
    }
    // While refusing, the SMTP server answers every message with a 451.
    void refuseMail(bool refuse) const {
        // The file's existence is the switch. Removing one that is not there is no error, so
        // repeated calls are harmless.
        if (refuse) {
            std::ofstream(dir_ / "refuse-smtp") << "451\n";
        } else {
            std::filesystem::remove(dir_ / "refuse-smtp");
        }
    }

    std::vector<Mail> mails() const {
        std::vector<Mail> out;
        for (const std::string& text : kept("mail-")) {
            Mail m;
            const std::size_t end = text.find("\r\n\r\n");
            m.text = end == std::string::npos ? "" : text.substr(end + 4);
            m.to = header(text, "X-Envelope-To");
            m.messageId = header(text, "Message-ID");
            out.push_back(std::move(m));
        }
        return out;
    }
    std::vector<Hook> hooks() const {
        std::vector<Hook> out;
        for (const std::string& text : kept("hook-")) {
            // The request body is a JSON string inside the kept JSON, hence the second parse; a
            // body that is not JSON throws.
            const auto j = nlohmann::json::parse(text);
            out.push_back({j["path"], j["key"], j["type"],
                           nlohmann::json::parse(j["body"].get<std::string>())});
        }
        return out;
    }

private:
    std::vector<std::string> kept(const std::string& prefix) const {
        std::vector<std::filesystem::path> names;
        for (const auto& e : std::filesystem::directory_iterator(dir_)) {
            const std::string name = e.path().filename().string();
            if (name.rfind(prefix, 0) == 0 && name.find(".tmp") == std::string::npos) {
                names.push_back(e.path());
            }
        }
        // Directory order is unspecified, so messages come in order of file name, compared as
        // text: "mail-10" sorts before "mail-2".
        std::sort(names.begin(), names.end());
        std::vector<std::string> texts;
        for (const auto& n : names) texts.push_back(slurp(n));
        return texts;
    }
    static std::string header(const std::string& text, const std::string& name) {
        const std::string key = name + ": ";
        // Searches backwards from the blank line, so body text cannot match and the last of
        // repeated headers wins.
        std::size_t at = text.rfind("\n" + key, text.find("\r\n\r\n"));
        // A header on the very first line has no newline before it and is checked apart; otherwise
        // +1 steps over the newline found.
        at = text.compare(0, key.size(), key) == 0 ? 0 : at == std::string::npos ? at : at + 1;
        if (at == std::string::npos) return {};
        const std::size_t end = text.find("\r\n", at);
        return text.substr(at + key.size(), end - at - key.size());
    }

    std::filesystem::path dir_;
    pid_t pid_ = 0;
    int smtpPort_ = 0, httpPort_ = 0;
};

}  // namespace vez::testing
