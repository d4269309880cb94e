/*
 * Answers the window's questions with Qt's modal boxes and dialogs, each call blocking until the
 * user is done. Texts go in as UTF-8 and paths come back the same way, while a cancelled choice
 * becomes nullopt.
 */
#include "ui/dialogs.h"

#include <QApplication>
#include <QColorDialog>
#include <QFileDialog>
#include <QMessageBox>

#include "core/options.h"
#include "ui/widgets.h"

namespace vez::ui {
namespace {

QMessageBox::Icon iconOf(MessageKind kind) {
    switch (kind) {
        case MessageKind::Warning: return QMessageBox::Warning;
        case MessageKind::Error: return QMessageBox::Critical;
        case MessageKind::Confirmation: return QMessageBox::Question;
        case MessageKind::Information: break;
    }
    return QMessageBox::Information;
}

// Qt reports a cancelled file dialog as an empty path, so an empty string never reaches the caller
// as a file name.
std::optional<std::string> chosen(const QString& path) {
    if (path.isEmpty()) return std::nullopt;
    return utf8(path);
}

}  // namespace

void QtDialogs::showMessage(QWidget* parent, const Message& message) {
    QMessageBox box(iconOf(message.kind), QApplication::applicationName(), qs(message.text),
                    QMessageBox::Ok, parent);
    box.exec();
}

bool QtDialogs::confirm(QWidget* parent, std::string_view question) {
    QMessageBox box(QMessageBox::NoIcon, QApplication::applicationName(), qs(question),
                    QMessageBox::Ok | QMessageBox::Cancel, parent);
    return box.exec() == QMessageBox::Ok;
}

std::optional<std::string> QtDialogs::openFile(QWidget* parent, const FileDialogTexts& texts) {
    return chosen(QFileDialog::getOpenFileName(parent, qs(texts.title), QString(), qs(texts.filter)));
}

std::optional<std::string> QtDialogs::saveFile(QWidget* parent, const FileDialogTexts& texts) {
    // Built by hand because the static getSaveFileName() offers no way to set a default suffix.
    QFileDialog dialog(parent, qs(texts.title), QString(), qs(texts.filter));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setDefaultSuffix(qs(texts.defaultSuffix));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
    return chosen(dialog.selectedFiles().front());
}

std::optional<int> QtDialogs::chooseColour(QWidget* parent, int initial) {
    const QColor c = QColorDialog::getColor(fromBgr(initial), parent);
    // An invalid colour is how QColorDialog reports Cancel; black is valid and is returned as a
    // choice.
    if (!c.isValid()) return std::nullopt;
    return bgr(c.red(), c.green(), c.blue());
}

}  // namespace vez::ui
