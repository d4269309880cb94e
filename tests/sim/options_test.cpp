/*
 * Turns lists of command-line words into Options with parseOptions and compares the result field
 * by field, without starting a simulator. Simulator settings and faults are read straight from the
 * parsed value, while cell settings are seen through cellParameters, which builds the cell that
 * --cell describes, and channelCells, which builds the list for the channels. One test pins
 * defaults, the next sets options to chosen values, and the last expects bad input to throw. Each
 * test parses its own lists, so no state passes between them.
 */
#include "sim/options.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace vez::sim {
namespace {

TEST(Options, DefaultsAreAnEightChannelAnalyzerOnTheStandardPort) {
    // An empty list is a valid command line: no option is mandatory.
    const Options o = parseOptions({});
    EXPECT_EQ(o.simulator.address, "127.0.0.1");
    EXPECT_EQ(o.simulator.port, 5003);
    EXPECT_EQ(modelInfo(o.simulator.device.model).channels, 8);
    EXPECT_EQ(o.simulator.statusPeriod, std::chrono::milliseconds(100));
    EXPECT_EQ(o.simulator.speed, 1.0);
    // New 18650s of 2.5 Ah, aging at the pace of real ones.
    const CellParameters cell = cellParameters(o);
    EXPECT_EQ(cell.chemistry, Chemistry::LiIon);
    EXPECT_EQ(cell.capacityAh, 2.5);
    EXPECT_EQ(cell.agedCycles, 0.0);
    EXPECT_EQ(cell.ageFactor, 1.0);
    EXPECT_EQ(cell.kneeCycles, 0.0);
}

TEST(Options, EveryOptionIsReadAndDocumented) {
    // Values come both as a separate word and joined by an equals sign, as in --port=5004, so both
    // spellings stay covered. Where the test above pins a default, the value here differs from it,
    // such as port 5004 against 5003, so an option accepted but ignored would fail.
    const Options o = parseOptions({"--address",
                                    "127.0.0.2",
                                    "--port=5004",
                                    "--model",
                                    "VUR-02",
                                    "--status-ms",
                                    "50",
                                    "--speed",
                                    "1000",
                                    "--cell",
                                    "nimh",
                                    "--capacity-ah",
                                    "1.5",
                                    "--soc",
                                    "0.2",
                                    "--truth",
                                    "t.txt",
                                    "--drop-after",
                                    "40",
                                    "--silent-after",
                                    "7",
                                    "--foreign-bytes",
                                    "100",
                                    "--split-every",
                                    "3",
                                    "--restart-clock-at",
                                    "60",
                                    "--seed",
                                    "9",
                                    "--warm-up",
                                    "12.5",
                                    "--cells",
                                    "supercap,li-ion",
                                    "--age-factor",
                                    "4",
                                    "--aged",
                                    "300",
                                    "--knee",
                                    "900"});
    EXPECT_EQ(o.simulator.address, "127.0.0.2");
    EXPECT_EQ(o.simulator.port, 5004);
    EXPECT_EQ(modelInfo(o.simulator.device.model).typeCode, 20);
    EXPECT_EQ(o.simulator.statusPeriod, std::chrono::milliseconds(50));
    EXPECT_EQ(o.simulator.speed, 1000.0);
    const CellParameters cell = cellParameters(o);
    EXPECT_EQ(cell.chemistry, Chemistry::NiMH);
    EXPECT_EQ(cell.capacityAh, 1.5);
    EXPECT_EQ(cell.initialSoc, 0.2);
    EXPECT_EQ(o.truthPath, "t.txt");
    const Faults& f = o.simulator.faults;
    EXPECT_EQ(f.dropAfterFrames, 40);
    EXPECT_EQ(f.silentAfterFrames, 7);
    EXPECT_EQ(f.foreignBytes, 100u);
    EXPECT_EQ(f.splitEvery, 3);
    EXPECT_EQ(*f.restartClockAt, 60.0);
    EXPECT_EQ(f.seed, 9u);
    // --warm-up is given in seconds and may have a fraction: 12.5 becomes 12500 ms, while
    // --status-ms is already in milliseconds.
    EXPECT_EQ(o.simulator.warmUp, std::chrono::milliseconds(12500));
    const auto cells = channelCells(o);
    // The size is asserted, not just expected, because the lines below index up to cells[2].
    ASSERT_EQ(cells.size(), 3u);  // channels 1 and 2, then the rest
    EXPECT_EQ(cells[0].chemistry, Chemistry::Supercap);
    EXPECT_EQ(cells[1].chemistry, Chemistry::LiIon);
    EXPECT_EQ(cells[2].chemistry, Chemistry::NiMH);
    // --capacity-ah reaches the channels named in --cells too, not just the cell that --cell
    // describes.
    EXPECT_EQ(cells[0].capacityAh, 1.5);
    for (const CellParameters& c : cells) {
        EXPECT_EQ(c.ageFactor, 4.0);
        EXPECT_EQ(c.agedCycles, 300.0);
        EXPECT_EQ(c.kneeCycles, 900.0);
    }
    // A smaller cell of the same design has the larger resistance.
    EXPECT_NEAR(cell.seriesOhms, defaultCell(Chemistry::NiMH).seriesOhms * 2.0 / 1.5, 1e-12);
    // This list is kept by hand: an option added to the parser gets no check against the help text
    // until its name is added here.
    for (const char* name :
         {"--address", "--port", "--model", "--status-ms", "--speed", "--cell", "--capacity-ah",
          "--soc", "--truth", "--drop-after", "--silent-after", "--foreign-bytes", "--split-every",
          "--restart-clock-at", "--seed", "--warm-up", "--cells", "--age-factor", "--aged",
          "--knee", "--help"}) {
        EXPECT_NE(helpText().find(name), std::string::npos) << name;
    }
}

TEST(Options, BadInputIsRejectedByName) {
    // Each inner list is one command line with a single mistake. 70000 does not fit a 16-bit port
    // and would wrap to 4464 if cut down; 4 and 1001 lie on either side of the 50 ms accepted
    // above; the lone --port lacks its value; the doubled comma leaves an empty entry between two
    // good ones.
    for (const auto& args : std::vector<std::vector<std::string>>{{"--model", "XYZ"},
                                                                  {"--port", "70000"},
                                                                  {"--speed", "fast"},
                                                                  {"--status-ms", "4"},
                                                                  {"--status-ms", "1001"},
                                                                  {"--port"},
                                                                  {"--cells", "supercap,,nimh"},
                                                                  {"--age-factor", "-1"},
                                                                  {"--aged", "many"},
                                                                  {"--what"}}) {
        // args[0] tells which command line failed to throw.
        EXPECT_THROW(parseOptions(args), std::invalid_argument) << args[0];
    }
}

}  // namespace
}  // namespace vez::sim
