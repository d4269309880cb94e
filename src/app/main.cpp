// vez: the operator's workstation. Settings.bin lives in the working directory.
//   vez                                  the window
//   vez --demo OUTDIR --program FILE     a short demonstration that leaves screenshots

#include <QGuiApplication>
#include <QMessageBox>
#include <cstdio>
#include <exception>
#include <memory>
#include <string>

#include "platform/file_lock.h"
#include "ui/application.h"
#include "ui/demo.h"
#include "ui/dialogs.h"
#include "ui/main_window.h"
#include "ui/scripted_dialogs.h"

namespace {

int demo(int argc, char** argv) {
    vez::ui::DemoOptions options;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string name = argv[i];
        if (name == "--demo") options.outDir = argv[i + 1];
        else if (name == "--program") options.program = argv[i + 1];
        else if (name == "--cycles") options.cycles = std::max(1, std::atoi(argv[i + 1]));
    }
    if (options.outDir.empty() || options.program.empty()) {
        std::fputs("usage: vez [--demo OUTDIR --program FILE [--cycles N]]\n", stderr);
        return 2;
    }
    auto dialogs = std::make_unique<vez::ui::ScriptedDialogs>();
    vez::ui::ScriptedDialogs& scripted = *dialogs;
    vez::ui::MainWindow window({}, std::move(dialogs));
    window.show();
    return vez::ui::runDemo(window, scripted, options);
}

}  // namespace

int main(int argc, char** argv) {
    vez::ui::Application app(argc, argv);
    // One workstation per working directory, held while the window lives: a second window or
    // a `vezctl record` there would cut this one's lines and write the same files.
    const vez::FileLock lock(vez::workingDirectoryLockPath(vez::ui::WindowOptions{}.settingsDir));
    if (!lock.held()) {
        const std::string text = "vez: the working directory is in use (" + lock.refusal() +
                                 "); one workstation a directory";
        std::fprintf(stderr, "%s\n", text.c_str());
        // A box only where someone can see it: offscreen it would wait for ever.
        if (QGuiApplication::platformName() != "offscreen") {
            QMessageBox::critical(nullptr, app.applicationName(), QString::fromStdString(text));
        }
        return 1;
    }
    try {
        if (argc > 1) return demo(argc, argv);
        vez::ui::MainWindow window({}, std::make_unique<vez::ui::QtDialogs>());
        window.show();
        return app.exec();
    } catch (const std::exception& e) {
        QMessageBox::critical(nullptr, app.applicationName(), QString::fromUtf8(e.what()));
        return 1;
    }
}
