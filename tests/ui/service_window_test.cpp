// The service controls on "Настройки" against vez-sim with its switch, meter and supply:
// unlocking, choosing, an automatic calibration through the widgets, and its report.

#include <QPlainTextEdit>
#include <QRadioButton>
#include <QTabWidget>

#include "core/text_file.h"
#include "sim_window_fixture.h"

namespace vez::ui::test {
namespace {

class ServiceWindowTest : public SimWindowTest {
protected:
    // Like the window's timers, sped up twenty times for the serial and service ticks.
    bool runService(const std::function<bool()>& done, int ms) {
        QElapsedTimer clock;
        clock.start();
        qint64 nextSerial = 0, nextService = 0;
        while (!done() && clock.elapsed() < ms) {
            QApplication::processEvents(QEventLoop::AllEvents, 2);
            window_->Timer_100HzTimer();
            if (clock.elapsed() >= nextSerial) {
                window_->RSTmrTimer();
                nextSerial += 37;
            }
            if (clock.elapsed() >= nextService) {
                window_->TimerClVrfTimer();
                nextService += 50;
            }
        }
        window_->TimerRdrTimer();
        return done();
    }
    void connectSwitch(int port) {
        station().switchConnection.port = static_cast<std::uint16_t>(port);
        find<QLineEdit>("Edit_DIZE_IP")->setText("127.0.0.3");
        click("BKMTRConnect");
        ASSERT_TRUE(pollUntil([&] { return station().switchState.switchLinkUp; }));
    }
    bool visible(const char* name) { return find(name)->isVisible(); }
    bool enabled(const char* name) { return find(name)->isEnabled(); }
};

TEST_F(ServiceWindowTest, AnAutomaticCalibrationThroughTheWidgets) {
    fs::create_directories(dir_ / "com");
    ::setenv("VEZ_COM_DIR", (dir_ / "com").c_str(), 1);
    vez::test::SimProcess sim({"--model", "DEV-01", "--switch-address", "127.0.0.3",
                               "--switch-port", "0", "--com-dir", (dir_ / "com").string(),
                               "--status-ms", "20"});
    const int switchPort = sim.nextAnnouncedPort();
    openConnected(sim);
    connectSwitch(switchPort);
    find<QTabWidget>("PageControl")->setCurrentIndex(4);
    window_->TimerClVrfTimer();
    EXPECT_TRUE(visible("GroupBox1"));
    EXPECT_FALSE(visible("GroupB_DIZE")) << "the switch is a service control";
    EXPECT_FALSE(visible("GroupB_ClMdSlct"));
    EXPECT_FALSE(enabled("ButtonClStart"));
    EXPECT_EQ(find<QLineEdit>("EditPASSWORD")->echoMode(), QLineEdit::Password);

    find<QLineEdit>("EditPASSWORD")->setText("1234");
    EXPECT_FALSE(visible("GroupB_ClMdSlct"));
    find<QLineEdit>("EditPASSWORD")->setText("8203");
    EXPECT_TRUE(visible("GroupB_ClMdSlct"));
    EXPECT_TRUE(visible("GroupB_DIZE"));
    EXPECT_TRUE(visible("GroupB_ClChsSclt"));
    EXPECT_TRUE(visible("CheckB_PreCl"));
    EXPECT_FALSE(visible("GroupB_ClRprt")) << "manual is chosen";
    EXPECT_FALSE(enabled("RadioB_ClVrfAuto")) << "no instruments chosen";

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
    ASSERT_TRUE(runService([&] { return enabled("ButtonClStart"); }, 5000));

    click("ButtonClStart");
    EXPECT_FALSE(enabled("ButtonClStart"));
    EXPECT_TRUE(enabled("ButtonClAbort"));
    EXPECT_FALSE(enabled("CheckB_ClCh1"));
    ASSERT_TRUE(runService([&] { return station().channels[0].mode == 89; }, 30000));
    EXPECT_EQ(text("Label_ClCh"), "Канал: 1");
    EXPECT_EQ(text("Label_ClI2500H").rfind("> Датчик тока 2500мА уровень H калибровка", 0), 0u);
    EXPECT_EQ(find<QLabel>("Label_ClI2500H")->palette().color(QPalette::WindowText),
              QColor(255, 0, 255));
    EXPECT_EQ(text("Label_ClUPH").rfind("+ ", 0), 0u);
    if (const char* shots = std::getenv("VEZ_SCREENSHOTS")) {
        window_->grab().save(QString(shots) + "/vez-service-calibration.png");
    }

    ASSERT_TRUE(runService([&] { return !station().serviceRun.open(); }, 60000));
    EXPECT_EQ(messages(),
              std::vector<std::string>{"  Калибровка выбранных каналов успешно заверешена!"});
    const auto& lines = station().serviceReport.lines;
    const QStringList memo = find<QPlainTextEdit>("Memo_ClRprt")->toPlainText().split('\n');
    ASSERT_EQ(static_cast<std::size_t>(memo.size()), lines.size());
    EXPECT_EQ(memo.front().toStdString(), "АНАЛИЗАТОР DEV-01 IP127.0.0.2");
    EXPECT_EQ(memo.back().toStdString(), "Канал №1 откалиброван!");

    ASSERT_TRUE(enabled("Button_ClRprtSv"));
    script_->files.push_back(path("report.txt"));
    click("Button_ClRprtSv");
    EXPECT_EQ(script_->fileTitles.back(), "Выбор файла для сохранения отчёта");
    EXPECT_EQ(readTextFile(path("report.txt")), lines);
}

}  // namespace
}  // namespace vez::ui::test
