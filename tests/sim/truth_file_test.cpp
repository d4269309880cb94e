// The truth file keeps its point and step lines as the end-to-end tests read them, and adds
// after every step's totals a line of how far the cell had aged, which those readers skip.

#include "sim/truth_file.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "e2e/truth_reader.h"
#include "engine_run.h"
#include "scratch_dir.h"

namespace vez::sim {
namespace {

// Everything the engine sends goes to the file and to memory alike.
struct Both : PointSink {
    TruthFile& file;
    test::Recording& memory;
    Both(TruthFile& f, test::Recording& m) : file(f), memory(m) {}
    void store(const MeasuredPoint& p) override {
        file.store(p);
        memory.store(p);
    }
    void stepEnded(const StepTotals& t) override {
        file.stepEnded(t);
        memory.stepEnded(t);
    }
    void cellAged(const CellCondition& c) override {
        file.cellAged(c);
        memory.cellAged(c);
    }
};

TEST(TruthFile, EveryStepsTotalsAreFollowedByTheCellsAging) {
    const vez::testing::ScratchDir dir;
    const std::string path = dir.file("truth.txt");
    DeviceProgram program;
    program.cycles = 3;
    program.dataPeriodCode = 7;
    ProgramStep charge, discharge;
    charge.type = StepType::ChargeCc;
    charge.level = 2.5;
    charge.endVoltage = 4.1;
    charge.durationTicks = test::seconds(7200);
    discharge = charge;
    discharge.type = StepType::DischargeCc;
    discharge.level = -2.5;
    discharge.endVoltage = 3.2;
    program.steps[3] = charge;
    program.steps[4] = discharge;
    CellParameters cell = defaultCell(Chemistry::LiIon);
    cell.ageFactor = 100;
    test::Recording memory;
    {
        TruthFile file(path);
        Both both(file, memory);
        CellEngine engine(2, cell, 1);
        engine.start(program, 1, 0);
        for (Ticks t = 0; engine.reading().mode != kModeFinished; t += 1000) engine.advance(t, both);
    }
    ASSERT_EQ(memory.steps.size(), 6u);
    ASSERT_EQ(memory.conditions.size(), memory.steps.size());

    // The readers of points and steps see exactly what was sent.
    const vez::test::TruthRecord read = vez::test::readTruthFile(path);
    ASSERT_EQ(read.points.size(), memory.points.size());
    for (std::size_t k = 0; k < read.points.size(); ++k) {
        EXPECT_EQ(read.points[k].stepIndex, memory.points[k].stepIndex) << k;
        EXPECT_NEAR(read.points[k].voltage, memory.points[k].voltage, 1e-8) << k;
        EXPECT_NEAR(read.points[k].current, memory.points[k].current, 1e-8) << k;
    }
    ASSERT_EQ(read.steps.size(), memory.steps.size());

    // Each S line is followed by its A line: the same channel, cycle and step, the aging
    // growing from step to step.
    std::ifstream in(path);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) {
        if (line[0] == 'S' || line[0] == 'A') lines.push_back(line);
    }
    ASSERT_EQ(lines.size(), 2 * memory.steps.size());
    double lastCycles = 0, lastLoss = 0;
    for (std::size_t k = 0; k < memory.steps.size(); ++k) {
        SCOPED_TRACE(lines[2 * k + 1]);
        EXPECT_EQ(lines[2 * k][0], 'S');
        ASSERT_EQ(lines[2 * k + 1][0], 'A');
        std::istringstream a(lines[2 * k + 1].substr(2));
        int channel = -1, step = -1;
        std::uint32_t cycle = 0;
        double capacity = 0, ohms = 0, cycles = 0, days = 0, cycling = -1, calendar = -1, knee = -1;
        a >> channel >> cycle >> step >> capacity >> ohms >> cycles >> days >> cycling >>
            calendar >> knee;
        ASSERT_FALSE(a.fail());
        EXPECT_EQ(channel, 2);
        EXPECT_EQ(cycle, memory.steps[k].cycle);
        EXPECT_EQ(step, memory.steps[k].stepIndex);
        EXPECT_NEAR(capacity, memory.conditions[k].capacityAh, 1e-6);
        EXPECT_NEAR(ohms, memory.conditions[k].seriesOhms, 1e-9);
        EXPECT_GT(cycles, lastCycles);
        EXPECT_GT(cycling + calendar, lastLoss);
        EXPECT_EQ(knee, 0);
        EXPECT_GT(days, 0);
        lastCycles = cycles;
        lastLoss = cycling + calendar;
    }
}

}  // namespace
}  // namespace vez::sim
