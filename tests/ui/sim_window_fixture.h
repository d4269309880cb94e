#pragma once
// The main window connected to vez-sim over loopback TCP, with the supercapacitor
// example at hand.

#include <QCheckBox>
#include <QTabWidget>

#include "e2e/sim_process.h"
#include "program/prg_file.h"
#include "ui/line_list_view.h"
#include "window_fixture.h"

namespace vez::ui::test {

inline const std::string kExample = std::string(VEZ_SOURCE_DIR) + "/examples/supercap-esr-cycle.prg";

class SimWindowTest : public WindowTest {
protected:
    Station& station() { return window_->station(); }

    // Opens the window and connects it to the analyzer at `port` as the operator does.
    void openAndConnect(int port) {
        open();
        messages();
        station().analyzer.port = static_cast<std::uint16_t>(port);
        if (find<QCheckBox>("CheckBoxZEVAutoConnect")->isChecked()) click("CheckBoxZEVAutoConnect");
        find<QLineEdit>("Edit_ZEV_IP")->setText("127.0.0.2");
        click("BZRVConnect");
    }
    // The same with the simulator's process, until its analyzer has reported.
    void openConnected(const vez::test::SimProcess& sim) {
        openAndConnect(sim.port());
        ASSERT_TRUE(pollUntil([&] { return station().device.deviceType != 0; }));
    }
    // "Загрузить..." with the supercapacitor example, then an object and a cycle count.
    void loadExample(const std::string& cycles = "2") {
        script_->files.push_back(kExample);
        click("B_PrgLoad");
        find<QLineEdit>("Edit_ClkSt")->setText(QString::fromStdString(cycles));
        find<QLineEdit>("Edit_ObjName")->setText("Конденсатор 10 Ф");
        window_->TimerRdrTimer();
    }
    void chooseFile(const std::string& name) {
        script_->files.push_back(path(name));
        click("B_ChRstsFile");
    }
    QColor base(const char* name) { return find(name)->palette().color(QPalette::Base); }
    // The view is visible, holds `lines` and shows their end.
    void expectShowsEndOf(const char* name, const LineList& lines) {
        auto* view = find<LineListView>(name);
        EXPECT_TRUE(view->isVisible()) << name;
        EXPECT_EQ(view->lineCount(), lines.size()) << name;
        EXPECT_GE(view->firstVisibleLine() + static_cast<std::size_t>(view->visibleLineCount()),
                  lines.size())
            << name;
    }
};

}  // namespace vez::ui::test
