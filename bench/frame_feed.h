#pragma once
// A test on channel 1 of a station in the benchmark's process whose frames `feedFrame` delivers:
// 33 points a frame, a new step every 1000 points and a new cycle every 4 steps.

#include <filesystem>
#include <string>

#include "core/station.h"
#include "recording/test_commands.h"

namespace vez {

class FrameFeed {
public:
    // Records into `dir`/`name`. `settingsDir`: a workstation started from one (`dir`) writes
    // the recording checkpoint after every frame.
    FrameFeed(const std::filesystem::path& dir, bool settingsDir, bool syncWrites,
              const std::string& name = "frame.txt") {
        installRecording(station);
        station.app.syncWrites = syncWrites;
        if (settingsDir) station.app.settingsDir = dir.string();
        station.programSet.programs[0].objectName = "cell";
        station.programSet.programs[0].cycleFileOn = true;
        station.deviceSteps[0][3].typeCode = 4;
        station.requests.cycles[0] = 1000;
        chooseResultFile(station, (dir / name).string());
        startTest(station, "01.02.2024 10:00:00");
    }
    void feedFrame() {
        for (int i = 0; i < 33; ++i) {
            time_ += 0.2;
            if (time_ > 200) {
                time_ = 0.2;
                if (++step_ == 7) {
                    step_ = 3;
                    ++cycle_;
                }
            }
            station.hooks.processMeasuredPoint(
                station, MeasuredPoint{0, cycle_, static_cast<std::uint8_t>(step_), 11, time_,
                                       4.0 - time_ * 0.001, -1.0, 0.02});
        }
        // The link's call after the frame's last point: the lines and the checkpoint go to
        // the files before the frame is acknowledged.
        station.hooks.recordFrameDone(station);
        // The views would grow without end; the charts keep them, the benchmark not.
        if (station.views.raw[0].lines.size() > 100000) station.views.raw[0].lines.resize(20);
    }
    Station station;

private:
    double time_ = 0;
    std::uint32_t cycle_ = 1;
    int step_ = 3;
};

}  // namespace vez
