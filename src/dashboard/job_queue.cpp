/*
 * Worker threads share one queue, one flag and one mutex: post() adds a job and wakes a worker,
 * and finish() lets the queue drain before joining the threads.
 */
#include "dashboard/job_queue.h"

namespace vez::dashboard {

JobQueue::JobQueue(int threads, std::size_t maxWaiting) : maxWaiting_(maxWaiting) {
    for (int k = 0; k < threads; ++k) threads_.emplace_back([this] { work(); });
}

JobQueue::~JobQueue() { finish(); }

bool JobQueue::post(std::function<void()> job) {
    {
        const std::lock_guard lock(mutex_);
        if (finished_ || waiting_.size() >= maxWaiting_) return false;
        waiting_.push_back(std::move(job));
    }
    ready_.notify_one();
    return true;
}

void JobQueue::finish() {
    {
        const std::lock_guard lock(mutex_);
        finished_ = true;
    }
    ready_.notify_all();
    for (std::thread& t : threads_) {
        if (t.joinable()) t.join();
    }
}

void JobQueue::work() {
    for (;;) {
        std::function<void()> job;
        {
            std::unique_lock lock(mutex_);
            ready_.wait(lock, [this] { return finished_ || !waiting_.empty(); });
            // Empty here means finished. Jobs still waiting after finish() are run first, so none
            // that post() accepted is dropped.
            if (waiting_.empty()) return;
            job = std::move(waiting_.front());
            waiting_.pop_front();
        }
        // Runs with the mutex released, so post() and the other workers go on meanwhile. A job
        // must not let an exception out: it would terminate the process.
        job();
    }
}

}  // namespace vez::dashboard
