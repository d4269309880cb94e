/*
 * Plays a fixed list of steps on the real window: a timer gives DemoScript a look at the current
 * step, and the step's action presses, fills and picks widgets found by object name. Paths for the
 * file questions are queued in the shared dialog script before the press that raises them. An
 * exception from an action, such as a missing control or a start that is not enabled, becomes the
 * script's failure. Either outcome ends in closing the window, which lets the event loop return;
 * only a failure gives exit code 1.
 */
#include "ui/demo.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QTabWidget>
#include <QTimer>
#include <cstdio>
#include <functional>
#include <vector>

#include "ui/demo_script.h"
#include "ui/main_window.h"
#include "ui/scripted_dialogs.h"

namespace vez::ui {
namespace {

// Milliseconds between looks at the script. A look acts on one step at most, so two steps that are
// both ready still run in separate ticks.
constexpr int kStepMs = 100;

class Demo {
public:
    Demo(MainWindow& w, ScriptedDialogs& d, DemoOptions o)
        : window_(w), script_(d.script()), options_(std::move(o)) {
        // Captures nothing, so the callback stays valid even if the shared script outlives this
        // object.
        script_->onMessage = [](const Message& m) {
            std::fprintf(stderr, "vez: message: %s\n", m.text.c_str());
        };
    }

    // Blocks in the event loop until the window has closed. The timer's lambda holds the local
    // script, clock and timer by reference, which works because exec() returns before they go out
    // of scope.
    int run() {
        DemoScript script(steps(), [](const std::string& what) {
            std::printf("vez: %s\n", what.c_str());
            std::fflush(stdout);
        });
        QElapsedTimer clock;
        clock.start();
        QTimer timer;
        QObject::connect(&timer, &QTimer::timeout, [&] {
            const DemoScript::State state = script.tick(clock.elapsed());
            if (state == DemoScript::State::Running) return;
            // Stopped before the window closes: a later tick would get Failed again, print the
            // failure again and close again.
            timer.stop();
            if (state == DemoScript::State::Failed) {
                std::fprintf(stderr, "vez: demonstration failed: %s\n", script.failure().c_str());
                failed_ = true;
                window_.close();
            }
        });
        timer.start(kStepMs);
        QApplication::exec();
        return failed_ ? 1 : 0;
    }

private:
    Station& station() { return window_.station(); }
    // Searches the whole widget tree by type and object name. The default type covers push
    // buttons, radio buttons and check boxes alike. The exception is caught by DemoScript::tick
    // when a step's action throws it.
    template <class W = QAbstractButton>
    W* find(const char* name) {
        W* w = window_.findChild<W*>(name);
        if (!w) throw std::runtime_error(std::string("no control ") + name);
        return w;
    }
    void click(const char* name) { find(name)->click(); }
    void type(const char* name, const char* text) {
        auto* field = find<QLineEdit>(name);
        field->setText(QString::fromUtf8(text));
        // setText() alone does not emit textEdited, which Qt keeps for the user's typing, so it is
        // emitted here for the handlers that listen to it.
        emit field->textEdited(field->text());
    }
    void choose(const char* name, int entry) {
        auto* combo = find<QComboBox>(name);
        combo->setCurrentIndex(entry);
        // Likewise, setCurrentIndex() does not emit activated; without this line handlers of a
        // user's choice would not run.
        emit combo->activated(entry);
    }

    void shoot(int tab, const std::string& name) {
        find<QTabWidget>("PageControl")->setCurrentIndex(tab);
        // Refreshed by hand so that the picture shows the present state even when the tab was
        // already current and no tab change was signalled.
        window_.TimerRdrTimer();
        QApplication::processEvents();
        const std::string path = options_.outDir + "/" + name + ".png";
        window_.grab().save(QString::fromStdString(path));
        std::printf("  %s\n", path.c_str());
    }

