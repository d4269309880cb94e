#pragma once
// Settings.bin: the whole working state of the workstation between runs.

#include <string>
#include <string_view>
#include <vector>

#include "core/station.h"

namespace vez {

inline constexpr const char* kSettingsFileName = "Settings.bin";
// Lines of sections A to P; the access code follows on one more line.
inline constexpr int kSettingsLines = 10142;
inline constexpr const char* kSettingsOpenFailed =
    "  Файл настроек не удалось открыть! Значения всех параметров будут установлены по "
    "умолчанию!";
inline constexpr const char* kSettingsReadFailed =
    "  Не удалось прочитать файл настроек! Значения всех параметров будут установлены по "
    "умолчанию!";
inline constexpr const char* kSettingsWriteFailed = "  Failed to create or overwrite settings file!";

// The lines of the layout for the station as it is (UTF-8 texts).
std::vector<std::string> settingsLines(Station& station);
// The same lines as the file's text, each ended by CR LF (UTF-8).
std::string settingsText(Station& station);
// Applies lines in layout order up to the first that does not convert; false then.
bool applySettingsLines(Station& station, const std::vector<std::string>& lines);
// The same for the lines of a file's text (UTF-8), split as text files are.
bool applySettingsText(Station& station, std::string_view utf8);

// The state the window's controls have before any settings are read: every channel's
// scheme choice unset (slave), the editor then forces channel 1 to master.
void applyDesignDefaults(Station& station);

// Reads <directory>/Settings.bin at start-up and remembers the directory for saving.
void loadSettings(Station& station, const std::string& directory);
// Writes the whole file in place of the old one; nothing before start-up is complete.
void saveSettings(Station& station);

// Saves 30 s after the last request.
void requestSettingsSave(Station& station);
// Every second: counts the deferred save down.
void settingsSaveTick(Station& station);

}  // namespace vez
