#pragma once
// Dialogs answered from queues instead of a person: the demonstration run and the
// widget tests drive the window through them. Every message is kept.

#include <deque>
#include <functional>
#include <memory>
#include <vector>

#include "ui/dialogs.h"

namespace vez::ui {

class ScriptedDialogs : public Dialogs {
public:
    // What the script answers and what the window said; shared with the script's owner.
    struct Script {
        std::vector<Message> messages;
        std::vector<std::string> fileTitles;
        std::deque<bool> confirmations;                  // empty: Cancel
        std::deque<std::optional<std::string>> files;    // empty: the dialog is cancelled
        std::deque<int> colours;                         // empty: the dialog is cancelled
        std::function<void(const Message&)> onMessage;   // besides keeping it
    };

    std::shared_ptr<Script> script() const { return script_; }

    void showMessage(QWidget* parent, const Message& message) override;
    bool confirm(QWidget* parent, std::string_view question) override;
    std::optional<std::string> openFile(QWidget* parent, const FileDialogTexts& texts) override;
    std::optional<std::string> saveFile(QWidget* parent, const FileDialogTexts& texts) override;
    std::optional<int> chooseColour(QWidget* parent, int initial) override;

private:
    std::optional<std::string> nextFile(const FileDialogTexts& texts);
    std::shared_ptr<Script> script_ = std::make_shared<Script>();
};

}  // namespace vez::ui
