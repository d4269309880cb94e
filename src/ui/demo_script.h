#pragma once
// The demonstration's script without the window: steps that each wait for a condition, within
// a time of their own, then act. A step's wait begins when the step before it has finished
// acting, so a slow action (screenshots under Xvfb) takes nothing from the next step's time.

#include <functional>
#include <string>
#include <vector>

namespace vez::ui {

struct DemoStep {
    std::string what;
    std::function<bool()> ready;
    long long timeoutMs = 0;
    std::function<void()> act;
};

class DemoScript {
public:
    enum class State { Running, Done, Failed };

    // `began` is told of each step as it acts.
    DemoScript(std::vector<DemoStep> steps, std::function<void(const std::string&)> began);

    // One look at the step waited for, at `nowMs` on a clock that only goes forward. A
    // condition or action that throws fails the script with its message.
    State tick(long long nowMs);
    const std::string& failure() const { return failure_; }

private:
    State fail(std::string why);

    std::vector<DemoStep> steps_;
    std::function<void(const std::string&)> began_;
    std::size_t next_ = 0;
    long long waitingSince_ = -1;  // -1: the step waited for has not been looked at yet
    State state_ = State::Running;
    std::string failure_;
};

}  // namespace vez::ui
