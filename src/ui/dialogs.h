#pragma once
// The modal boxes and file dialogs of the window. The window asks through this
// interface, so widget tests answer them without a person at the screen.

#include <optional>
#include <string>
#include <string_view>

#include "core/messages.h"

class QWidget;

namespace vez::ui {

struct FileDialogTexts {
    std::string_view title;
    std::string_view filter;         // "Программа (*.prg)"
    std::string_view defaultSuffix;  // appended when a typed name has none
};

class Dialogs {
public:
    virtual ~Dialogs() = default;
    virtual void showMessage(QWidget* parent, const Message& message) = 0;
    // OK (true) or Cancel, without an icon.
    virtual bool confirm(QWidget* parent, std::string_view question) = 0;
    virtual std::optional<std::string> openFile(QWidget* parent, const FileDialogTexts& texts) = 0;
    virtual std::optional<std::string> saveFile(QWidget* parent, const FileDialogTexts& texts) = 0;
    // A colour packed blue-green-red, starting from `initial`; nullopt when cancelled.
    virtual std::optional<int> chooseColour(QWidget* parent, int initial) = 0;
};

// The toolkit's own boxes and dialogs.
class QtDialogs : public Dialogs {
public:
    void showMessage(QWidget* parent, const Message& message) override;
    bool confirm(QWidget* parent, std::string_view question) override;
    std::optional<std::string> openFile(QWidget* parent, const FileDialogTexts& texts) override;
    std::optional<std::string> saveFile(QWidget* parent, const FileDialogTexts& texts) override;
    std::optional<int> chooseColour(QWidget* parent, int initial) override;
};

}  // namespace vez::ui
