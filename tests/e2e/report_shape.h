#pragma once
// The calibration report's numbers are noise; the shape of each line, its texts and field
// widths, is not.

#include <string>

namespace vez::test {

inline std::string shapeOf(std::string line) {
    for (char& c : line) {
        if ((c >= '0' && c <= '9') || c == '.' || c == '-') c = '#';
    }
    return line;
}

inline const char* kCalibrationReportExample =
    VEZ_SOURCE_DIR "/tests/e2e/golden/calibration-report.txt";

}  // namespace vez::test
