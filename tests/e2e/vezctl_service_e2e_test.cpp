// vezctl service as the operator runs it, against vez-sim with its switch and its
// instruments on pseudo-terminals, accelerated.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "../vezctl/run_vezctl.h"
#include "core/text_file.h"
#include "report_rules.h"
#include "sim_process.h"

namespace vez {
namespace {

namespace fs = std::filesystem;

class VezctlServiceTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() /
               ("vez_ctl_service_" + std::to_string(::getpid()) + "_" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir_);
        fs::create_directories(dir_ / "com");
        sim_ = std::make_unique<test::SimProcess>(std::vector<std::string>{
            "--model", "VUR-02", "--switch-address", "127.0.0.3", "--switch-port", "0", "--com-dir",
            (dir_ / "com").string(), "--status-ms", "20"});
        switchPort_ = sim_->nextAnnouncedPort();
        ::setenv("VEZ_COM_DIR", (dir_ / "com").c_str(), 1);
        ::setenv("VEZ_ACCESS_CODE", "8203", 1);
    }
    void TearDown() override {
        sim_.reset();
        fs::remove_all(dir_);
    }
    std::string args(const std::string& what) {
        return "service " + what + " --host 127.0.0.2 --port " + std::to_string(sim_->port()) +
               " --switch 127.0.0.3 --switch-port " + std::to_string(switchPort_) +
               " --speed 20 --report " + report();
    }
    std::string report() const { return (dir_ / "report.txt").string(); }
    std::string err() const { return (dir_ / "err.txt").string(); }

    fs::path dir_;
    std::unique_ptr<test::SimProcess> sim_;
    int switchPort_ = 0;
};

TEST_F(VezctlServiceTest, CalibratesBothChannelsAndSavesTheReport) {
    const Result r = vezctl(args("--calibrate --channels 1,2"), err());
    EXPECT_EQ(r.status, 0) << slurp(err());
    EXPECT_NE(r.out.find("channel 2  step "), std::string::npos) << "progress once a second";
    EXPECT_NE(r.out.find("report: " + report()), std::string::npos);
    EXPECT_NE(slurp(err()).find("  Калибровка выбранных каналов успешно заверешена!"),
              std::string::npos);
    const auto lines = readTextFile(report());
    ASSERT_TRUE(lines);
    const test::ReportCheck check = test::checkReport(*lines, test::ReportKind::Calibration);
    EXPECT_EQ(check.problem, "");
    EXPECT_TRUE(check.complete);
    EXPECT_EQ((*lines)[0], "АНАЛИЗАТОР VUR-02 IP127.0.0.2");
    EXPECT_EQ(lines->back(), "Канал №2 откалиброван!");
}

TEST_F(VezctlServiceTest, AWrongAccessCodeFromTheInputStopsIt) {
    ::unsetenv("VEZ_ACCESS_CODE");
    const fs::path code = dir_ / "code.txt";
    { std::ofstream(code) << "1234\n"; }
    const Result r = vezctl(args("--verify --channels 1") + " < " + code.string(), err());
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(slurp(err()).find("the access code is wrong"), std::string::npos);
    EXPECT_FALSE(fs::exists(report()));
}

// The report lines a progress line counts: "channel 2  step 5  4s  ...  (9 report lines)".
std::size_t reportLinesIn(const std::string& progress) {
    const std::size_t open = progress.rfind('(');
    return open == std::string::npos ? 0 : std::stoul(progress.substr(open + 1));
}

TEST_F(VezctlServiceTest, CtrlCAbortsTheRunAndKeepsTheReport) {
    VezctlProcess service(args("--verify --channels 2"), err());
    // Ctrl-C once the run is under way: past the header, a heading, its column header and a
    // sample written.
    std::size_t written = 0;
    while (written < 7) {
        const auto line = service.nextLine();
        ASSERT_TRUE(line) << "it ended first: " << slurp(err());
        written = reportLinesIn(*line);
    }
    service.interrupt();
    EXPECT_EQ(service.wait().status, 130) << slurp(err());
    EXPECT_NE(slurp(err()).find("aborting..."), std::string::npos);
    const auto lines = readTextFile(report());
    ASSERT_TRUE(lines);
    EXPECT_GE(lines->size(), written) << "every line written before Ctrl-C is kept";
    const test::ReportCheck check = test::checkReport(*lines, test::ReportKind::Verification);
    EXPECT_EQ(check.problem, "");
    EXPECT_FALSE(check.complete) << "the run stopped halfway";
    EXPECT_EQ((*lines)[1], "ПОВЕРКА");
    EXPECT_EQ((*lines)[3], "*** КАНАЛ №2 *****************************");
}

}  // namespace
}  // namespace vez
