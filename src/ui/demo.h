#pragma once
// A short demonstration through the real widgets, for machines without a display:
// connect, load a program into channel 1, choose a result file, start, let a few
// cycles run, stop, and leave a screenshot of every tab.

#include <string>

namespace vez::ui {

class MainWindow;
class ScriptedDialogs;

struct DemoOptions {
    std::string outDir;   // screenshots and result files
    std::string program;  // .prg for channel 1
    int cycles = 3;       // cycles of the program; screenshots are taken in the last one
};

// Runs the demonstration in the application's event loop; returns the exit code.
int runDemo(MainWindow& window, ScriptedDialogs& dialogs, const DemoOptions& options);

}  // namespace vez::ui
