// The window with remote control allowed, against vez-sim over loopback TCP: a start from the lab
// runs at the window's once-a-second tick and shows in its messages; one for the channel whose
// program the operator is editing is refused, and none is taken while a dialog is open; the box
// is kept beside Settings.bin.

#include <QCheckBox>
#include <QDialog>
#include <QRadioButton>
#include <fstream>
#include <iterator>

#include "control/remote_allowed.h"
#include "control/request_file.h"
#include "control/request_journal.h"
#include "sim_window_fixture.h"

namespace vez::ui::test {
namespace {

control::RemoteRequest remoteStart(long long id, int channel) {
    std::ifstream in(std::string(VEZ_SOURCE_DIR) + "/examples/li-ion-cc-cv-cycle.prg",
                     std::ios::binary);
    control::RemoteRequest r;
    r.id = id;
    r.channel = channel;
    r.requestedBy = "ivanova";
    r.objectName = "NMC 18650 #12";
    r.resultFile = "remote" + std::to_string(id) + ".txt";
    r.programName = "li-ion-cc-cv-cycle.prg";
    r.program.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return r;
}

TEST_F(SimWindowTest, ARemoteStartRunsUnlessTheOperatorEditsThatChannel) {
    vez::test::SimProcess sim({});
    openConnected(sim);
    auto* allow = find<QCheckBox>("CheckBoxRemoteControl");
    EXPECT_EQ(allow->text().toStdString(), "Разрешить удалённое управление");
    EXPECT_FALSE(allow->isChecked());
    click("CheckBoxRemoteControl");
    EXPECT_TRUE(control::readRemoteAllowed(dir_.string()));

    // The operator makes channel 2 a master of its own and types into its program.
    click("RadioBCh2");
    click("RadioBChMaster");
    find<QLineEdit>("Edit_ObjName")->setText("Элемент оператора");
    ASSERT_TRUE(control::writeRequest(dir_.string(), remoteStart(1, 2)));
    ASSERT_TRUE(control::writeRequest(dir_.string(), remoteStart(2, 1)));
    window_->TmrSvSttngsTimer();
    auto journal = control::readJournal(dir_.string());
    ASSERT_TRUE(journal[1].outcome);
    EXPECT_EQ(journal[1].outcome->detail,
              "the operator is editing the program of channel 2 at the workstation");
    EXPECT_EQ(journal[2].channel, 1);
    EXPECT_EQ(messages(), std::vector<std::string>{"Испытание запущено удалённо: ivanova"});

    ASSERT_TRUE(pollUntil([&] { return station().channels[0].mode != kModeIdle; }));
    window_->TmrSvSttngsTimer();
    journal = control::readJournal(dir_.string());
    ASSERT_TRUE(journal[2].outcome);
    EXPECT_EQ(journal[2].outcome->step, control::JournalStep::Done);
    // The editor shows the started channel; what the operator typed for channel 2 is kept.
    EXPECT_TRUE(find<QRadioButton>("RadioBCh1")->isChecked());
    EXPECT_EQ(text("Edit_ObjName"), "NMC 18650 #12");
    EXPECT_EQ(station().programSet.programs[1].objectName, "Элемент оператора");
    EXPECT_TRUE(fs::exists(path("remote2-00000001.txt")));

    // While a dialog of the window is open, requests wait in the inbox. (A stop: a start may
    // wait a moment more for records of the running test.)
    control::RemoteRequest stop = remoteStart(3, 4);
    stop.action = control::RequestAction::Stop;
    ASSERT_TRUE(control::writeRequest(dir_.string(), stop));
    {
        QDialog dialog(window_.get());
        dialog.setModal(true);
        dialog.show();
        window_->TmrSvSttngsTimer();
        EXPECT_TRUE(fs::exists(control::requestPath(dir_.string(), 3)));
    }
    window_->TmrSvSttngsTimer();
    EXPECT_FALSE(fs::exists(control::requestPath(dir_.string(), 3)));

    close();
    open();
    EXPECT_TRUE(find<QCheckBox>("CheckBoxRemoteControl")->isChecked());
}

}  // namespace
}  // namespace vez::ui::test
