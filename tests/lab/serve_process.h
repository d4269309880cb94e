#pragma once
// `vezctl serve` as a process of its own on a free loopback port, and an HTTP client for it.

#include <httplib.h>

#include <chrono>
#include <fstream>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "e2e/recorder_process.h"

namespace vez::testing {

class ServeProcess {
public:
    ServeProcess(std::vector<std::string> args, std::string log) : log_(std::move(log)) {
        args.insert(args.end(), {"--listen", "127.0.0.1:0"});
        process_ = std::make_unique<test::RecorderProcess>(args, log_, "serve");
        const std::string said = "dashboard at http://127.0.0.1:";
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (std::chrono::steady_clock::now() < until) {
            const std::string text = output();
            if (const std::size_t at = text.find(said); at != std::string::npos) {
                port_ = std::stoi(text.substr(at + said.size()));
                return;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        throw std::runtime_error("vezctl serve did not start: " + output());
    }
    int port() const { return port_; }
    std::string url() const { return "http://127.0.0.1:" + std::to_string(port_); }
    std::unique_ptr<httplib::Client> client() const {
        auto c = std::make_unique<httplib::Client>("127.0.0.1", port_);
        c->set_read_timeout(60);
        // The targets go out as the tests write them, escapes and all.
        c->set_url_encode(false);
        return c;
    }
    std::string output() const {
        std::ifstream in(log_);
        std::stringstream all;
        all << in.rdbuf();
        return all.str();
    }
    int stop() { return process_->stop(SIGTERM); }
    bool running() { return process_->running(); }
    // The most memory it has held so far, in kB.
    long peakKb() const { return process_->peakKb(); }

private:
    std::string log_;
    std::unique_ptr<test::RecorderProcess> process_;
    int port_ = 0;
};

}  // namespace vez::testing
