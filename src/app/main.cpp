// vez: the operator's workstation. Settings.bin lives in the working directory.

#include <QMessageBox>
#include <exception>
#include <memory>

#include "ui/application.h"
#include "ui/dialogs.h"
#include "ui/main_window.h"

int main(int argc, char** argv) {
    vez::ui::Application app(argc, argv);
    try {
        vez::ui::MainWindow window({}, std::make_unique<vez::ui::QtDialogs>());
        window.show();
        return app.exec();
    } catch (const std::exception& e) {
        QMessageBox::critical(nullptr, app.applicationName(), QString::fromUtf8(e.what()));
        return 1;
    }
}
