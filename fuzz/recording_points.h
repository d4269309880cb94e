#pragma once
// What the targets that restore a recording state share: a scratch directory for the result
// files, and a record frame through recording on every channel, so that a restored state that
// point processing cannot take faults at once.

#include <unistd.h>

#include <filesystem>
#include <string>

#include "core/station.h"
#include "recording/test_commands.h"

namespace vez::fuzz {

// The result files of this process, emptied after every input: the names a restored state
// holds may point anywhere.
class Scratch {
public:
    Scratch()
        : dir_(std::filesystem::temp_directory_path() /
               ("vez-fuzz-" + std::to_string(::getpid()))) {
        std::filesystem::create_directories(dir_);
    }
    ~Scratch() { std::filesystem::remove_all(dir_); }
    std::string dir() const { return dir_.string(); }
    std::string file(const std::string& name) const { return (dir_ / name).string(); }
    void clear() const {
        for (const auto& entry : std::filesystem::directory_iterator(dir_)) {
            std::filesystem::remove(entry.path());
        }
    }

private:
    std::filesystem::path dir_;
};

inline const Scratch& scratch() {
    static const Scratch dir;
    return dir;
}

// On every channel a step, the next step, the end of the cycle and the next cycle, in
// one record frame.
inline void feedPoints(vez::Station& station) {
    vez::installRecording(station);
    for (std::uint8_t c = 0; c < vez::kChannels; ++c) {
        vez::TestProgram& program = station.programSet.programs[c];
        // A channel without a result file only acknowledges; with one, it writes here.
        const std::string base = "ch" + std::to_string(c);
        if (!program.rawFileName.empty())
            program.rawFileName = scratch().file(base + "-00000001.txt");
        if (!program.clkFileName.empty()) program.clkFileName = scratch().file(base + "-CLK.txt");
        const std::uint32_t cycle = station.recording[c].lastCycle;
        const vez::MeasuredPoint points[] = {
            {c, cycle, 0, 11, 1.0, 3.9, -1.0, 0.01},
            {c, cycle, 1, 23, 2.0, 3.7, 0.0, 0.0},
            {c, cycle, 2, 2, 3.0, 3.7, 0.0, 0.0},
            {c, cycle + 1, 0, 11, 1.0, 3.9, -1.0, 0.01},
        };
        for (const vez::MeasuredPoint& p : points) station.hooks.processMeasuredPoint(station, p);
    }
    station.hooks.recordFrameDone(station);
}

}  // namespace vez::fuzz
