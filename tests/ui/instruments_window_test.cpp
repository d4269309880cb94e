// The serial instruments on "Настройки" with a meter and a supply on pseudo-terminals.

#include <QComboBox>
#include <QTabWidget>

#include "service/pty_instrument.h"
#include "window_fixture.h"

namespace vez::ui::test {
namespace {

// The test plays the instruments on pseudo-terminals and drives the window by hand: tick() runs
// one step of its serial work, received() gathers what then arrives at the instrument's end.
class InstrumentsWindowTest : public WindowTest {
protected:
    // What the instrument received within two seconds of the event loop.
    std::string received(vez::test::PtyInstrument& instrument, std::size_t bytes) {
        // Returns as soon as the expected number of bytes is in, or with what has come after two
        // seconds, so a silent window shows up as a text mismatch and not as a hang.
        std::string got;
        QElapsedTimer clock;
        clock.start();
        while (got.size() < bytes && clock.elapsed() < 2000) {
            QApplication::processEvents(QEventLoop::AllEvents, 5);
            got += instrument.take();
        }
        return got;
    }
    void tick() {
        QApplication::processEvents(QEventLoop::AllEvents, 20);
        window_->RSTmrTimer();
    }
};

TEST_F(InstrumentsWindowTest, MeterReadsAndSupplyObeysOnceTheServiceIsUnlocked) {
    vez::test::PtyInstrument meter(dir_ / "com", 3);
    vez::test::PtyInstrument supply(dir_ / "com", 4);
    open();
    messages();
    find<QTabWidget>("PageControl")->setCurrentIndex(4);
    window_->TimerRdrTimer();
    EXPECT_FALSE(find("GroupB_DM3068")->isVisible());
    // The meter sits on port 3 but its box starts at COM 1, so the port has to be chosen below;
    // the supply's COM 4 already matches.
    EXPECT_EQ(find<QComboBox>("ComboB_DM3068CmNm")->currentText(), "COM 1");
    EXPECT_EQ(find<QComboBox>("ComboB_M8812CmNm")->currentText(), "COM 4");

    // The flag is set straight in the station; the window shows the group at its next
    // TimerRdrTimer.
    window_->station().serviceRun.serviceUnlocked = true;
    window_->TimerRdrTimer();
    ASSERT_TRUE(find("GroupB_DM3068")->isVisible());
    EXPECT_FALSE(find("Button_M88123V")->isEnabled());
    auto* port = find<QComboBox>("ComboB_DM3068CmNm");
    port->setCurrentIndex(2);
    // Qt emits activated only for a user's choice, not for setCurrentIndex, so it is emitted by
    // hand. Index 2 is "COM 3".
    emit port->activated(2);
    click("CheckB_DM3068");
    click("CheckB_M8812");

    tick();
    EXPECT_EQ(text("Lbl_CmAccssDM3068"), "Ok");
    EXPECT_EQ(text("Lbl_CmAccssM8812"), "Ok");
    // 23 is the length of the whole command, its two line-end characters included.
    EXPECT_EQ(received(meter, 23), ":MEASure:VOLTage:DC 4\r\n");
    tick();
    EXPECT_EQ(received(meter, 22), ":MEASure:VOLTage:DC?\r\n");
    meter.write("2.99871234E+00\n");
    tick();
    EXPECT_EQ(text("LabelMesDM3068"), "2.998712340 V");

    click("Button_M88123V");
    tick();
    tick();
    // One press gives two commands of 9 bytes each, the voltage before the output.
    EXPECT_EQ(received(supply, 18), ":VOLT 3\r\n:OUTP 1\r\n");

    click("CheckB_DM3068");
    tick();
    EXPECT_EQ(text("LabelMesDM3068"), "?");
    EXPECT_EQ(text("Lbl_CmAccssDM3068"), "");

    // The supply's adapter pulled out: an error, not a crash.
    supply.unplug();
    click("Button_M8812Off");
    // Stops at the first step that changes the label, and after four at the latest.
    for (int k = 0; k < 4 && text("Lbl_CmAccssM8812") == "Ok"; ++k) tick();
    EXPECT_EQ(text("Lbl_CmAccssM8812"), "Ошибка!");
    close();
    open();
    EXPECT_EQ(find<QComboBox>("ComboB_DM3068CmNm")->currentText(), "COM 3");
    EXPECT_TRUE(window_->station().service.useSupply);
}

}  // namespace
}  // namespace vez::ui::test
