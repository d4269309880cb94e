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
    std::string args(const std::string& what) { return args(what, report()); }
    std::string args(const std::string& what, const std::string& reportPath) {
        return "service " + what + " --host 127.0.0.2 --port " + std::to_string(sim_->port()) +
               " --switch 127.0.0.3 --switch-port " + std::to_string(switchPort_) +
               " --speed 20 --report " + reportPath;
    }
    std::string report() const { return (dir_ / "report.txt").string(); }
    std::string partial() const { return (dir_ / "report.partial.txt").string(); }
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
    EXPECT_FALSE(fs::exists(partial()));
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

// How a run can end before its last channel.
enum class Ending { CtrlC, Terminated, AnalyzerSilent };

struct UnfinishedCase {
    const char* name;
    Ending ending;
    int status;
};

void PrintTo(const UnfinishedCase& c, std::ostream* os) { *os << c.name; }

class UnfinishedRun : public VezctlServiceTest,
                      public ::testing::WithParamInterface<UnfinishedCase> {};

// An unfinished run truncated the report file of an earlier run and wrote its own partial
// report there.
TEST_P(UnfinishedRun, LeavesAnEarlierReportAsItWasAndItsOwnLinesBeside) {
    const std::string earlier = "a report signed last week\r\n";
    { std::ofstream(report(), std::ios::binary) << earlier; }
    VezctlProcess service(args("--verify --channels 2"), err());
    // Past the header, a heading, its column header and a sample written.
    std::size_t written = 0;
    while (written < 7) {
        const auto line = service.nextLine();
        ASSERT_TRUE(line) << "it ended first: " << slurp(err());
        written = reportLinesIn(*line);
    }
    switch (GetParam().ending) {
        case Ending::CtrlC:
            service.interrupt();
            break;
        case Ending::Terminated:
            service.terminate();
            break;
        case Ending::AnalyzerSilent:
            // Longer than a step may take: the run ends on its step time-out once the
            // analyzer is back.
            sim_->pause();
            while (const auto line = service.nextLine()) {
                if (line->find("  60s  ") != std::string::npos) break;
            }
            sim_->resume();
            break;
    }
    const Result r = service.wait();
    EXPECT_EQ(r.status, GetParam().status) << slurp(err());
    EXPECT_NE(r.out.find("partial report: " + partial() + " (the run did not complete)"),
              std::string::npos)
        << r.out;
    EXPECT_EQ(slurp(report()), earlier);
    const auto lines = readTextFile(partial());
    ASSERT_TRUE(lines);
    EXPECT_GE(lines->size(), written) << "every line written before the end is kept";
    const test::ReportCheck check = test::checkReport(*lines, test::ReportKind::Verification);
    EXPECT_EQ(check.problem, "");
    EXPECT_FALSE(check.complete) << "the run stopped halfway";
    EXPECT_EQ((*lines)[1], "ПОВЕРКА");
    EXPECT_EQ((*lines)[3], "*** КАНАЛ №2 *****************************");
}

INSTANTIATE_TEST_SUITE_P(Endings, UnfinishedRun,
                         ::testing::Values(UnfinishedCase{"CtrlC", Ending::CtrlC, 130},
                                           UnfinishedCase{"Terminated", Ending::Terminated, 130},
                                           UnfinishedCase{"AnalyzerSilentPastTheStepTimeOut",
                                                          Ending::AnalyzerSilent, 1}),
                         [](const auto& info) { return std::string(info.param.name); });

// A report path in a missing directory let the whole calibration change the analyzer before
// the report was found impossible to write.
TEST_F(VezctlServiceTest, AReportThatCannotBeWrittenStopsItBeforeTheAnalyzerHearsOfIt) {
    const struct {
        std::string path, why;
    } cases[] = {{(dir_ / "no_such_dir" / "r.txt").string(), "No such file or directory"},
                 {dir_.string(), "Is a directory"}};
    for (const auto& c : cases) {
        const Result r = vezctl(args("--calibrate --channels 1", c.path), err());
        EXPECT_EQ(r.status, 1);
        EXPECT_NE(slurp(err()).find("the report cannot be written to " + c.path + ": " + c.why),
                  std::string::npos)
            << slurp(err());
    }
    EXPECT_NE(sim_->stop().find(", connections 0,"), std::string::npos)
        << "nothing reached the analyzer";
}

// What cannot be served is said before the run starts: a channel beyond the model's waited 15 s
// and was called "not idle"; a port that could not be opened was never named, the run timed
// out on its first step.
TEST_F(VezctlServiceTest, WhatCannotBeServedIsNamedBeforeTheRun) {
    const std::string com = (dir_ / "com").string();
    const struct {
        const char* options;
        std::string message;
    } cases[] = {
        {"--channels 3", "channel 3 does not exist on a VUR-02 (channels 1..2)"},
        {"--channels 1,8", "channel 8 does not exist on a VUR-02 (channels 1..2)"},
        {"--channels 1 --meter-com 9",
         "the meter's port COM 9 (" + com + "/COM9) cannot be opened"},
        {"--channels 1 --supply-com 12",
         "the supply's port COM 12 (" + com + "/COM12) cannot be opened"},
    };
    for (const auto& c : cases) {
        const Result r = vezctl(args(std::string("--verify ") + c.options), err());
        const std::string said = slurp(err());
        EXPECT_EQ(r.status, 1) << c.options;
        EXPECT_NE(said.find("vezctl service: " + c.message + "\n"), std::string::npos) << said;
        EXPECT_EQ(said.find("Поверка прервана"), std::string::npos) << "no run: " << said;
        EXPECT_FALSE(fs::exists(report()));
        EXPECT_FALSE(fs::exists(partial()));
    }
}

}  // namespace
}  // namespace vez
