/*
 * Each test starts from a new Station that SetUp makes ready for a remote start: link up, every
 * channel idle, its settings in the scratch directory. The start and stop builders only fill in a
 * request. A test then passes it straight to the code it checks or writes it to the inbox in
 * dir().
 */
#pragma once
// A workstation in a directory of its own with an eight-channel analyzer connected, every channel
// idle and its memory empty, and requests for it as the lab's ingester writes them.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "control/request_file.h"
#include "core/station.h"
#include "recording/test_commands.h"
#include "scratch_dir.h"

namespace vez::testing {

inline std::string exampleProgram() {
    // Binary mode keeps the file's line endings as they are, so the request carries its exact
    // bytes.
    std::ifstream in(std::string(VEZ_SOURCE_DIR) + "/examples/li-ion-cc-cv-cycle.prg",
                     std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class ControlTest : public ::testing::Test {
protected:
    void SetUp() override {
        installRecording(station);
        station.app.settingsDir = dir();
        station.app.syncWrites = false;
        station.device.deviceType = 21;
        station.device.linkUp = true;
        for (ChannelState& ch : station.channels) ch.mode = kModeIdle;
    }

    std::string dir() const { return scratch.path().string(); }
    bool exists(const std::string& name) const {
        return std::filesystem::exists(scratch.path() / name);
    }

    // Channels count from 1 here but from 0 in the station's arrays: channel 3 is channels[2].
    control::RemoteRequest start(long long id, int channel, std::string file = "cell.txt") const {
        control::RemoteRequest r;
        r.id = id;
        r.channel = channel;
        r.requestedBy = "ivanova";
        r.objectName = "NMC 18650 #12";
        r.resultFile = std::move(file);
        r.programName = "li-ion-cc-cv-cycle.prg";
        r.program = exampleProgram();
        return r;
    }
    control::RemoteRequest stop(long long id, int channel) const {
        control::RemoteRequest r;
        r.id = id;
        r.channel = channel;
        r.action = control::RequestAction::Stop;
        r.requestedBy = "ivanova";
        return r;
    }

    // Empties the station's queue, so a second call returns only what was posted since.
    std::vector<std::string> messages() {
        std::vector<std::string> texts;
        while (!station.messages.empty()) texts.push_back(station.messages.take().text);
        return texts;
    }

    // Declared before the station and so destroyed after it.
    ScratchDir scratch;
    Station station;
};

}  // namespace vez::testing