    std::vector<DemoStep> steps() {
        // A later step's condition reads this reference long after steps() has returned, so it
        // must refer to the station's own element, not to a copy.
        const ChannelState& ch = station().channels[0];
        return {
            {"connect to the analyzer",
             [this] { return station().device.linkUp && station().device.deviceType != 0; },
             20000, [] {}},
            {"load, choose and start", [] { return true; }, 0,
             [this] {
                 click("RadioBCh1");
                 // Queued before the click, because click() runs the button's handlers before it
                 // returns.
                 script_->files.push_back(options_.program);
                 click("B_PrgLoad");
                 find<QLineEdit>("Edit_ClkSt")->setText(QString::number(options_.cycles));
                 find<QLineEdit>("Edit_ObjName")->setText(QStringLiteral("Демонстрация"));
                 script_->files.push_back(options_.outDir + "/demo.txt");
                 click("B_ChRstsFile");
                 // The 200 ms display timer cannot fire in the middle of this action, so the start
                 // button is brought up to date here.
                 window_.TimerRdrTimer();
                 // click() on a disabled button does nothing; the check turns that silence into a
                 // failure of the script.
                 if (!find("BStart")->isEnabled()) throw std::runtime_error("cannot start");
                 click("BStart");
                 // Both charts follow channel 1; the analysis shows ESR and discharged Q.
                 choose("ComboBChrtRwSrc01", 9);
                 choose("ComboBChrtRwPntsTp01", 3);
                 choose("ComboBRwClkCnt", 1);
                 choose("ComboBChrtCkSrc01", 9);
                 choose("ComboBChrtCkPntsTp01", 5);
                 choose("ComboBChrtCkPrmR", 1);
                 // A click toggles the box, so it is pressed only while the option is off.
                 if (!station().cycleChart.minusQE) click("CheckBmQmE");
                 // Scales that suit the supercapacitor as channel 1 sees it, the master of
                 // eight: an eighth of its current and charge, eight times its resistance.
                 type("EditChrtRwUMx", "3");
                 type("EditChrtRwIMn", "-200");
                 type("EditChrtRwIMx", "200");
                 type("EditChrtCkESRMx", "1");
                 type("EditChrtCkQMn", "0");
                 type("EditChrtCkQMx", "1");
             }},
            {"run to the last cycle",
             [this, &ch] {
                 // With 3 cycles the step acts once ch.cycle reaches 2. With 1 cycle the bound is
                 // 0, and hasRun alone holds the step back.
                 return ch.hasRun && static_cast<int>(ch.cycle) >= options_.cycles - 1;
             },
             120000,
             [this] {
                 std::printf("vez: screenshots\n");
                 const char* names[] = {"1-zadachi", "2-grafiki", "3-rezultaty", "4-analiz",
                                        "5-nastrojki"};
                 for (int k = 0; k < 5; ++k) shoot(k, std::string("vez-tab") + names[k]);
                 find<QTabWidget>("PageControl")->setCurrentIndex(0);
                 click("B_Ch1Stop");
             }},
            {"stop and finish the files",
             [this] { return station().programSet.programs[0].rawFileName.empty(); }, 60000,
             [this] {
                 shoot(2, "vez-results-after-stop");
                 // A stored part beside the channel: cycle 2 of this test in "Ф1...".
                 script_->files.push_back(options_.outDir + "/demo-00000002.txt");
                 click("BttnHstRwFOpn1");
                 choose("ComboBChrtRwSrc02", 1);
                 choose("ComboBChrtRwPntsTp02", 0);
                 choose("ComboBRwClkCnt", 0);
                 shoot(1, "vez-grafiki-stored");
                 window_.close();
             }},
        };
    }

    MainWindow& window_;
    std::shared_ptr<ScriptedDialogs::Script> script_;
    DemoOptions options_;
    bool failed_ = false;
};

}  // namespace

int runDemo(MainWindow& window, ScriptedDialogs& dialogs, const DemoOptions& options) {
    Demo demo(window, dialogs, options);
    return demo.run();
}

}  // namespace vez::ui
