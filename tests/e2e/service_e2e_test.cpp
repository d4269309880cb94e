// Calibration and verification of a two-channel analyzer end to end in simulated time: the
// simulator's channels with errors of their own, the switch on loopback TCP, the meter and
// the supply on pseudo-terminals, and the workstation's service run driving them all.

#include <gtest/gtest.h>

#include <chrono>
#include <functional>

#include "core/text_file.h"
#include "report_rules.h"
#include "scratch_dir.h"
#include "service/service_report.h"
#include "service/service_run.h"
#include "service_bench.h"

namespace vez {
namespace {

// The largest measurement and setting errors of the run summary.
std::pair<double, double> summary(const std::vector<std::string>& report) {
    const std::string& line = report.at(report.size() - 2);
    EXPECT_EQ(line.rfind("Абсолютн. максимум ошибки: ", 0), 0u) << line;
    const std::size_t at = std::string("Абсолютн. максимум ошибки: ").size();
    return {std::stod(line.substr(at, 6)), std::stod(line.substr(at + 10, 6))};
}

// Every line of a finished run's report as the report's rules lay it out.
void expectReportKeepsItsRules(const std::vector<std::string>& report, test::ReportKind kind) {
    const test::ReportCheck check = test::checkReport(report, kind);
    EXPECT_EQ(check.problem, "");
    EXPECT_TRUE(check.complete) << "ends with " << report.back();
    EXPECT_EQ(report.front(), "АНАЛИЗАТОР VUR-02 IP127.0.0.2");
}

// A whole automatic run over the chosen channels; the messages it ended with. `afterEachSecond`
// may hold up the workstation or the instruments, as a loaded machine does.
std::vector<std::string> runService(
    test::ServiceBench& bench, bool calibration,
    const std::function<void()>& afterEachSecond = [] {}) {
    Station& s = bench.bench.station;
    s.serviceRun.calibrationChosen = calibration;
    EXPECT_TRUE(bench.advanceUntil([&] { return startAllowed(s); }, 5000));
    startService(s, "15.12.2026 10:00:00");
    for (int second = 0; second < 1500 && s.serviceRun.open(); ++second) {
        bench.advance(1000);
        afterEachSecond();
    }
    EXPECT_FALSE(s.serviceRun.open());
    std::vector<std::string> texts;
    while (!s.messages.empty()) texts.push_back(s.messages.take().text);
    return texts;
}

class ServiceE2eTest : public ::testing::Test {
protected:
    Station& station() { return bench_.bench.station; }
    std::vector<std::string> run(bool calibration) { return runService(bench_, calibration); }

    test::ServiceBench bench_{"service", sim::Model::Vur02};
};

TEST_F(ServiceE2eTest, CalibrationMakesTheChannelsVerifyBetter) {
    Station& s = station();
    ASSERT_TRUE(bench_.advanceUntil([&] { return bench_.linksUp(); }, 5000));
    s.service.useSwitch = true;
    s.service.channels[0] = s.service.channels[1] = true;
    s.serviceRun.automaticChosen = true;

    EXPECT_EQ(run(false), std::vector<std::string>{"  Поверка выбранных каналов заверешена!"});
    expectReportKeepsItsRules(s.serviceReport.lines, test::ReportKind::Verification);
    const auto before = summary(s.serviceReport.lines);

    const auto wallStart = std::chrono::steady_clock::now();
    EXPECT_EQ(run(true),
              std::vector<std::string>{"  Калибровка выбранных каналов успешно заверешена!"});
    const double wallSeconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - wallStart).count();
    std::printf("2-channel calibration: %.1f s of wall time\n", wallSeconds);
    const std::vector<std::string> calibration = s.serviceReport.lines;
    expectReportKeepsItsRules(calibration, test::ReportKind::Calibration);
    EXPECT_EQ(calibration.back(), "Канал №2 откалиброван!");

    EXPECT_EQ(run(false), std::vector<std::string>{"  Поверка выбранных каналов заверешена!"});
    expectReportKeepsItsRules(s.serviceReport.lines, test::ReportKind::Verification);
    const auto after = summary(s.serviceReport.lines);
    EXPECT_LT(after.first, before.first);
    EXPECT_LT(after.second, before.second);
    EXPECT_LT(after.first, 0.02) << "within the sensor tolerance";

    // Saved and read back line for line.
    s.serviceReport.lines = calibration;
    const vez::testing::ScratchDir dir;
    ASSERT_TRUE(saveReport(s, dir.file("calibration.txt")));
    EXPECT_EQ(readTextFile(dir.file("calibration.txt")), calibration);
}

// vezctl service --verify --channels 1,3,8 --speed 20 on a DUR-08, on a machine that holds up
// now the workstation, now the simulated meter: a serial tick that came before the meter had
// answered read two replies run together, and the report showed a reference of 0 with an
// error near 100 %.
TEST(LostMeterReply, AcceleratedVerificationOnABusyMachineKeepsEveryReference) {
    test::ServiceBench bench("lost_reply", sim::Model::Dur08, 20);
    Station& s = bench.bench.station;
    ASSERT_TRUE(bench.advanceUntil([&] { return bench.linksUp(); }, 5000));
    s.service.useSwitch = true;
    for (const int channel : {1, 3, 8}) s.service.channels[channel - 1] = true;
    s.serviceRun.automaticChosen = true;

    bool workstation = true;
    const auto holdUp = [&] {
        if (workstation) {
            bench.busy(150);
        } else {
            bench.instrumentsAlive = false;
            bench.advance(300);
            bench.instrumentsAlive = true;
        }
        workstation = !workstation;
    };
    EXPECT_EQ(runService(bench, false, holdUp),
              std::vector<std::string>{"  Поверка выбранных каналов заверешена!"});
    const test::ReportCheck check =
        test::checkReport(s.serviceReport.lines, test::ReportKind::Verification);
    EXPECT_EQ(check.problem, "");
    EXPECT_TRUE(check.complete);
}

}  // namespace
}  // namespace vez
