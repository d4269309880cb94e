// What the analyzer itself does to a test, as a lab user meets it: its record memory
// overflowing while no workstation drains it, a test ended by the program's own limits, and
// a master channel running its slaves in parallel. Each through the link, the recorder and
// the channel monitor, against what the simulator really stored.

#include <gtest/gtest.h>

#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "core/text_file.h"
#include "link/connection_control.h"
#include "monitor/monitor_view.h"
#include "program/editor.h"
#include "program/program_prepare.h"
#include "recording/raw_columns.h"
#include "recording/test_commands.h"
#include "operator_run.h"
#include "scratch_dir.h"

namespace vez {
namespace {

constexpr int kChargeCc = 1, kDischargeCc = 4, kSweepI = 10;  // places in the step type list
constexpr int kEverySample = 0, kTenthOfASecond = 1;          // data periods
constexpr const char* kStoppedAt = "15.12.2026 11:00:00";

// A step as the operator types it, every field in the first unit of its list (А, В, с, А/с).
struct TypedStep {
    int step;  // 0-based; 3 is the first step of the cycle body
    int type;
    const char* value1;
    const char* value2;
    const char* value3;
};

// A supercapacitor of the given size, charged to 2.7 V when full.
sim::CellParameters capacitor(double farads) {
    sim::CellParameters cell = sim::defaultCell(sim::Chemistry::Supercap);
    cell.capacityAh = farads * 2.7 / 3600.0;
    return cell;
}

void expectShown(const ColouredText& shown, const std::string& text, TextColour colour,
                 const char* what) {
    EXPECT_EQ(shown.text, text) << what;
    EXPECT_EQ(static_cast<int>(shown.colour), static_cast<int>(colour)) << what;
}

// The analyzer with a capacitor on every channel, the workstation linked to it and
// recording into a directory of the test's own.
class AnalyzerConditions : public ::testing::Test {
protected:
    void link(sim::SimulatorConfig config, sim::CellParameters cell) {
        bench = std::make_unique<test::SimBench>(config, cell);
        installRecording(bench->station);
        ASSERT_TRUE(bench->advanceUntil([&] { return bench->station.device.linkUp; }, 2000));
    }
    Station& station() { return bench->station; }
    sim::Device& analyzer() { return bench->simulator().device(); }

    TestProgram& typeProgram(int c, std::initializer_list<TypedStep> steps, const char* cycles,
                             int dataPeriod) {
        TestProgram& p = station().programSet.programs[c];
        for (const TypedStep& t : steps) {
            ProgramStep& s = p.steps[t.step];
            s.typeIndex = t.type;
            s.value1Text = t.value1;
            s.value2Text = t.value2;
            s.value3Text = t.value3;
        }
        test::saveEveryCycle(p, cycles, dataPeriod);
        p.duText = "0.01";
        p.objectName = "EDLC";
        p.cycleFileOn = true;
        return p;
    }

    // "Файл..." and "Пуск" on channel c, until the analyzer runs it.
    void start(int c) { test::startTestInto(*bench, c, dir.file("cell.txt")); }
    test::CurrentScales scales(int c) { return test::currentScales(station().deviceSteps[c]); }

