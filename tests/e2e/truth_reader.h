/*
 * Sorts lines by their first letter into points, step totals and the acknowledged count, each list
 * in file order, and returns an empty record when the file cannot be opened.
 */
#pragma once
// Reads the truth file `vez-sim --truth` writes: every stored point and every step's totals.

#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "sim/channel_engine.h"
#include "sim/wire.h"

namespace vez::test {

struct TruthRecord {
    std::vector<sim::MeasuredPoint> points;
    std::vector<sim::StepTotals> steps;
    // How many of `points`, from the first, the workstation acknowledged.
    std::size_t released = 0;
};

inline TruthRecord readTruthFile(const std::filesystem::path& path) {
    TruthRecord t;
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line)) {
        // substr(2) throws on a line shorter than two characters, so blank lines must be dropped
        // before it.
        if (line.size() < 2) continue;
        std::istringstream s(line.substr(2));
        if (line[0] == 'R') {
            s >> t.released;
            continue;
        }
        if (line[0] != 'P' && line[0] != 'S') continue;
        // Read as int because >> into a uint8_t takes a single character: the text 3 would become
        // 51.
        int channel = 0, step = 0, mode = 0, range = 0;
        if (line[0] == 'P') {
            sim::MeasuredPoint p;
            double time = 0;
            s >> channel >> p.cycle >> step >> mode >> time >> p.voltage >> p.current >> p.esr >> range;
            p.range = static_cast<std::uint8_t>(range);
            p.channel = static_cast<std::uint8_t>(channel);
            p.stepIndex = static_cast<std::uint8_t>(step);
            p.mode = static_cast<std::uint8_t>(mode);
            // Rounded to the nearest tick, since a quotient such as 2.9999999 would otherwise be
            // cut to 2 instead of 3.
            p.stepTicks = static_cast<std::uint64_t>(std::llround(time / sim::kTickSeconds));
            t.points.push_back(p);
        } else {
            sim::StepTotals st;
            s >> channel >> st.cycle >> step >> st.seconds >> st.chargeAh >> st.energyWh;
            st.channel = static_cast<std::uint8_t>(channel);
            st.stepIndex = static_cast<std::uint8_t>(step);
            t.steps.push_back(st);
        }
    }
    return t;
}

}  // namespace vez::test
