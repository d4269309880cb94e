// Stored CLK files are outside bytes: counting their usable cycle lines must never
// fail on what they hold.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "fuzz_targets.h"
#include "recording/stored_files.h"

int vez::fuzz::clkFuzz(const std::uint8_t* data, std::size_t size) {
    const vez::LineList lines =
        vez::decodeResultLines(std::string_view(reinterpret_cast<const char*>(data), size));
    vez::countCycleLines(lines);
    return 0;
}
