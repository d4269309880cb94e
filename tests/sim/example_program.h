#pragma once
// The program a channel receives for one of the example files: read and prepared by the
// workstation, packed into its program packet and decoded by the simulator's own codec.

#include <gtest/gtest.h>

#include <string>

#include "core/station.h"
#include "link/packets.h"
#include "program/prg_file.h"
#include "program/program_prepare.h"
#include "sim/packet_codec.h"

namespace vez::test {

// `cycles` > 0 replaces the program's cycle count.
inline sim::DeviceProgram exampleProgram(const std::string& name, int cycles = 0) {
    Station station;
    for (TestProgram& p : station.programSet.programs) p.master = true;
    station.device.linkUp = true;
    station.device.optionFlag = true;
    station.requests.programFlags = 0;
    EXPECT_TRUE(loadProgramInto(station, 0, std::string(VEZ_SOURCE_DIR) + "/examples/" + name))
        << name;
    if (cycles > 0) station.programSet.programs[0].cyclesText = std::to_string(cycles);
    EXPECT_TRUE(prepareProgram(station, 0).firstInvalid.empty()) << name;
    const Packet packet = buildPacket(station, packetHeader(station, PacketKind::Program, 1));
    return sim::decodeProgram(packet.data());
}

}  // namespace vez::test
