/*
 * Prints the program packet that a .prg file gives for one channel, as rows of hex bytes, with a
 * local Station standing in for a connected analyzer. The station's state is set first, then the
 * file is loaded, prepared and built into the packet.
 */
#include "packet_command.h"

#include <cstdio>

#include "link/packets.h"
#include "options.h"
#include "program/program_prepare.h"
#include "program_file_check.h"

namespace vez::ctl {

int packetCommand(const std::vector<std::string>& args) {
    const Options opt(args, {"--prg", "--channel"}, {});
    const std::string path = opt.required("--prg");
    // Channels count from 1 outside and from 0 inside: "--channel 3" gives index 2 here, and the
    // packet header gets 3 again.
    const int channel = static_cast<int>(opt.number("--channel", 1, 1, kChannels)) - 1;

    // Every channel a master alone in its group, the link up, the option flag set and
    // no start option ticked.
    Station station;
    for (TestProgram& p : station.programSet.programs) p.master = true;
    station.device.linkUp = true;
    station.device.optionFlag = true;
    station.requests.programFlags = 0;
    station.programSet.selected = channel;

    if (auto problem = loadProgramChecked(station, channel, path)) {
        std::fprintf(stderr, "vezctl packet: %s\n", problem->c_str());
        return 1;
    }
    const ProgramCheck check = prepareProgram(station, channel);
    // Both refusals come before the first byte is printed, so stdout stays empty when the exit
    // code is 1.
    if (!check.firstInvalid.empty()) {
        std::fprintf(stderr, "vezctl packet: the program cannot be started: %s is invalid\n",
                     check.firstInvalid.c_str());
        return 1;
    }
    const Packet packet = buildPacket(station, packetHeader(station, PacketKind::Program, channel + 1));
    for (std::size_t row = 0; row < packet.size() / 16; ++row) {
        for (std::size_t i = 0; i < 16; ++i) {
            std::printf(i ? " %02X" : "%02X", packet[row * 16 + i]);
        }
        std::printf("\n");
    }
    return 0;
}

}  // namespace vez::ctl
