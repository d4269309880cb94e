#pragma once
// A fixed set of threads running jobs in the order given, with a bound on the jobs waiting: the
// work a request needs (a database query, a file) never runs on the threads that read and write
// sockets, so a slow query delays only the requests behind it, never a connection's bytes.

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace vez::dashboard {

class JobQueue {
public:
    JobQueue(int threads, std::size_t maxWaiting);
    ~JobQueue();
    JobQueue(const JobQueue&) = delete;
    JobQueue& operator=(const JobQueue&) = delete;

    // false when it is full or finished: the job is not taken.
    bool post(std::function<void()> job);
    // Takes no more; runs what waits, then ends the threads.
    void finish();

private:
    void work();

    std::size_t maxWaiting_;
    std::deque<std::function<void()>> waiting_;
    bool finished_ = false;
    std::mutex mutex_;
    std::condition_variable ready_;
    std::vector<std::thread> threads_;
};

}  // namespace vez::dashboard
