#pragma once
// Messages to the operator. Libraries never show a box: they queue the exact
// text and the UI shows it after the current handler returns.

#include <deque>
#include <string>

namespace vez {

enum class MessageKind { Information, Warning, Error, Confirmation };

struct Message {
    std::string text;
    MessageKind kind = MessageKind::Information;
};

class MessageQueue {
public:
    void post(std::string text, MessageKind kind = MessageKind::Information);
    bool empty() const { return queue_.empty(); }
    std::size_t size() const { return queue_.size(); }
    // Removes and returns the oldest message; the queue must not be empty.
    Message take();
    const std::deque<Message>& pending() const { return queue_; }

private:
    std::deque<Message> queue_;
};

}  // namespace vez
