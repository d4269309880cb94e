// Arbitrary bytes as Recording.chk beside a station whose eight channels record into the
// scratch directory; "@" in the input stands for that directory, so that mutated files still
// name those tests and get applied. The start-up restore reads it, cuts the files it names
// and restores the views; then measured points go through recording on every channel.
#include <fstream>
#include <string>

#include "fuzz_targets.h"
#include "recording/checkpoint.h"
#include "recording_points.h"

int vez::fuzz::checkpointFuzz(const std::uint8_t* data, std::size_t size) {
    std::string text(reinterpret_cast<const char*>(data), size);
    for (std::size_t at = text.find('@'); at != std::string::npos; at = text.find('@', at)) {
        text.replace(at, 1, scratch().dir());
        at += scratch().dir().size();
    }
    std::ofstream(scratch().file(kCheckpointFileName), std::ios::binary) << text;
    {
        vez::Station station;
        station.app.settingsDir = scratch().dir();
        for (int c = 0; c < vez::kChannels; ++c) {
            vez::TestProgram& program = station.programSet.programs[static_cast<std::size_t>(c)];
            const std::string base = "ck" + std::to_string(c + 1);
            program.rawFileName = scratch().file(base + "-00000001.txt");
            program.clkFileName = scratch().file(base + "-CLK.txt");
        }
        vez::restoreRecording(station);
        feedPoints(station);
    }
    scratch().clear();
    return 0;
}
