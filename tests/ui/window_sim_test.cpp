// The main window against vez-sim over loopback TCP: the panels, the editor, a test
// recorded and stopped, and a restart in the middle of a test.

#include <QCheckBox>
#include <QTabWidget>
#include <QTest>
#include <fstream>
#include <regex>

#include "core/text_file.h"
#include "program/prg_file.h"
#include "ui/line_list_view.h"
#include "sim_window_fixture.h"

namespace vez::ui::test {
namespace {

// Plays the operator against a vez-sim process that each test starts for itself, in real time.
// Data from the analyzer comes in while pollUntil() runs the event loop and the poll tick, and its
// closing refresh brings the widgets up to date before they are read. The recording tests load the
// example, choose a result file and press start, in that order, then compare the station's views
// with the widgets and with the files in the test's directory.
TEST_F(SimWindowTest, PanelsFillOnceTheAnalyzerAnswers) {
    vez::test::SimProcess sim({});
    openConnected(sim);
    EXPECT_EQ(window_->windowTitle().toStdString(),
              "Vi590 IP127.0.0.2 АНАЛИЗАТОР ХИМИЧЕСКИХ ИСТОЧНИКОВ ТОКА DUR-08");
    for (int n = 1; n <= 8; ++n) {
        const std::string p = std::to_string(n);
        EXPECT_TRUE(find(("GroupBxCtrlCh" + p).c_str())->isVisible()) << n;
        EXPECT_TRUE(find(("RadioBCh" + p).c_str())->isVisible()) << n;
    }
    EXPECT_EQ(text("LblMdCh1"), "ПРОСТОЙ");
    EXPECT_EQ(find<QLabel>("LblMdCh1")->palette().color(QPalette::WindowText), QColor(0, 0, 0));
    EXPECT_EQ(text("LabelSchCh1"), "Ведущий");
    EXPECT_EQ(text("LabelCh1StpNm"), "0");
    // regex_match() must cover the whole text: " 3.600 В" passes, while a missing space or a
    // fourth decimal fails.
    EXPECT_TRUE(std::regex_match(text("LabelCh1U"), std::regex(R"( \d+\.\d{3} В)")))
        << text("LabelCh1U");
    EXPECT_TRUE(std::regex_match(text("LabelIRngCh1"), std::regex(R"(I @.+:)")));
    // The units are alternatives in a group, not a character class, because a Cyrillic letter
    // takes more than one byte and std::regex works on single chars here.
    EXPECT_TRUE(std::regex_match(text("LabelCh1I"), std::regex(R"([ -]\d+\.\d+ (А|мА|мкА))")))
        << text("LabelCh1I");
    EXPECT_EQ(text("LblDFlshStt"), "НОРМА");
    EXPECT_FALSE(find("B_Ch1Stop")->isEnabled());
    // Automatic connection locks the connection controls.
    click("CheckBoxZEVAutoConnect");
    // openAndConnect() left the box clear, so the click above ticked it.
    EXPECT_FALSE(find("BZRVConnect")->isEnabled());
    EXPECT_FALSE(find("Edit_ZEV_IP")->isEnabled());
}

// Start is checked after each missing piece is supplied: first the connection, then the program,
// then the result file. One emptied field is then enough to disable it again.
TEST_F(SimWindowTest, InvalidFieldsTurnLightRedAndStartNeedsEverythingValid) {
    vez::test::SimProcess sim({});
    openConnected(sim);
    EXPECT_FALSE(find("BStart")->isEnabled());
    loadExample();
    EXPECT_TRUE(messages().empty());
    EXPECT_NE(text("Label_PrgFName"), "");
    EXPECT_EQ(script_->fileTitles.back(), kProgramLoadTitle);
    EXPECT_FALSE(find("BStart")->isEnabled()) << "no result file yet";
    chooseFile("cap.txt");
    EXPECT_EQ(text("LabelChRAWFNm").find("Файл не выбран!"), std::string::npos);
    EXPECT_TRUE(find("BStart")->isEnabled());

    auto* value = find<QLineEdit>("Edit_Step01_1");
    const QString typed = value->text();
    ASSERT_FALSE(typed.isEmpty());
    value->clear();
    // The field's colour is read after a display refresh, which evaluates the emptied value.
    window_->TimerRdrTimer();
    EXPECT_EQ(base("Edit_Step01_1"), QColor(255, 175, 175));
    EXPECT_FALSE(find("BStart")->isEnabled());

    // Letters are not typed into a value field, nor "-" into the cycle count.
    QString withLetters;
    // An "x" goes before each character, so "1.5" would be typed as "x1x.x5" and must come out as
    // "1.5". Key events are used because setText() does not pass through a validator.
    for (QChar c : typed) withLetters += QString("x") + c;
    QTest::keyClicks(value, withLetters);
    EXPECT_EQ(value->text(), typed);
    auto* cycles = find<QLineEdit>("Edit_ClkSt");
    cycles->clear();
    QTest::keyClicks(cycles, "-3a");
    EXPECT_EQ(cycles->text(), "3");
    // Both emptied fields hold valid values again, so one refresh must clear the colour and enable
    // Start.
    window_->TimerRdrTimer();
    EXPECT_NE(base("Edit_Step01_1"), QColor(255, 175, 175));
    EXPECT_TRUE(find("BStart")->isEnabled());
}

TEST_F(SimWindowTest, LikePreviousCopiesOnOkOnlyAndProgramFilesRoundTrip) {
    vez::test::SimProcess sim({});
    openConnected(sim);
    loadExample("7");
    // This is a copy, not a reference, so the later comparison uses the program as it was loaded.
    const TestProgram first = station().programSet.programs[0];
    script_->files.push_back(path("saved.prg"));
    click("B_PrgSave");
    ASSERT_TRUE(fs::exists(path("saved.prg")));
    EXPECT_EQ(readTextFile(path("saved.prg"))->size(), static_cast<std::size_t>(kProgramFileLines));

    click("RadioBCh2");
    click("RadioBChMaster");  // a slave's program is its master's to edit
    auto* type = find<QComboBox>("ComboB_StepType01");
    EXPECT_EQ(type->currentIndex(), 0);
    // Each confirmation is queued before the click that asks for it: the refusal must leave the
    // step type at 0, and the consent must copy it.
    script_->confirmations.push_back(false);
    click("B_PrgLkPrvs");
    EXPECT_EQ(type->currentIndex(), 0);
    script_->confirmations.push_back(true);
    click("B_PrgLkPrvs");
    EXPECT_EQ(type->currentIndex(), first.steps[0].typeIndex);
    EXPECT_EQ(text("Edit_ClkSt"), "7");
    EXPECT_EQ(station().programSet.programs[1].rawFileName, "");

    // A program typed over is replaced by the saved file.
    find<QLineEdit>("Edit_ClkSt")->setText("99");
    script_->files.push_back(path("saved.prg"));
    click("B_PrgLoad");
    EXPECT_EQ(text("Edit_ClkSt"), "7");
    EXPECT_TRUE(messages().empty());
}

// The 30-second limits are real time; the simulator's speed argument lets enough points arrive
// within them.
TEST_F(SimWindowTest, ARecordedTestStoppedByTheOperatorEndsWithItsLine) {
    vez::test::SimProcess sim({"--speed", "100", "--cell", "supercap"});
    openConnected(sim);
    loadExample("3");
    chooseFile("stop.txt");
    ASSERT_TRUE(find("BStart")->isEnabled());
    click("BStart");
    // Read straight after the click, before a poll tick can bring points, so this counts the
    // header lines alone. The wait below then asks for more than 40 lines beyond them.
    const std::size_t header = station().views.raw[0].lines.size();
    // Points may come before the next status frame shows the channel running.
    ASSERT_TRUE(pollUntil(
        [&] {
            return station().channels[0].hasRun && station().views.raw[0].lines.size() > header + 40;
        },
        30000));
    EXPECT_NE(text("LblMdCh1"), "ПРОСТОЙ");
    EXPECT_TRUE(find("B_Ch1Stop")->isEnabled());

    // expectShowsEndOf() requires a visible view, so the results tab is opened and refreshed
    // first.
    find<QTabWidget>("PageControl")->setCurrentIndex(2);
    window_->TimerRdrTimer();
    expectShowsEndOf("MemoRAW0", station().views.raw[0].lines);

    click("B_Ch1Stop");
    // The emptied file name marks the end of the recording. The views keep their lines after it,
    // so the closing line can still be read.
    ASSERT_TRUE(pollUntil([&] { return station().programSet.programs[0].rawFileName.empty(); },
                          30000));
    const LineList& raw = station().views.raw[0].lines;
    EXPECT_EQ(raw.back().rfind("Завершено пользователем: ", 0), 0u) << raw.back();
    expectShowsEndOf("MemoRAW0", raw);
    const LineList& clk = station().views.clk[0];
    EXPECT_EQ(clk.back().rfind("Завершено пользователем: ", 0), 0u) << clk.back();
    expectShowsEndOf("MemoCLK0", clk);
}

// The result directory out of reach: the caption, on every tab, says since when writing is
// blocked and how many records wait in the analyzer, until writing works again.
TEST_F(SimWindowTest, ABlockedWriteShowsInTheCaptionUntilItResumes) {
    vez::test::SimProcess sim({"--speed", "100", "--cell", "supercap"});
    openConnected(sim);
    loadExample("3");
    // The results get a directory of their own, so it can be taken away without touching the rest
    // of dir_.
    fs::create_directory(path("results"));
    chooseFile("results/cap.txt");
    click("BStart");
    // Points must already have been written, so that the block interrupts a recording in progress.
    ASSERT_TRUE(pollUntil([&] { return station().recording[0].pointsWritten > 40; }, 30000));
    const QString normal = window_->windowTitle();
    EXPECT_FALSE(normal.contains("ОСТАНОВЛЕНА"));

    fs::rename(path("results"), path("away"));
    // A plain file takes the directory's name, so results/cap.txt cannot be opened and the
    // directory cannot simply be created again.
    std::ofstream(path("results")) << "not a directory\n";
    ASSERT_TRUE(pollUntil([&] { return !station().views.writingBlockedSince.empty(); }, 30000));
    EXPECT_TRUE(window_->windowTitle().startsWith(normal + " — ЗАПИСЬ РЕЗУЛЬТАТОВ ОСТАНОВЛЕНА с "))
        << window_->windowTitle().toStdString();
    EXPECT_TRUE(window_->windowTitle().contains(", записей в Анализаторе: "));

    // The plain file goes first, since a directory cannot be renamed onto a file.
    fs::remove(path("results"));
    fs::rename(path("away"), path("results"));
    ASSERT_TRUE(pollUntil([&] { return station().views.writingBlockedSince.empty(); }, 30000));
    EXPECT_EQ(window_->windowTitle(), normal);
    const auto said = messages();
    ASSERT_GE(said.size(), 2u);
    // The resumption comes directly after the first failure, which shows that the attempts failing
    // in between added no messages of their own.
    EXPECT_EQ(said[0], "  Не удалось добавить результаты измерений в файл первичных данных для "
                       "канала №1!");
    EXPECT_EQ(said[1].rfind("  Запись результатов возобновлена (была остановлена с ", 0), 0u);
}

TEST_F(SimWindowTest, RestartInTheMiddleOfATestRestoresItsViews) {
    vez::test::SimProcess sim({"--speed", "20", "--cell", "supercap"});
    openConnected(sim);
    // Fifty cycles keep the test far from its end when the window closes.
    loadExample("50");
    chooseFile("run.txt");
    click("BStart");
    const std::size_t header = station().views.raw[0].lines.size();
    ASSERT_TRUE(pollUntil(
        [&] { return station().views.raw[0].lines.size() > header + 20; }, 30000));
    // The name is copied because close() destroys the window, and station() is reached through it.
    const std::string running = station().programSet.programs[0].rawFileName;
    find<QTabWidget>("PageControl")->setCurrentIndex(2);
    close();

    // The window is not connected again, so what it shows now comes from the files in dir_ and not
    // from the analyzer.
    open();
    EXPECT_TRUE(messages().empty());
    EXPECT_EQ(find<QTabWidget>("PageControl")->currentIndex(), 2);
    EXPECT_EQ(station().programSet.programs[0].rawFileName, running);
    EXPECT_EQ(station().views.raw[0].lines, *readTextFile(running));
    expectShowsEndOf("MemoRAW0", station().views.raw[0].lines);
    close();

    // A RAW part lost since is said to be lost and begins again with its header, so that the
    // lines the analyzer sends next do not go into a part without one; the CLK view loads.
    const auto size = fs::file_size(running);
    fs::remove(running);
    open();
    const auto shown = messages();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0], "  Канал №1: файлы результатов короче, чем записано в контрольной точке "
                        "(RAW 0 из " + std::to_string(size) + " байт): часть принятых точек на "
                        "диске утеряна!");
    // The view held more than header + 20 lines before the loss; now it holds the header alone,
    // and the new file on disk matches it.
    EXPECT_EQ(station().views.raw[0].lines.size(), header);
    EXPECT_EQ(station().views.raw[0].lines, *readTextFile(running));
    EXPECT_FALSE(station().views.clk[0].empty());
}

}  // namespace
}  // namespace vez::ui::test
