/*
 * Hands messages out in posting order.
 */
#include "core/messages.h"

#include <utility>

namespace vez {

void MessageQueue::post(std::string text, MessageKind kind) {
    queue_.push_back(Message{std::move(text), kind});
}

Message MessageQueue::take() {
    // Moved out first, since pop_front destroys the element.
    Message m = std::move(queue_.front());
    queue_.pop_front();
    return m;
}

}  // namespace vez
