#pragma once
// The real main window on the offscreen platform, in a temporary working directory,
// with scripted answers to its dialogs. Tests call the timer handlers themselves.

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ui/application.h"
#include "ui/dialogs.h"
#include "ui/main_window.h"
#include "ui/scripted_dialogs.h"

namespace vez::ui::test {

namespace fs = std::filesystem;

class WindowTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        static int argc = 1;
        static char name[] = "vez_ui_tests";
        static char* argv[] = {name, nullptr};
        if (!QApplication::instance()) {
            app_ = std::make_unique<QApplication>(argc, argv);
            setUpApplication();
        }
    }
    // Before static destruction, while Qt's own globals still exist.
    static void TearDownTestSuite() { app_.reset(); }

    void SetUp() override {
        dir_ = fs::temp_directory_path() /
               ("vez_ui_" + std::to_string(::getpid()) + "_" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    void TearDown() override {
        window_.reset();
        fs::remove_all(dir_);
    }

    // Builds the window; the messages of its start-up are shown (recorded) at once.
    MainWindow& open(WindowOptions options = {}) {
        auto dialogs = std::make_unique<ScriptedDialogs>();
        script_ = dialogs->script();
        options.settingsDir = dir_.string();
        options.startTimers = false;
        window_ = std::make_unique<MainWindow>(options, std::move(dialogs));
        window_->show();
        window_->showPendingMessages();
        return *window_;
    }
    // Closes the window as the operator does: files closed, settings saved.
    void close() {
        window_->close();
        window_.reset();
    }

    template <class W = QWidget>
    W* find(const char* name) {
        W* w = window_->findChild<W*>(name);
        EXPECT_NE(w, nullptr) << name;
        return w;
    }
    std::string text(const char* name) {
        if (auto* l = window_->findChild<QLabel*>(name)) return l->text().toStdString();
        if (auto* e = window_->findChild<QLineEdit*>(name)) return e->text().toStdString();
        ADD_FAILURE() << "no text control " << name;
        return {};
    }
    void click(const char* name) { find<QAbstractButton>(name)->click(); }
    // Runs the window's event loop and the 10 ms poll tick until `done` holds or `ms`
    // have passed; then one display refresh.
    bool pollUntil(const std::function<bool()>& done, int ms = 10000) {
        QElapsedTimer timer;
        timer.start();
        while (!done() && timer.elapsed() < ms) {
            QApplication::processEvents(QEventLoop::AllEvents, 5);
            window_->Timer_100HzTimer();
        }
        window_->TimerRdrTimer();
        window_->showPendingMessages();
        return done();
    }
    // The messages shown so far, including those still queued behind the last command.
    std::vector<std::string> messages() const {
        if (window_) window_->showPendingMessages();
        std::vector<std::string> texts;
        for (const Message& m : script_->messages) texts.push_back(m.text);
        script_->messages.clear();
        return texts;
    }
    std::string path(const std::string& name) const { return (dir_ / name).string(); }

    static inline std::unique_ptr<QApplication> app_;
    fs::path dir_;
    std::unique_ptr<MainWindow> window_;
    std::shared_ptr<ScriptedDialogs::Script> script_;
};

}  // namespace vez::ui::test
