#pragma once
// The bytes of a streamed answer between the thread that makes them and the socket thread that
// sends them: a bounded buffer, so a client that reads slowly holds back the maker rather than
// growing the server's memory. The socket thread never waits on it: with nothing to send, the
// connection is set aside until the maker writes again.

#include <condition_variable>
#include <cstddef>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>

namespace vez::dashboard {

class BytePipe {
public:
    // `park` sets the connection aside (called on the socket thread, inside read());
    // `wake` brings it back (called on the maker's thread).
    BytePipe(std::size_t capacity, std::function<void()> park, std::function<void()> wake);

    // The maker's side. write() waits while the buffer is full; false once the client is gone.
    bool write(std::string_view bytes);
    void close(bool complete);

    static constexpr long kEnd = -1, kFailed = -2;
    // The socket thread's side: bytes copied, 0 when it had to park, kEnd or kFailed.
    long read(char* into, std::size_t max);
    // The connection ended: the maker stops at its next write.
    void abandon();
    // The server stops: as abandon(), and a parked connection is brought back to be closed.
    void cancel();

private:
    void wakeParked(std::unique_lock<std::mutex>& lock);

    std::size_t capacity_;
    std::function<void()> park_, wake_;
    std::string buffer_;
    std::size_t from_ = 0;
    bool closed_ = false, complete_ = false, abandoned_ = false, parked_ = false;
    std::mutex mutex_;
    std::condition_variable room_;
};

}  // namespace vez::dashboard
