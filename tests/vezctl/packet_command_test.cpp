/*
 * Runs `vezctl packet` as a child process and checks both outcomes. For a usable program, the test
 * builds the same packet in-process and demands identical text. For a program with one bad field,
 * it expects a failing status, empty standard output and the field's name on standard error.
 */
#include <gtest/gtest.h>

#include <cstdio>

#include "core/text_file.h"
#include "link/packets.h"
#include "program/prg_file.h"
#include "program/program_prepare.h"
#include "run_vezctl.h"
#include "scratch_dir.h"

namespace vez {
namespace {

const std::string kExample = std::string(VEZ_SOURCE_DIR) + "/examples/nimh-minus-du-charge.prg";

TEST(VezctlPacket, PrintsThePacketOfTheProgramAsHexLines) {
    const testing::ScratchDir dir;
    const std::string err = dir.file("vezctl_packet_err");
    const Result r = vezctl("packet --prg " + kExample + " --channel 4", err);
    ASSERT_EQ(r.status, 0) << slurp(err);

    Station s;
    // Programs are indexed from 0 but channels count from 1, so channel 4 is index 3 here and 4 in
    // packetHeader.
    s.programSet.selected = 3;
    ASSERT_TRUE(loadProgramInto(s, 3, kExample));
    ASSERT_TRUE(prepareProgram(s, 3).firstInvalid.empty());
    const Packet p = buildPacket(s, packetHeader(s, PacketKind::Program, 4));
    std::string expected;
    for (std::size_t i = 0; i < p.size(); ++i) {
        char hex[4];
        std::snprintf(hex, sizeof hex, "%02X", p[i]);
        expected += hex;
        // Byte 15 ends the first row and byte 16 starts the second; a last row shorter than 16
        // bytes ends in a space, without a line feed.
        expected += (i % 16 == 15) ? "\n" : " ";
    }
    EXPECT_EQ(r.out, expected);
    EXPECT_EQ(r.out.substr(0, 9), "07 04 02 ") << "program packet for channel 4 with the start flag";
}

TEST(VezctlPacket, AnUnstartableProgramNamesItsFirstInvalidFieldAndPrintsNothing) {
    const testing::ScratchDir scratch;
    const std::string dir = scratch.path().string() + "/";
    auto lines = readTextFile(kExample);
    ASSERT_TRUE(lines.has_value());
    (*lines)[528] = "0";  // the cycle count
    const std::string bad = dir + "bad_cycles.prg";
    ASSERT_TRUE(writeTextFile(bad, *lines));
    const std::string err = dir + "vezctl_packet_err2";
    const Result r = vezctl("packet --prg " + bad + " --channel 1", err);
    EXPECT_NE(r.status, 0);
    EXPECT_TRUE(r.out.empty());
    EXPECT_NE(slurp(err).find("Edit_ClkSt"), std::string::npos) << slurp(err);
}

}  // namespace
}  // namespace vez
