// Arbitrary bytes as what the workstation reads of remote control: a request file in its inbox
// (written by the lab's ingester from the database's rows) and lines of its own journal.
#include <algorithm>
#include <string>
#include <string_view>

#include "control/request_file.h"
#include "control/request_journal.h"
#include "fuzz_targets.h"

int vez::fuzz::controlFuzz(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    if (const auto request = control::parseRequest(bytes)) {
        // A request that reads is one the ingester could have written: it writes back the same.
        const auto text = control::requestText(*request);
        if (!text || *text != bytes) __builtin_trap();
    }
    for (std::size_t from = 0; from < bytes.size();) {
        const std::size_t end = std::min(bytes.find('\n', from), bytes.size());
        if (const auto line = control::parseJournalLine(bytes.substr(from, end - from))) {
            const std::string again = control::journalLine(*line);
            const auto back = control::parseJournalLine(again.substr(0, again.size() - 1));
            if (!back || back->id != line->id || back->step != line->step) __builtin_trap();
        }
        from = end + 1;
    }
    return 0;
}
