/*
 * Walks the steps one look at a time on the caller's clock; once Done or Failed, further looks
 * change nothing.
 */
#include "ui/demo_script.h"

#include <exception>

namespace vez::ui {

DemoScript::DemoScript(std::vector<DemoStep> steps, std::function<void(const std::string&)> began)
    : steps_(std::move(steps)), began_(std::move(began)) {}

DemoScript::State DemoScript::tick(long long nowMs) {
    if (state_ != State::Running) return state_;
    if (next_ >= steps_.size()) return state_ = State::Done;
    DemoStep& s = steps_[next_];
    if (waitingSince_ < 0) waitingSince_ = nowMs;
    try {
        // Readiness is asked before the time is checked, so a step ready at its first look passes
        // even with timeoutMs 0.
        if (!s.ready()) {
            if (nowMs - waitingSince_ > s.timeoutMs) return fail("timed out: " + s.what);
            return state_;
        }
        // Advanced before acting: an action that processes events can re-enter tick(), which would
        // otherwise run the same step again.
        ++next_;
        if (began_) began_(s.what);
        s.act();
    } catch (const std::exception& e) {
        return fail(e.what());
    }
    // The next step's wait begins at its first look, after this action.
    waitingSince_ = -1;
    if (next_ >= steps_.size()) state_ = State::Done;
    return state_;
}

DemoScript::State DemoScript::fail(std::string why) {
    failure_ = std::move(why);
    return state_ = State::Failed;
}

}  // namespace vez::ui
