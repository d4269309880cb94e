// The service controls on "Настройки" against vez-sim's bench with its switch, meter and
// supply, in simulated time: unlocking, choosing, an automatic calibration through the
// widgets, and its report.

#include <QPlainTextEdit>
#include <QRadioButton>
#include <QTabWidget>

#include "core/text_file.h"
#include "e2e/report_rules.h"
#include "sim_window_fixture.h"
#include "window_bench.h"

namespace vez::ui::test {
namespace {

// Calibrates a channel as an operator would, through the widgets, and compares the window with the
// station's state behind it. The bench has to exist before the window opens, because
// openAndConnect() needs its port, and connectSwitch() needs an open window. After that run()
// moves both along one simulated clock, so the time limits do not depend on the machine's speed.
class ServiceWindowTest : public SimWindowTest {
protected:
    void SetUp() override {
        SimWindowTest::SetUp();
        // The base SetUp() comes first because it sets dir_, under which the bench puts its serial
        // ports.
        bench_ = std::make_unique<WindowBench>(sim::Model::Dev01, dir_ / "com");
    }
    void TearDown() override {
        // The window is destroyed here, before the bench that its links lead to.
        SimWindowTest::TearDown();
        bench_.reset();
    }
    // The window's ticks and the bench in simulated time, until `done` or `ms` have passed.
    bool run(const std::function<bool()>& done, std::int64_t ms) {
        return bench_->advanceUntil(*window_, done, ms);
    }
    void connectSwitch() {
        // The bench listens on port 0, so the system picks the port and the window must be told it
        // before connecting.
        station().switchConnection.port = bench_->switchPort();
        find<QLineEdit>("Edit_DIZE_IP")->setText("127.0.0.3");
        click("BKMTRConnect");
        ASSERT_TRUE(run([&] { return station().switchState.switchLinkUp; }, 5000));
    }
    bool visible(const char* name) { return find(name)->isVisible(); }
    bool enabled(const char* name) { return find(name)->isEnabled(); }

    std::unique_ptr<WindowBench> bench_;
};

TEST_F(ServiceWindowTest, AnAutomaticCalibrationThroughTheWidgets) {
    openAndConnect(bench_->analyzerPort());
    ASSERT_TRUE(run([&] { return station().device.deviceType != 0; }, 5000));
    connectSwitch();
    find<QTabWidget>("PageControl")->setCurrentIndex(4);
    // The page is brought up to date by calling its tick directly, with no simulated time spent.
    window_->TimerClVrfTimer();
    EXPECT_TRUE(visible("GroupBox1"));
    EXPECT_FALSE(visible("GroupB_DIZE")) << "the switch is a service control";
    EXPECT_FALSE(visible("GroupB_ClMdSlct"));
    EXPECT_FALSE(enabled("ButtonClStart"));
    EXPECT_EQ(find<QLineEdit>("EditPASSWORD")->echoMode(), QLineEdit::Password);

    // No tick runs between entering a code and the checks after it, so the field's own change must
    // show or hide the controls.
    find<QLineEdit>("EditPASSWORD")->setText("1234");
    EXPECT_FALSE(visible("GroupB_ClMdSlct"));
    find<QLineEdit>("EditPASSWORD")->setText("8203");
    EXPECT_TRUE(visible("GroupB_ClMdSlct"));
    EXPECT_TRUE(visible("GroupB_DIZE"));
    EXPECT_TRUE(visible("GroupB_ClChsSclt"));
    EXPECT_TRUE(visible("CheckB_PreCl"));
    EXPECT_FALSE(visible("GroupB_ClRprt")) << "manual is chosen";
    EXPECT_FALSE(enabled("RadioB_ClVrfAuto")) << "no instruments chosen";

    // click() toggles, so this loop counts on all four boxes starting clear.
    for (const char* box : {"CheckB_DM3068", "CheckB_M8812", "CheckB_DIZE", "CheckB_ClCh1"}) {
        click(box);
    }
    EXPECT_TRUE(enabled("RadioB_ClVrfAuto"));
    click("RadioB_Cl");
    click("RadioB_ClVrfAuto");
    EXPECT_TRUE(visible("GroupB_ClMd"));
    EXPECT_FALSE(visible("GroupB_VrfMd"));
    EXPECT_TRUE(visible("GroupB_ClRprt"));
    EXPECT_FALSE(enabled("RadioBKMTRCh1")) << "the run sets the switch in automatic mode";
    ASSERT_TRUE(run([&] { return enabled("ButtonClStart"); }, 5000));

    click("ButtonClStart");
    EXPECT_FALSE(enabled("ButtonClStart"));
    EXPECT_TRUE(enabled("ButtonClAbort"));
    EXPECT_FALSE(enabled("CheckB_ClCh1"));
    // This stops the run midway. run() ends with a display refresh, so the labels below belong to
    // this mode.
    ASSERT_TRUE(run([&] { return station().channels[0].mode == 89; }, 300'000));
    EXPECT_EQ(text("Label_ClCh"), "Канал: 1");
    // rfind() from position 0 can match only at the start, so this tests the prefix and leaves the
    // rest of the label free.
    EXPECT_EQ(text("Label_ClI2500H").rfind("> Датчик тока 2500мА уровень H калибровка", 0), 0u);
    EXPECT_EQ(find<QLabel>("Label_ClI2500H")->palette().color(QPalette::WindowText),
              QColor(255, 0, 255));
    EXPECT_EQ(text("Label_ClUPH").rfind("+ ", 0), 0u);
    if (const char* shots = std::getenv("VEZ_SCREENSHOTS")) {
        window_->grab().save(QString(shots) + "/vez-service-calibration.png");
    }

    // The limit is 1,000,000 simulated ms, nearly 17 minutes, or at most 100,000 bench steps of 10
    // ms.
    ASSERT_TRUE(run([&] { return !station().serviceRun.open(); }, 1'000'000));
    // openAndConnect() emptied the list, so connecting, unlocking and the whole run may add this
    // one message and no other.
    EXPECT_EQ(messages(),
              std::vector<std::string>{"  Калибровка выбранных каналов успешно заверешена!"});
    const auto& lines = station().serviceReport.lines;
    const QStringList memo = find<QPlainTextEdit>("Memo_ClRprt")->toPlainText().split('\n');
    ASSERT_EQ(static_cast<std::size_t>(memo.size()), lines.size());
    EXPECT_EQ(memo.front().toStdString(), "АНАЛИЗАТОР DEV-01 IP127.0.0.2");
    EXPECT_EQ(memo.back().toStdString(), "Канал №1 откалиброван!");
    const auto check = vez::test::checkReport(lines, vez::test::ReportKind::Calibration);
    EXPECT_EQ(check.problem, "");
    EXPECT_TRUE(check.complete);

    ASSERT_TRUE(enabled("Button_ClRprtSv"));
    // The answer to the file dialog is queued before the click that asks for it.
    script_->files.push_back(path("report.txt"));
    click("Button_ClRprtSv");
    EXPECT_EQ(script_->fileTitles.back(), "Выбор файла для сохранения отчёта");
    EXPECT_EQ(readTextFile(path("report.txt")), lines);
}

}  // namespace
}  // namespace vez::ui::test
