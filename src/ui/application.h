#pragma once
// The workstation's application object: its title, style, fonts and number format,
// and the error box for an exception that would escape the event loop.

#include <QApplication>

namespace vez::ui {

class Application : public QApplication {
public:
    Application(int& argc, char** argv);
    bool notify(QObject* receiver, QEvent* event) override;
};

// Title, style, font fallbacks and the "." decimal separator; for tests that build a
// QApplication of their own too.
void setUpApplication();

}  // namespace vez::ui
