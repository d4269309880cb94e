#pragma once
// The Qt application of the window benchmarks, on the offscreen platform.

#include <QApplication>

#include "ui/application.h"

namespace vez::ui {

inline void ensureOffscreenApplication() {
    static int argc = 1;
    static char name[] = "vez_bench";
    static char* argv[] = {name, nullptr};
    if (QApplication::instance()) return;
    qputenv("QT_QPA_PLATFORM", "offscreen");
    new QApplication(argc, argv);
    setUpApplication();
}

}  // namespace vez::ui
