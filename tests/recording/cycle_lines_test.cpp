// Step and cycle lines of the CLK view, fed through point processing.
#include <gmock/gmock.h>

#include "recording/raw_columns.h"
#include "recording_fixture.h"

namespace vez::testing {
namespace {

// Zero-based start and width of each field. A step line ends with ESRd at 77 + 7 = 84 characters;
// a cycle line goes on to 98 + 6 = 104.
constexpr Column kCapacitance{62, 8}, kEsrc{70, 7}, kEsrd{77, 7};
constexpr Column kDischarged{44, 9}, kLeakage{84, 8}, kEfq{92, 6}, kEfe{98, 6};

class ClkLinesTest : public RecordingTest {
protected:
    // The CLK view's body as letters: E empty, S step line, G cycle line.
    std::string layout() {
        // Cycle lines carry a cycle number too, so the general mark has to be tested before the
        // number or they would count as step lines. Header text matches none of the three and
        // leaves no letter.
        std::string letters;
        for (const std::string& line : clkView()) {
            if (line.empty())
                letters += 'E';
            else if (columnText(line, kGeneralMarkColumn) == kGeneralMark)
                letters += 'G';
            else if (readInteger(line, kCycleColumn))
                letters += 'S';
        }
        return letters;
    }
    std::vector<std::string> dataLines() {
        std::vector<std::string> lines;
        for (const std::string& line : clkView()) {
            if (readInteger(line, kCycleColumn)) lines.push_back(line);
        }
        return lines;
    }
};

TEST_F(ClkLinesTest, CapacitanceOnlyForConstantCurrentDischarge) {
    for (const auto& [mode, capacitance] : {std::pair<int, double>{11, 100.0}, {15, 0.0}}) {
        chooseAndStart();
        // 4.0 V falling by 10 mV/s at 1 A, then a last point at 2.995 V: the 90 % and
        // 10 % marks are first passed at 11 s and 91 s.
        for (int t = 0; t < 100; ++t)
            feed(1, 0, static_cast<std::uint8_t>(mode), t, 4.0 - 0.01 * t, -1.0);
        feed(1, 0, static_cast<std::uint8_t>(mode), 100, 2.995, -1.0);
        // A step's line is written when the next step begins, so this point only closes step 0.
        // The cycle does not change, hence no cycle line.
        feed(1, 1, 23, 1, 3.0, 0.0);
        const auto lines = dataLines();
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_EQ(lines[0].size(), 84u);
        EXPECT_NEAR(*readNumber(lines[0], kCapacitance), capacitance, 1e-3) << mode;
    }
}

// The resistance is the voltage jump divided by the current jump, taken between the last point of
// one step and the first of the next. From 3.0 V at -1 A to 3.1 V at 0 A gives 0.1 ohm as ESRc;
// from 3.2 V at 0 A to 3.0 V at -1 A gives 0.2 ohm as ESRd. The sign of the current jump decides
// which column is filled, and the other stays 0.
TEST_F(ClkLinesTest, JumpResistancesAtStepStarts) {
    chooseAndStart();
    feed(1, 0, 11, 1, 3.5, -1.0);
    feed(1, 0, 11, 2, 3.0, -1.0);
    feed(1, 1, 23, 1, 3.1, 0.0);  // current rises by 1 A: ESRc
    feed(1, 1, 23, 2, 3.2, 0.0);
    feed(1, 0, 11, 1, 3.0, -1.0);  // falls by 1 A: ESRd
    feed(1, 1, 23, 2, 3.1, 0.0);
    const auto lines = dataLines();
    ASSERT_EQ(lines.size(), 3u);
    // The first step after the start has no step before it.
    const double expected[3][2] = {{0, 0}, {0.1, 0}, {0, 0.2}};
    for (std::size_t k = 0; k < 3; ++k) {
        EXPECT_NEAR(*readNumber(lines[k], kEsrc), expected[k][0], 1e-5) << k;
        EXPECT_NEAR(*readNumber(lines[k], kEsrd), expected[k][1], 1e-5) << k;
    }
}

// An empty line opens each cycle and a cycle line closes it. The lone point of cycle 3 completes
// cycle 2; its own empty line is not there yet.
TEST_F(ClkLinesTest, PerStepLayoutSeparatesCycles) {
    chooseAndStart();
    for (std::uint32_t cycle = 1; cycle <= 2; ++cycle) {
        for (std::uint8_t s = 0; s < 2; ++s) {
            feed(cycle, s, 11, 1, 3.9, -1.0);
            feed(cycle, s, 11, 2, 3.8, -1.0);
        }
    }
    feed(3, 0, 11, 1, 3.9, -1.0);
    EXPECT_EQ(layout(), "ESSGESSG");
}

TEST_F(ClkLinesTest, PerCycleEveryTenthCycleOfTwentyFive) {
    // In this mode the view holds cycle lines alone. Cycles 0 and 1 and the last one are kept
    // besides each tenth, which gives 0, 1, 10, 20 and 25.
    program().cycleFileMode = 1;
    program().saveEvery = 3;  // 10
    station.requests.cycles[0] = 25;
    chooseAndStart();
    feed(0, 0, 10, 1, 3.9, 0.5);
    for (std::uint32_t cycle = 1; cycle <= 25; ++cycle) {
        feed(cycle, 1, 10, 1, 3.9, 0.5);
        feed(cycle, 1, 11, 2, 3.8, -0.5);
    }
    // No cycle 26 will come to close cycle 25, so the end point has to write its line.
    feed(25, 1, 2, 3, 3.8, 0.0);  // END
    std::vector<long> cycles;
    for (const std::string& line : dataLines()) cycles.push_back(*readInteger(line, kCycleColumn));
    EXPECT_THAT(cycles, ::testing::ElementsAre(0, 1, 10, 20, 25));
    EXPECT_EQ(layout(), "GGGGG");
}

// One hour at 1 A is 1000 mAh. With 500 mAh discharged the efficiency is 500 / 1000 = 50 %, and
// the leakage is the net charge over the cycle's two hours: (1000 - 500) / 2 = 250 mA. In the last
// case 1000 mAh out of 1 mAh would be 100000 %, which is capped at 999.9, and the leakage turns
// negative: (1 - 1000) / 2 = -499.5.
TEST_F(ClkLinesTest, CycleLineEfficienciesAndLeakage) {
    const struct {
        double charge, discharge;  // A, each for one hour
        std::string_view efq, qd, leakage;
    } cases[] = {
        {1.0, 0.0, "   0.0", ".0000000", "500.000"},
        {1.0, -0.5, "  50.0", "-500.000", "250.000"},
        {0.001, -1.0, " 999.9", "-1000.00", "-499.50"},
    };
    for (const auto& c : cases) {
        chooseAndStart();
        feed(1, 0, 10, 0, 3.9, c.charge);
        feed(1, 0, 10, 3600, 3.9, c.charge);
        feed(1, 1, 11, 0, 3.9, c.discharge);
        feed(1, 1, 11, 3600, 3.9, c.discharge);
        // The first point of cycle 2 closes cycle 1, whose line is then the last in the view.
        feed(2, 0, 10, 0, 3.9, c.charge);
        const std::string& line = clkView().back();
        ASSERT_EQ(line.size(), 104u);
        EXPECT_EQ(columnText(line, kEfq), c.efq) << c.discharge;
        EXPECT_EQ(columnText(line, kEfe), c.efq) << c.discharge;  // same voltage throughout
        EXPECT_EQ(columnText(line, kDischarged), " " + std::string(c.qd)) << c.discharge;
        EXPECT_EQ(columnText(line, kLeakage), " " + std::string(c.leakage)) << c.discharge;
    }
}

}  // namespace
}  // namespace vez::testing
