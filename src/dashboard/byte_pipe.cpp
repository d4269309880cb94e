/*
 * write() appends to buffer_ and read() advances from_ over it, both under mutex_; room_ wakes a
 * waiting writer, while parked_ records that the reader is owed a wake_ call. After close() the
 * bytes still buffered are read out before the end is reported, whereas abandon() and cancel()
 * make the writer give up.
 */
#include "dashboard/byte_pipe.h"

#include <algorithm>
#include <cstring>

namespace vez::dashboard {

BytePipe::BytePipe(std::size_t capacity, std::function<void()> park, std::function<void()> wake)
    : capacity_(capacity), park_(std::move(park)), wake_(std::move(wake)) {}

bool BytePipe::write(std::string_view bytes) {
    std::unique_lock lock(mutex_);
    while (!bytes.empty()) {
        room_.wait(lock, [this] { return abandoned_ || buffer_.size() - from_ < capacity_; });
        if (abandoned_) return false;
        // Dropping the read prefix makes room: with capacity 10, 10 bytes stored and 4 of them
        // read, 4 more fit after the erase.
        if (from_ > 0) {
            buffer_.erase(0, from_);
            from_ = 0;
        }
        const std::size_t n = std::min(bytes.size(), capacity_ - buffer_.size());
        buffer_.append(bytes.substr(0, n));
        bytes.remove_prefix(n);
        wakeParked(lock);
    }
    return true;
}

void BytePipe::close(bool complete) {
    std::unique_lock lock(mutex_);
    closed_ = true;
    complete_ = complete;
    wakeParked(lock);
}

void BytePipe::wakeParked(std::unique_lock<std::mutex>& lock) {
    if (!parked_) return;
    parked_ = false;
    // Outside the lock: the socket thread may be waiting for it inside read().
    lock.unlock();
    wake_();
    lock.lock();
}

long BytePipe::read(char* into, std::size_t max) {
    const std::lock_guard lock(mutex_);
    if (from_ < buffer_.size()) {
        const std::size_t n = std::min(max, buffer_.size() - from_);
        std::memcpy(into, buffer_.data() + from_, n);
        from_ += n;
        room_.notify_all();
        return static_cast<long>(n);
    }
    if (closed_) return complete_ ? kEnd : kFailed;
    // Set under the same lock that found the buffer empty, so no write can slip in between and
    // leave the connection parked beside unsent bytes.
    parked_ = true;
    park_();
    return 0;
}

void BytePipe::abandon() {
    {
        const std::lock_guard lock(mutex_);
        abandoned_ = true;
    }
    room_.notify_all();
}

void BytePipe::cancel() {
    std::unique_lock lock(mutex_);
    abandoned_ = true;
    room_.notify_all();
    wakeParked(lock);
}

}  // namespace vez::dashboard
