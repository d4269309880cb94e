#pragma once
// A deadline for a request's line and headers: a connection that has not sent them whole within
// it, from its opening or from its last answer, is shut down. A client that sends a header line
// now and then would otherwise hold its connection for as long as it likes.

#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <thread>

namespace vez::dashboard {

class HeaderWatch {
public:
    explicit HeaderWatch(std::chrono::seconds limit);
    ~HeaderWatch();
    HeaderWatch(const HeaderWatch&) = delete;
    HeaderWatch& operator=(const HeaderWatch&) = delete;

    // `connection` names the connection until closed(); `fd` is its socket.
    void opened(const void* connection, int fd);
    void headersDone(const void* connection);
    // Its answer is sent: the next request's headers are waited for from now.
    void answered(const void* connection);
    // Called before its socket is closed.
    void closed(const void* connection);

private:
    void watch();

    struct Watched {
        int fd = -1;
        bool waiting = true;
        std::chrono::steady_clock::time_point since;
    };
    std::chrono::seconds limit_;
    std::map<const void*, Watched> connections_;
    bool stopping_ = false;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::thread thread_;
};

}  // namespace vez::dashboard
