/*
 * Runs access code comparisons through a runner, one at a time, and keeps at most one further
 * attempt waiting. typed() starts or queues an attempt, and collect() has to be called repeatedly
 * to take the result, start the waiting text and unlock the service.
 */
#include "core/access_code_check.h"

#include <chrono>
#include <utility>

#include "core/access_code.h"

namespace vez {

AccessCodeCheck::Runner AccessCodeCheck::ownThread() {
    return [](std::function<bool()> compare) {
        return std::async(std::launch::async, std::move(compare));
    };
}

AccessCodeCheck::AccessCodeCheck(Runner runner) : runner_(std::move(runner)) {}

void AccessCodeCheck::typed(const Station& station, const std::string& text) {
    if (station.serviceRun.serviceUnlocked || matched_) return;
    const std::string& hash = station.service.accessCodeHash;
    if (hash.empty()) {
        // Nothing to hash: the default code is a plain comparison.
        matched_ = accessCodeAccepted(text, hash);
    } else if (running_.valid()) {
        waiting_ = Attempt{text, hash};
    } else {
        start({text, hash});
    }
}

void AccessCodeCheck::start(Attempt attempt) {
    // The attempt is moved into the task, which therefore reads nothing of the station or this
    // object while it runs.
    running_ = runner_([a = std::move(attempt)] { return accessCodeAccepted(a.text, a.hash); });
}

void AccessCodeCheck::collect(Station& station) {
    using namespace std::chrono_literals;
    if (running_.valid() && running_.wait_for(0s) == std::future_status::ready) {
        matched_ = running_.get() || matched_;
        if (waiting_ && !matched_) start(std::move(*waiting_));
        // Moving from the optional leaves it engaged, so it is emptied here.
        waiting_.reset();
    }
    if (matched_) station.serviceRun.serviceUnlocked = true;
}

}  // namespace vez
