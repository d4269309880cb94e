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

#include "ui/main_window.h"
#include "ui/scripted_dialogs.h"

namespace vez::ui {
namespace {

constexpr int kStepMs = 100;

// One step of the script: wait until `ready` (at most `timeoutMs`), then `act`.
struct Step {
    const char* what;
    std::function<bool()> ready;
    int timeoutMs;
    std::function<void()> act;
};

class Demo {
public:
    Demo(MainWindow& w, ScriptedDialogs& d, DemoOptions o)
        : window_(w), script_(d.script()), options_(std::move(o)) {
        script_->onMessage = [](const Message& m) {
            std::fprintf(stderr, "vez: message: %s\n", m.text.c_str());
        };
        build();
    }

    int run() {
        QTimer timer;
        QObject::connect(&timer, &QTimer::timeout, [this] { tick(); });
        timer.start(kStepMs);
        clock_.start();
        QApplication::exec();
        return failed_ ? 1 : 0;
    }

private:
    Station& station() { return window_.station(); }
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
        emit field->textEdited(field->text());
    }
    void choose(const char* name, int entry) {
        auto* combo = find<QComboBox>(name);
        combo->setCurrentIndex(entry);
        emit combo->activated(entry);
    }

    void shoot(int tab, const std::string& name) {
        find<QTabWidget>("PageControl")->setCurrentIndex(tab);
        window_.TimerRdrTimer();
        QApplication::processEvents();
        const std::string path = options_.outDir + "/" + name + ".png";
        window_.grab().save(QString::fromStdString(path));
        std::printf("  %s\n", path.c_str());
    }

    void build() {
        const ChannelState& ch = station().channels[0];
        steps_ = {
            {"connect to the analyzer",
             [this] { return station().device.linkUp && station().device.deviceType != 0; },
             20000, [] {}},
            {"load, choose and start", [] { return true; }, 0,
             [this] {
                 click("RadioBCh1");
                 script_->files.push_back(options_.program);
                 click("B_PrgLoad");
                 find<QLineEdit>("Edit_ClkSt")->setText(QString::number(options_.cycles));
                 find<QLineEdit>("Edit_ObjName")->setText(QStringLiteral("Демонстрация"));
                 script_->files.push_back(options_.outDir + "/demo.txt");
                 click("B_ChRstsFile");
                 window_.TimerRdrTimer();
                 if (!find("BStart")->isEnabled()) throw std::runtime_error("cannot start");
                 click("BStart");
                 // Both charts follow channel 1; the analysis shows ESR and discharged Q.
                 choose("ComboBChrtRwSrc01", 9);
                 choose("ComboBChrtRwPntsTp01", 3);
                 choose("ComboBRwClkCnt", 1);
                 choose("ComboBChrtCkSrc01", 9);
                 choose("ComboBChrtCkPntsTp01", 5);
                 choose("ComboBChrtCkPrmR", 1);
                 if (!station().cycleChart.minusQE) click("CheckBmQmE");
                 // Scales that suit the supercapacitor.
                 type("EditChrtRwUMx", "3");
                 type("EditChrtRwIMn", "-200");
                 type("EditChrtRwIMx", "200");
                 type("EditChrtCkESRMx", "0.02");
                 type("EditChrtCkQMn", "0");
                 type("EditChrtCkQMx", "10");
             }},
            {"run to the last cycle",
             [this, &ch] {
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

    void tick() {
        if (next_ >= steps_.size()) return;
        Step& s = steps_[next_];
        try {
            if (!s.ready()) {
                if (clock_.elapsed() > s.timeoutMs) fail(std::string("timed out: ") + s.what);
                return;
            }
            std::printf("vez: %s\n", s.what);
            std::fflush(stdout);
            ++next_;
            clock_.restart();
            s.act();
        } catch (const std::exception& e) {
            fail(e.what());
        }
    }

    void fail(const std::string& why) {
        std::fprintf(stderr, "vez: demonstration failed: %s\n", why.c_str());
        failed_ = true;
        next_ = steps_.size();
        window_.close();
    }

    MainWindow& window_;
    std::shared_ptr<ScriptedDialogs::Script> script_;
    DemoOptions options_;
    std::vector<Step> steps_;
    std::size_t next_ = 0;
    QElapsedTimer clock_;
    bool failed_ = false;
};

}  // namespace

int runDemo(MainWindow& window, ScriptedDialogs& dialogs, const DemoOptions& options) {
    Demo demo(window, dialogs, options);
    return demo.run();
}

}  // namespace vez::ui
