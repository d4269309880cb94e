// Starting, walking, watching and aborting service runs; the access code; the controls the
// service tick allows; the report and its file.

#include "service/service_run.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "core/access_code.h"
#include "recording/test_commands.h"
#include "scripted_bench.h"
#include "service/service_controls.h"
#include "service/service_report.h"

namespace vez::testing {
namespace {

namespace fs = std::filesystem;

TEST(ServiceAccessCode, UnlocksOnlyWithTheCodeAndStaysUnlocked) {
    Station s;
    s.service.accessCodeHash = hashAccessCode("4711");
    // "471" and "47111" share their beginning with the code: neither a part of it nor the code
    // with more behind it may unlock.
    for (const char* wrong : {"", "8203", "471", "47111"}) {
        enterServicePassword(s, wrong);
        EXPECT_FALSE(s.serviceRun.serviceUnlocked) << wrong;
    }
    enterServicePassword(s, "4711");
    EXPECT_TRUE(s.serviceRun.serviceUnlocked);
    enterServicePassword(s, "");
    EXPECT_TRUE(s.serviceRun.serviceUnlocked) << "clearing the field does not lock again";
}

TEST(ServiceAccessCode, AStoredHashThatDoesNotReadFallsBackToTheDefaultCode) {
    Station s;
    s.service.accessCodeHash = "not a hash";
    // Typing the stored text itself must not unlock, even though it equals what is stored. Only
    // the default code does, so a damaged setting does not shut the user out.
    enterServicePassword(s, "not a hash");
    EXPECT_FALSE(s.serviceRun.serviceUnlocked);
    enterServicePassword(s, kDefaultAccessCode);
    EXPECT_TRUE(s.serviceRun.serviceUnlocked);
}

TEST(ServiceControls, FollowTheLinkTheUnlockTheChoicesAndTheRun) {
    ScriptedBench b;
    Station& s = b.s;
    // The bench comes up linked and unlocked, so both are taken back to begin from the locked
    // state.
    s.serviceRun.serviceUnlocked = false;
    s.device.linkUp = false;
    ServiceControlsView v = serviceControlsView(s);
    EXPECT_FALSE(v.passwordEnabled) << "the code cannot be typed while the link is down";
    EXPECT_FALSE(v.unlocked);
    EXPECT_FALSE(v.startEnabled);
    s.device.linkUp = true;
    s.serviceRun.calibrationChosen = true;
    // The choice is put back by serviceTick, so one tick has to run before the check.
    serviceTick(s);
    EXPECT_FALSE(s.serviceRun.calibrationChosen) << "locked: verification is chosen";
    EXPECT_TRUE(serviceControlsView(s).passwordEnabled);

    s.serviceRun.serviceUnlocked = true;
    s.service.channels[0] = true;
    v = serviceControlsView(s);
    EXPECT_TRUE(v.unlocked);
    EXPECT_TRUE(v.startEnabled);
    EXPECT_TRUE(v.verificationProgress);
    EXPECT_FALSE(v.calibrationProgress);
    EXPECT_TRUE(v.report);
    EXPECT_FALSE(v.reportSave);
    EXPECT_TRUE(v.autoEnabled);
    EXPECT_FALSE(v.switchManual) << "the switch is the run's in automatic mode";

    // Automatic mode needs the supply. The tick clears the choice, which hands the switch controls
    // to the user and takes the report away, since a manual run writes none.
    s.service.useSupply = false;
    serviceTick(s);
    EXPECT_FALSE(s.serviceRun.automaticChosen) << "without the supply only manual is left";
    v = serviceControlsView(s);
    EXPECT_FALSE(v.autoEnabled);
    EXPECT_TRUE(v.switchManual);
    EXPECT_FALSE(v.report);

    s.switchState.switchLinkUp = false;
    EXPECT_FALSE(serviceControlsView(s).startEnabled) << "the chosen switch does not answer";
    // A switch link that is down blocks the start only while the switch is selected for use.
    s.service.useSwitch = false;
    EXPECT_TRUE(serviceControlsView(s).startEnabled);
    b.channel(1).mode = 10;
    EXPECT_FALSE(serviceControlsView(s).startEnabled) << "a checked channel is busy";
    b.channel(1).mode = 1;

    // automaticChosen is still false from the tick above, so this opens a manual calibration run.
    // The switch link is still down too, but with useSwitch off that does not matter.
    s.serviceRun.calibrationChosen = true;
    startService(s, "");
    v = serviceControlsView(s);
    EXPECT_TRUE(v.abortEnabled);
    EXPECT_FALSE(v.startEnabled);
    EXPECT_FALSE(v.selectionsEnabled);
    EXPECT_FALSE(v.calibrationEnabled);
    EXPECT_FALSE(v.passwordEnabled) << "a calibration run is open";
    EXPECT_FALSE(v.switchConnection) << "a calibration run keeps the switch controls";
}

TEST(ServiceRun, AManualStartSelectsTheChannelAndSendsNothing) {
    ScriptedBench b;
    b.s.serviceRun.automaticChosen = false;
    b.s.service.channels[1] = true;
    // A leftover line shows that the start empties the report even when it writes nothing into it.
    b.s.serviceReport.lines = {"old"};
    startService(b.s, "");
    EXPECT_TRUE(b.s.serviceRun.verificationRunning);
    EXPECT_FALSE(b.s.serviceRun.autoVerification);
    // The box at index 1 is channel number 2: boxes count from 0, serviceChannel from 1, with 0
    // for no channel.
    EXPECT_EQ(b.s.requests.serviceChannel, 2);
    EXPECT_TRUE(b.report().empty()) << "emptied, and no header";
    b.seconds(5);
    // A manual run only selects the channel and never asks for a mode, so the channel stays idle.
    EXPECT_EQ(b.s.requests.serviceRepeats, 0);
    EXPECT_EQ(b.channel(2).mode, 1);
    EXPECT_FALSE(serviceControlsView(b.s).reportSave);
    abortService(b.s);
    EXPECT_FALSE(b.s.serviceRun.open());

    // The manual run must leave nothing behind that keeps the next one from walking its steps; the
    // verification modes asked for here start at 140.
    b.s.serviceRun.automaticChosen = true;
    startService(b.s, "");
    b.seconds(5);
    EXPECT_GE(b.channel(2).mode, 140) << "an automatic start afterwards runs normally";
}

TEST(ServiceRun, MessagesOfAStartThatCannotGoOn) {
    struct Case {
        int channelCount;
        std::vector<int> checked;
        int busy;  // a checked channel that is not idle; 0 = none
        bool calibration;
        std::string message;
    };
    // A checked channel past channelCount counts as not chosen: channel 5 on a two-channel
    // analyzer gives the message for an empty choice, while a busy channel within the count is
    // named. A count of 0 is reported before the choice is looked at.
    const std::vector<Case> cases = {
        {0, {1}, 0, true, "  Количество каналов в Приборе не распознано!"},
        {2, {5}, 0, true, "  Каналы для калибровки не выбраны!"},
        {2, {5}, 0, false, "  Каналы для поверки не выбраны!"},
        {2, {2}, 2, true, "  Канал №2 не готов для выполнения калибровки!"},
        {8, {7}, 7, false, "  Канал №7 не готов для выполнения поверки!"},
    };
    for (const Case& c : cases) {
        ScriptedBench b(c.channelCount);
        b.s.serviceRun.calibrationChosen = c.calibration;
        for (int ch : c.checked) b.s.service.channels[static_cast<std::size_t>(ch - 1)] = true;
        if (c.busy) b.channel(c.busy).mode = 10;
        startService(b.s, "");
        EXPECT_EQ(b.messages(), std::vector<std::string>{c.message}) << c.message;
        EXPECT_FALSE(b.s.serviceRun.open()) << c.message;
        // The refusal comes before the report is begun, so not even a header is written.
        EXPECT_TRUE(b.report().empty()) << c.message;
    }
}

TEST(ServiceRun, AChannelThatStartedATestMeanwhileEndsTheRunAfterTheOneBefore) {
    ScriptedBench b;
    // Gives the current modes something to measure. relativeError stays zero, so channel 1 agrees
    // with the meter and passes.
    b.drive = [](int mode) { return mode >= 88 ? 0.001 : 0.0; };
    b.s.service.channels[0] = b.s.service.channels[1] = true;
    startService(b.s, "");
    b.seconds(20);
    // Channel 1 is being served at this point. Channel 2 was idle at the start, so the run was
    // allowed; its state is looked at again when its turn comes, and that check ends the run.
    b.channel(2).mode = 10;  // channel 2 runs a test now
    b.untilClosed();
    EXPECT_EQ(b.messages(),
              std::vector<std::string>{"  Канал №2 не готов для выполнения поверки!"});
    EXPECT_EQ(b.report().back(), "Канал №1 поверен!");
    // A run cut short resets the channel to 0, unlike a finished one, which leaves it one past the
    // last channel.
    EXPECT_EQ(b.s.requests.serviceChannel, 0);
}

TEST(ServiceRun, OnlyChannelsTheAnalyzerHasAreServed) {
    ScriptedBench b(1);
    b.s.service.channels[0] = b.s.service.channels[4] = true;
    // Slot 5 lies beyond the single channel of this analyzer, yet startAllowed looks at every
    // checked slot, so a busy one there still blocks the start. Once the run is open, the slot is
    // passed over.
    b.channel(5).mode = 10;
    EXPECT_FALSE(startAllowed(b.s)) << "slot 5 reports a mode other than idle";
    b.channel(5).mode = 1;
    startService(b.s, "");
    b.untilClosed();
    EXPECT_EQ(b.messages(), std::vector<std::string>{"  Поверка выбранных каналов заверешена!"});
    // One past the analyzer's only channel: the run went through to its end.
    EXPECT_EQ(b.s.requests.serviceChannel, 2);
}

TEST(ServiceRun, AbortAndTheLostSwitch) {
    ScriptedBench b;
    b.s.service.channels[0] = true;
    b.s.serviceRun.calibrationChosen = true;
    startService(b.s, "");
    // Long enough for the first step to have routed the channel through the switch, so that the
    // abort has something to release.
    b.seconds(6);
    ASSERT_NE(b.s.switchSelection.channel, 0);
    abortService(b.s);
    EXPECT_FALSE(b.s.serviceRun.open());
    EXPECT_EQ(b.s.switchSelection.channel, 0);
    EXPECT_EQ(b.s.switchSelection.meter, 0);
    // These requests are checked before another second, because the bench takes the supply's
    // requests and clears them in its next answer.
    EXPECT_TRUE(b.s.meter.pendingRanges[4]) << "the 1000 V range";
    EXPECT_TRUE(b.s.supply.pendingOutputOff);
    EXPECT_EQ(b.channel(1).stopRepeats, 50);

    // The first answer carries out the stop and puts channel 1 back to mode 1. Without it the new
    // start would find the channel busy and be refused.
    b.seconds(2);
    startService(b.s, "");
    b.seconds(6);
    b.s.switchState.switchLinkUp = false;
    serviceTick(b.s);
    EXPECT_EQ(b.messages(),
              std::vector<std::string>{"  Потеряна связь с Коммутатором. Калибровка прервана!"});
    EXPECT_FALSE(b.s.serviceRun.open());
    EXPECT_EQ(b.channel(1).stopRepeats, 50);
    // The bench has already cleared the request left by the abort above, so a flag set here would
    // come from the lost switch. An abort by the user switches the supply off; this ending does
    // not.
    EXPECT_FALSE(b.s.supply.pendingOutputOff) << "the supply is left as it is";
}

TEST(ServiceRun, TheStopCommandClosesTheRunAndFreesTheSwitch) {
    ScriptedBench b;
    b.s.service.channels[0] = true;
    startService(b.s, "");
    b.seconds(6);
    ASSERT_EQ(b.s.switchSelection.channel, 1);
    // stopTest takes the channel as an index, so 0 is the channel that switchSelection calls 1.
    stopTest(b.s, 0, "15.12.2026 10:00:00");
    EXPECT_FALSE(b.s.serviceRun.open());
    EXPECT_EQ(b.s.switchSelection.channel, 0);
    EXPECT_TRUE(b.channel(1).endText.empty()) << "no end line for a service run";
}

TEST(ServiceRun, ALinkBackAfterAMinuteEndsTheRunWithTheTimeOut) {
    ScriptedBench b;
    b.s.service.channels[0] = true;
    startService(b.s, "");
    b.seconds(6);
    const std::size_t lines = b.report().size();
    b.s.device.linkUp = false;
    // Only the service tick runs, since devices without a link do not answer. Seventy ticks carry
    // the step past its 60-second limit, but no line may be added meanwhile.
    for (int k = 0; k < 70; ++k) serviceTick(b.s);
    EXPECT_EQ(b.report().size(), lines);
    b.s.device.linkUp = true;
    // The first second with the link back finds the step overdue and ends the run instead of
    // taking it up again.
    b.second();
    EXPECT_EQ(b.messages(), std::vector<std::string>{"  Превышено максимальное время шага "
                                                     "автоповерки. Поверка прервана!"});
}

TEST(ServiceReport, HeaderByModelAndToleranceAndTheSavedFile) {
    ScriptedBench b;
    b.s.analyzer.address = "10.0.0.7";
    b.s.serviceRun.calibrationChosen = true;
    // The coarse choice changes only the setter line of the header, to 1.00 %; the sensor line
    // stays at 0.02 %.
    b.s.serviceRun.coarseSetters = true;
    b.s.service.channels[1] = true;
    startService(b.s, "15.12.2026 10:00:00");
    const std::vector<std::string> header = {"АНАЛИЗАТОР DUR-08 IP10.0.0.7",
                                             "КАЛИБРОВКА",
                                             "Калибровка   датчиков до 0.02%.",
                                             "Калибровка задатчиков до 1.00%.",
                                             "15.12.2026 10:00:00",
                                             "*** КАНАЛ №2 *****************************"};
    // The header and the first channel's title are written by the start itself, before any tick.
    EXPECT_EQ(b.report(), header);
    abortService(b.s);
    for (auto [type, first] :
         {std::pair<std::uint8_t, std::string>{19, "АНАЛИЗАТОР DEV-01 IP10.0.0.7"},
          {20, "АНАЛИЗАТОР VUR-02 IP10.0.0.7"},
          {7, ""}}) {
        b.s.device.deviceType = type;
        // Lets the bench carry out the stop of the last abort, so that the channel is idle for the
        // next start.
        b.seconds(2);
        startService(b.s, "");
        EXPECT_EQ(b.report()[0], first);
        abortService(b.s);
    }

    const fs::path file =
        fs::temp_directory_path() / ("vez_report_" + std::to_string(::getpid()) + ".txt");
    { std::ofstream(file) << "an older and much longer report that must go entirely\n"; }
    // The starts in the loop have replaced the report, so the known header is put back before
    // saving.
    b.s.serviceReport.lines = header;
    ASSERT_TRUE(saveReport(b.s, file.string()));
    // Opened as binary so that the line ends are compared as they stand in the file.
    std::ifstream in(file, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    const std::string written = bytes.str();
    // The file holds one byte per Cyrillic letter, not the two of UTF-8: 10 letters, 18 further
    // characters and the two bytes of the line end make 30.
    EXPECT_EQ(written.substr(0, 30),
              "\xC0\xCD\xC0\xCB\xC8\xC7\xC0\xD2\xCE\xD0 DUR-08 IP10.0.0.7\r\n");
    // Six lines give six line ends, so the last line is closed as well.
    EXPECT_EQ(std::count(written.begin(), written.end(), '\n'), 6);
    fs::remove(file);

    // The directory does not exist, so the file cannot be created. The failure is both returned
    // and queued as a message, and the report is kept for another try.
    EXPECT_FALSE(saveReport(b.s, "/nonexistent-dir/report.txt"));
    EXPECT_EQ(b.messages(), std::vector<std::string>{"  Файл отчёта сохранить не удалось!"});
    EXPECT_EQ(b.report(), header) << "the report stays";
}

}  // namespace
}  // namespace vez::testing
