#include <gtest/gtest.h>

#include "link/packets.h"
#include "program/editor.h"
#include "program/prg_file.h"
#include "program/program_prepare.h"
#include "program_test_util.h"

namespace vez {
namespace {

std::string examplePath(const std::string& name) {
    return std::string(VEZ_SOURCE_DIR) + "/examples/" + name;
}

class Example : public ::testing::TestWithParam<const char*> {};

TEST_P(Example, LoadsAndMayBeStarted) {
    Station station;
    test::makeIdle(station);
    selectChannel(station, 2, test::measureChars);
    station.programSet.programs[2].rawFileName = "/data/example";
    ASSERT_TRUE(loadProgramFile(station, examplePath(GetParam()), test::measureChars));
    const EditorView view = refreshEditor(station, test::measureChars);
    EXPECT_TRUE(view.startEnabled);
    EXPECT_TRUE(station.messages.empty());
    EXPECT_FALSE(station.editor.controls.objectName.empty());
}

INSTANTIATE_TEST_SUITE_P(Examples, Example,
                         ::testing::Values("li-ion-cc-cv-cycle.prg", "nimh-minus-du-charge.prg",
                                           "supercap-esr-cycle.prg", "pulse-discharge.prg"));

using Bytes = std::vector<std::uint8_t>;

void put(Bytes& b, std::size_t at, std::uint32_t v, int width) {
    for (int i = 0; i < width; ++i) b[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
}

// One step slot: Md, IRng, P1, P2, P3 (24 bit), byte 9.
void slot(Bytes& b, int step, int md, int range, int p1, int p2, std::uint32_t p3, int b9) {
    const std::size_t at = 24 + 10 * static_cast<std::size_t>(step - 1);
    b[at] = static_cast<std::uint8_t>(md);
    b[at + 1] = static_cast<std::uint8_t>(range);
    put(b, at + 2, static_cast<std::uint16_t>(p1), 2);
    put(b, at + 4, static_cast<std::uint16_t>(p2), 2);
    put(b, at + 6, p3, 3);
    b[at + 9] = static_cast<std::uint8_t>(b9);
}

TEST(ExamplePacket, LiIonCycleByteForByte) {
    Station station;
    ASSERT_TRUE(loadProgramInto(station, 0, examplePath("li-ion-cc-cv-cycle.prg")));
    station.programSet.programs[0].rawFileName = "/data/li-ion";
    ASSERT_TRUE(prepareProgram(station, 0).startable());
    const Packet packet = buildPacket(station, packetHeader(station, PacketKind::Program, 1));

    Bytes b(512, 0);
    b[0] = 7, b[1] = 1, b[2] = 2;  // program packet, channel 1, start flag
    put(b, 3, 100, 3);             // cycles
    b[6] = 4, b[7] = 255;          // data period "1с", every channel a master
    put(b, 10, 16000, 2);          // 2.5 V x 6400
    put(b, 12, 27200, 2);          // 4.25 V x 6400
    put(b, 14, 42181, 2);          // 2 A: 1.28e9 counts halved 20 times to 1221
    put(b, 16, 42181, 2);
    put(b, 22, 32, 2);  // dU 5 mV x 6400
    // Durations in 0.0065536 s ticks: 3 h = 1647949 ticks, > 20 bits, so 823974 with
    // exponent 1; 2 h = 1098633 -> 549316 with exponent 1; 30 min = 274658 ticks.
    const std::uint32_t h3 = 823974 + 1048576, h2 = 549316 + 1048576, m30 = 274658;
    // 1 A in range 0 is 12800 counts; 4.2 V is 26880; the top-up's 50 mA is encoded
    // in the range the charge left (0): 0.05 / 7.8125e-5 = 640. An ESR step without
    // a period still carries duration code 15 - 0 in the high nibble.
    slot(b, 1, 1, 0, 12800, 26880, h3, 0xF0);
    slot(b, 2, 3, 0, 26880, 640, h2, 0);
    slot(b, 3, 8, 7, 0, 0, m30, 0);
    slot(b, 4, 4, 0, -12800, 19200, h3, 6 + 16 * 10);  // ESR every 1 min for 1 s
    slot(b, 5, 8, 7, 0, 0, m30, 0);
    slot(b, 6, 1, 0, 12800, 26880, h3, 0xF0);
    slot(b, 7, 3, 0, 26880, 640, h2, 0);
    slot(b, 8, 8, 7, 0, 0, m30, 0);
    // 0.5 A fits range 1 exactly: 0.5 x 64000 = 32000. 3.7 V is 23680.
    slot(b, 46, 4, 1, -32000, 23680, h2, 0xF0);
    // Transmit sums: the k-th is k plus every byte before it.
    for (int k = 1; k <= 4; ++k) {
        const std::size_t at = 504 + 2 * static_cast<std::size_t>(k - 1);
        std::uint32_t sum = static_cast<std::uint32_t>(k);
        for (std::size_t i = 0; i < at; ++i) sum += b[i];
        put(b, at, sum, 2);
    }
    EXPECT_EQ(Bytes(packet.begin(), packet.end()), b);
}

}  // namespace
}  // namespace vez
