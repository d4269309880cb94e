#pragma once
// The password field of the service, compared with the access code away from the window's
// thread: the comparison takes a tenth of a second or more on purpose, and the 10 ms poll
// must not wait for it at every keystroke.

#include <functional>
#include <future>
#include <optional>
#include <string>

#include "core/station.h"

namespace vez {

class AccessCodeCheck {
public:
    // Runs one comparison and hands back its outcome.
    using Runner = std::function<std::future<bool>(std::function<bool()>)>;
    // On a thread of its own per comparison; a check that goes waits for the one under way.
    static Runner ownThread();

    explicit AccessCodeCheck(Runner runner = ownThread());

    // The field now holds `text`. Without a stored hash the default code is compared at once;
    // otherwise the text is compared next, after the one under way, and a later text
    // replaces one that still waits.
    void typed(const Station& station, const std::string& text);
    // Unlocks the service once a comparison matched, and starts the text that waits when
    // one ended; never waits. Call it before the service controls are shown.
    void collect(Station& station);

private:
    struct Attempt {
        std::string text, hash;
    };
    void start(Attempt attempt);

    Runner runner_;
    std::future<bool> running_;
    std::optional<Attempt> waiting_;
    bool matched_ = false;
};

}  // namespace vez
