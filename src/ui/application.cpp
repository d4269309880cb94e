#include "ui/application.h"

#include <QFont>
#include <QMessageBox>
#include <QStyleFactory>
#include <exception>

#include "ui/number_format.h"

namespace vez::ui {

void setUpApplication() {
    QApplication::setApplicationName("Vurorerovu VEZ");
    pinNumberFormat();
    QApplication::setStyle(QStyleFactory::create("Fusion"));
    // The design's fonts, with the installed fonts that have Cyrillic glyphs in their place.
    // Liberation has the metrics of the design's fonts; DejaVu is the fallback.
    QFont::insertSubstitutions("MS Sans Serif", {"Liberation Sans", "DejaVu Sans", "Sans Serif"});
    QFont::insertSubstitutions("Courier New", {"Liberation Mono", "DejaVu Sans Mono", "Monospace"});
    QApplication::setFont(QFont("MS Sans Serif", 8));
}

Application::Application(int& argc, char** argv) : QApplication(argc, argv) {
    setUpApplication();
}

bool Application::notify(QObject* receiver, QEvent* event) {
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception& e) {
        QMessageBox::critical(nullptr, applicationName(), QString::fromUtf8(e.what()));
    } catch (...) {
        QMessageBox::critical(nullptr, applicationName(), QStringLiteral("Unknown error"));
    }
    exit(1);
    return false;
}

}  // namespace vez::ui
