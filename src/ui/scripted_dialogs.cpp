/*
 * Plays back prepared answers in place of real dialogs, taking each from the front of its queue,
 * and records messages and file titles in the shared script.
 */
#include "ui/scripted_dialogs.h"

namespace vez::ui {

void ScriptedDialogs::showMessage(QWidget*, const Message& message) {
    script_->messages.push_back(message);
    // The message is stored first, so the callback already finds it at the end of the list.
    if (script_->onMessage) script_->onMessage(message);
}

bool ScriptedDialogs::confirm(QWidget*, std::string_view) {
    if (script_->confirmations.empty()) return false;
    const bool ok = script_->confirmations.front();
    script_->confirmations.pop_front();
    return ok;
}

std::optional<std::string> ScriptedDialogs::nextFile(const FileDialogTexts& texts) {
    // The title is kept even when no answer is left. A queued nullopt also counts as a cancel.
    script_->fileTitles.emplace_back(texts.title);
    if (script_->files.empty()) return std::nullopt;
    auto file = std::move(script_->files.front());
    script_->files.pop_front();
    return file;
}

std::optional<std::string> ScriptedDialogs::openFile(QWidget*, const FileDialogTexts& texts) {
    return nextFile(texts);
}

std::optional<std::string> ScriptedDialogs::saveFile(QWidget*, const FileDialogTexts& texts) {
    return nextFile(texts);
}

std::optional<int> ScriptedDialogs::chooseColour(QWidget*, int) {
    if (script_->colours.empty()) return std::nullopt;
    const int colour = script_->colours.front();
    script_->colours.pop_front();
    return colour;
}

}  // namespace vez::ui
