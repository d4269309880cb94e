// Stored RAW files are outside bytes: reading one must never fail on what it holds.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "fuzz_targets.h"
#include "recording/raw_columns.h"
#include "recording/step_figures.h"
#include "recording/stored_files.h"
#include "recording/time_field.h"

int vez::fuzz::rawFuzz(const std::uint8_t* data, std::size_t size) {
    const vez::LineList lines =
        vez::decodeResultLines(std::string_view(reinterpret_cast<const char*>(data), size));
    const int cycle = vez::findCycle(lines);
    vez::validateRawView(lines, cycle == -1 ? 0 : cycle);
    // A restored view is read back by point processing too: its last step and times.
    for (int format = 0; format <= 4; ++format) {
        vez::computeStepFigures(lines, format, 1.0, true);
        if (!lines.empty())
            vez::readTimeField(vez::columnText(lines.back(), vez::kTimeColumn), format);
    }
    return 0;
}