    // "Стоп", then the channel idle, its points fetched and its files let go.
    void stopAndDrain(int c) {
        Station& s = station();
        stopTest(s, c, kStoppedAt);
        ASSERT_TRUE(bench->advanceUntil(
            [&] {
                return s.channels[c].mode == kModeIdle &&
                       s.programSet.programs[c].rawFileName.empty();
            },
            120'000));
        EXPECT_FALSE(s.recording[c].rawFile);
        EXPECT_FALSE(s.recording[c].clkFile);
    }

    std::vector<test::RawPoint> raw() const { return test::readRawParts(dir.path(), "cell", 0); }
    std::vector<std::string> lines(const std::string& name) const {
        return readTextFile(dir.file(name)).value_or(std::vector<std::string>{});
    }

    testing::ScratchDir dir;
    std::unique_ptr<test::SimBench> bench;
};

// The operator disconnects during a test and the analyzer's memory (120 records here)
// overflows: the oldest records give way. Connected again, "Настройки" shows that an
// overflow occurred; the result files hold every point taken before the link closed and
// then every point the analyzer still had, each once, and nothing else.
TEST_F(AnalyzerConditions, MemoryOverflowWhileDisconnectedKeepsTheNewestPointsAndIsShown) {
    constexpr std::size_t kCapacity = 120;
    auto config = test::simConfig("127.0.0.2");
    config.speed = 50;
    config.device.memoryCapacity = kCapacity;
    link(config, capacitor(10));
    Station& s = station();
    const int c = 0;
    typeProgram(c, {{3, kChargeCc, "1", "2.5", "60"}, {4, kDischargeCc, "1", "1", "60"}}, "2",
                kTenthOfASecond);
    start(c);
    // The link closes while a record frame is on its way: its records stay with the analyzer.
    ASSERT_TRUE(bench->advanceUntil(
        [&] {
            const auto frame = analyzer().frameInFlight();
            return s.recording[c].pointsWritten >= 30 && frame && *frame != s.device.ackFrameNumber;
        },
        10'000));
    const MonitorView linked = monitorView(s, {});
    expectShown(linked.overflow, "НЕТ", TextColour::Green, "Переполнение: while drained");
    expectShown(linked.halfFull, "НЕТ", TextColour::Green, "Заполнение >50%: while drained");

    // "Разъединить" with automatic connection off: nobody takes the records any more.
    setAutoConnect(analyzerControl(s), false);
    closeConnection(analyzerControl(s), bench->analyzer);
    const long written = s.recording[c].pointsWritten;
    ASSERT_TRUE(bench->advanceUntil(
        [&] { return analyzer().channel(c).mode == sim::kModeFinished; }, 120'000));
    const std::uint64_t oldest = analyzer().memory().oldest();
    ASSERT_EQ(analyzer().memory().size(), kCapacity);
    ASSERT_GT(oldest, static_cast<std::uint64_t>(written) + sim::kRecordsPerFrame)
        << "the memory has let points go";
    EXPECT_FALSE(s.device.linkUp);

    // "Подключиться": the first status frame tells what happened meanwhile.
    openConnection(analyzerControl(s), bench->analyzer);
    ASSERT_TRUE(bench->advanceUntil([&] { return s.device.linkUp; }, 5000));
    const MonitorView back = monitorView(s, {});
    expectShown(back.overflow, "ПРОИЗОШЛО", TextColour::Red, "Переполнение:");
    expectShown(back.bufferOverflow, "НЕТ", TextColour::Green, "Переполнение буфера:");
    expectShown(back.halfFull, "ЕСТЬ", TextColour::Red, "Заполнение >50%:");
    EXPECT_EQ(back.recordsWaiting, std::to_string(kCapacity));
    expectShown(back.panels[c].mode, "ТЕСТ ЗАВРШ.", TextColour::Green, "the channel's mode");

    stopAndDrain(c);
    EXPECT_EQ(monitorView(s, {}).recordsWaiting, "0");
    const auto& truth = bench->truth.points;
    for (const auto& p : truth) ASSERT_EQ(p.channel, c) << "only channel 1 ran";
    const auto rawPoints = raw();
    // Before the link closed: the points then written, and perhaps the frame then in flight.
    std::size_t before = 0;
    while (before < rawPoints.size() && before < truth.size() &&
           test::holdsPoint(rawPoints[before], truth[before], scales(c))) {
        ++before;
    }
    EXPECT_GE(before, static_cast<std::size_t>(written));
    EXPECT_LE(before, static_cast<std::size_t>(written) + sim::kRecordsPerFrame);
    // After it: from the oldest record the analyzer still had to the end of the test.
    ASSERT_EQ(rawPoints.size(), before + (truth.size() - oldest));
    for (std::size_t i = before; i < rawPoints.size(); ++i) {
        ASSERT_TRUE(test::holdsPoint(rawPoints[i], truth[oldest + (i - before)], scales(c)))
            << "line " << i << ", record " << oldest + (i - before);
    }
    EXPECT_EQ(rawPoints.back().mnemonic, "END");
    EXPECT_TRUE(s.messages.empty()) << s.messages.pending().front().text;
}

// A program limit (U min, U max, ICH max) that the cell crosses: the analyzer ends the test
// in the limit's mode. The panel shows its name in red, the last RAW line carries it, and
// "Стоп" ends the recording as after any stopped test.
struct LimitCase {
    const char* name;
    TypedStep step;
    struct {
        std::string TestProgram::*field;
        const char* value;
    } limit;
    struct {
        std::uint8_t mode;
        const char* text;
        const char* mnemonic;
    } ends;
};

void PrintTo(const LimitCase& c, std::ostream* os) { *os << c.name; }

class LimitEndsTheTest : public AnalyzerConditions,
                         public ::testing::WithParamInterface<LimitCase> {};

TEST_P(LimitEndsTheTest, PanelShowsTheLimitAndTheFilesEndWithIt) {
    const LimitCase& lc = GetParam();
    auto config = test::simConfig("127.0.0.2");
    config.speed = 20;
    link(config, capacitor(50));
    Station& s = station();
    const int c = 0;
    TestProgram& p = typeProgram(c, {lc.step}, "1", kEverySample);
    p.*lc.limit.field = lc.limit.value;
    start(c);
    ASSERT_TRUE(bench->advanceUntil([&] { return s.channels[c].mode == lc.ends.mode; }, 60'000))
        << "mode " << int(s.channels[c].mode);
    const ChannelPanelView panel = monitorView(s, {}).panels[c];
    expectShown(panel.mode, lc.ends.text, TextColour::Red, "the channel's mode");
    EXPECT_TRUE(panel.stopEnabled);

    stopAndDrain(c);
    expectShown(monitorView(s, {}).panels[c].mode, "ПРОСТОЙ", TextColour::Black, "after Стоп");
    const auto& truth = bench->truth;
    ASSERT_FALSE(truth.points.empty());
    EXPECT_EQ(truth.points.back().mode, lc.ends.mode);
    const auto rawPoints = raw();
    test::expectRawMatchesTruth(rawPoints, truth.points, c, scales(c));
    ASSERT_GE(rawPoints.size(), 2u);
    EXPECT_EQ(rawPoints.back().mnemonic, lc.ends.mnemonic);
    EXPECT_NE(rawPoints[rawPoints.size() - 2].mnemonic, lc.ends.mnemonic)
        << "one point in the limit";
    test::expectStepTotalsMatch(rawPoints, truth.steps, c, 1);
    const std::string ended = std::string("Завершено пользователем: ") + kStoppedAt;
    for (const char* name : {"cell-00000001.txt", "cell-CLK.txt"}) {
        const auto text = lines(name);
        ASSERT_GE(text.size(), 2u) << name;
        EXPECT_EQ(text[text.size() - 2], "") << name;
        EXPECT_EQ(text.back(), ended) << name;
    }
    EXPECT_TRUE(s.messages.empty()) << s.messages.pending().front().text;
}

const LimitCase kLimits[] = {
    {"UMax",
     {3, kChargeCc, "1", "2.6", "60"},
     {&TestProgram::uMaxText, "2"},
     {221, "ЛМТ U МАКС.", "UHL"}},
    {"UMin",
     {3, kDischargeCc, "1", "0.2", "60"},
     {&TestProgram::uMinText, "1"},
     {220, "ЛМТ U МИН.", "ULL"}},
    {"IChMax",
     {3, kSweepI, "0.02", "0.1", "1"},
     {&TestProgram::iChMaxText, "0.5"},
     {222, "ЛМТ IC МАКС.", "ICL"}},
};

INSTANTIATE_TEST_SUITE_P(Limits, LimitEndsTheTest, ::testing::ValuesIn(kLimits),
                         [](const auto& info) { return std::string(info.param.name); });

// Channel 1 leads channels 2 and 3 in parallel on one 50 F capacitor. The operator types
// the object's current, 1.5 A; each channel drives a third of it. All three panels show the
// group's mode, voltage and their own 0.5 A; only the master records, and its RAW file
// holds every point the analyzer stored, with the channel's current, once.
TEST_F(AnalyzerConditions, MasterRunsItsSlavesInParallelAndRecordsForTheGroup) {
    auto config = test::simConfig("127.0.0.2");
    config.speed = 50;
    link(config, capacitor(50));
    Station& s = station();
    s.programSet.programs[1].master = false;
    s.programSet.programs[2].master = false;
    const int c = 0;
    typeProgram(c, {{3, kChargeCc, "1.5", "2.4", "60"}, {4, kDischargeCc, "1.5", "1.2", "60"}}, "2",
                kTenthOfASecond);
    start(c);
    ASSERT_TRUE(bench->advanceUntil(
        [&] { return s.channels[c].mode == 10 && s.recording[c].lastTime > 5; }, 60'000));
    const MonitorView running = monitorView(s, {});
    for (int k = 0; k < 3; ++k) {
        const ChannelPanelView& panel = running.panels[k];
        SCOPED_TRACE("channel " + std::to_string(k + 1));
        EXPECT_EQ(panel.scheme, k == 0 ? "Ведущий" : "Ведомый");
        expectShown(panel.mode, "CHCC", TextColour::Black, "mode");
        EXPECT_EQ(panel.cycle, "1");
        EXPECT_EQ(panel.step, "4");
        EXPECT_EQ(panel.voltage, running.panels[0].voltage);
        EXPECT_EQ(panel.rangeLabel, "I @0.5А:");
        EXPECT_EQ(panel.current, " 500.0 мА");
        EXPECT_TRUE(panel.stopEnabled);
    }
    EXPECT_EQ(running.panels[3].scheme, "Ведущий");
    expectShown(running.panels[3].mode, "ПРОСТОЙ", TextColour::Black, "channel 4");

    ASSERT_TRUE(bench->advanceUntil([&] { return s.channels[c].mode == 2; }, 120'000));
    for (int k = 0; k < 3; ++k) {
        EXPECT_EQ(monitorView(s, {}).panels[k].mode.text, "ТЕСТ ЗАВРШ.") << k + 1;
    }
    stopAndDrain(c);
    for (int k = 0; k < 3; ++k) {
        EXPECT_EQ(monitorView(s, {}).panels[k].mode.text, "ПРОСТОЙ") << k + 1;
    }

    const auto& truth = bench->truth;
    for (const auto& p : truth.points) ASSERT_EQ(p.channel, c) << "only the master records";
    // The capacitor takes the whole group's current: 1.5 A into 50 F.
    std::vector<sim::MeasuredPoint> charge;
    for (const auto& p : truth.points) {
        if (p.cycle == 1 && p.stepIndex == 3) charge.push_back(p);
    }
    ASSERT_GT(charge.size(), 100u);
    const double seconds = (charge.back().stepTicks - charge.front().stepTicks) * sim::kTickSeconds;
    EXPECT_NEAR((charge.back().voltage - charge.front().voltage) / seconds, 1.5 / 50, 0.003);

    const auto rawPoints = raw();
    test::expectRawMatchesTruth(rawPoints, truth.points, c, scales(c));
    test::expectStepTotalsMatch(rawPoints, truth.steps, c, 4);
    int charging = 0;
    for (const std::string& line : lines("cell-00000001.txt")) {
        if (line.size() < 62 || columnText(line, kModeColumn) != "CCC") continue;
        EXPECT_NEAR(readNumber(line, kCurrentColumn).value_or(0), 500.0, 0.1) << line;
        ++charging;
    }
    EXPECT_EQ(charging, static_cast<int>(charge.size()));
    for (int k = 1; k < 3; ++k) EXPECT_TRUE(s.programSet.programs[k].rawFileName.empty());
    EXPECT_TRUE(s.messages.empty()) << s.messages.pending().front().text;
}

}  // namespace
}  // namespace vez
