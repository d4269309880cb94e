// Arbitrary bytes as what the lab's ingester reads besides the points of RAW parts: the live state
// file, lines of the events log, the first bytes of a CLK file or a RAW part as a test's header,
// and lines of a CLK file as rows, in each time format.
#include <string>
#include <string_view>

#include "fuzz_targets.h"
#include "lab/clk_rows.h"
#include "lab/db_text.h"
#include "lab/test_header.h"
#include "recording/live_state_file.h"

int vez::fuzz::labFuzz(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    if (const auto state = parseLiveState(bytes)) {
        // What the workstation writes of it reads back the same.
        const std::string text = liveStateText(*state);
        const auto again = parseLiveState(text);
        if (!again || liveStateText(*again) != text) __builtin_trap();
        liveEvents(*state, *again);
    }
    lab::readTestHeader(bytes, true);
    lab::readTestHeader(bytes, false);
    std::string row;
    for (std::size_t from = 0; from < bytes.size();) {
        const std::size_t end = std::min(bytes.find('\n', from), bytes.size());
        const std::string_view line = bytes.substr(from, end - from);
        if (const auto event = parseEventLine(line)) lab::isDatabaseText(event->detail);
        for (int format = 0; format < 5; ++format) {
            row.clear();
            if (lab::appendClkFields(row, line, format) && !lab::isDatabaseText(row)) {
                __builtin_trap();  // a row the database would refuse
            }
        }
        from = end + 1;
    }
    return 0;
}
