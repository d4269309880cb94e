#pragma once
// The program editor of the "Задачи" tab as a view model: commands change the
// station, refreshEditor() says what every control shows. Widgets only mirror it.

#include <array>
#include <string>
#include <string_view>

#include "core/station.h"
#include "program/program_prepare.h"
#include "program/step_view.h"
#include "program/text_format.h"

namespace vez {

struct EditorView {
    // " Выбор канала для настройки "
    bool channelGroupVisible = false;
    std::array<bool, kChannels> channelVisible{};
    bool channelsEnabled = true;
    int selectedChannel = 0;
    // " Режим работы канала "
    bool schemeGroupVisible = false;
    bool masterChecked = true;
    bool masterEnabled = false;
    bool slaveEnabled = false;

    StepRows rows;
    HeaderMarks marks;
    // Cycles, "Загрузить...", the limits, -dU, the save group, "Файл..." and "ЗМЗШ откл.".
    bool programFieldsEnabled = false;
    bool likePreviousEnabled = false;
    bool saveEnabled = false;
    bool startEnabled = false;  // "Пуск"
    std::string rawFileLabel, clkFileLabel, programFileLabel;
};

inline constexpr int kRawLabelWidth = 563;
inline constexpr int kClkLabelWidth = 476;
inline constexpr int kStepRowPitch = 22;
inline constexpr std::string_view kLikePreviousQuestion =
    "Задать программу как на предыдущем канале?";

// Copies every field of a program but the file names, which belong to the
// channel's recording.
void copyEditedForm(const TestProgram& from, TestProgram& to);

// Copies channel c's program into the controls, and the controls back.
void showProgram(Station& station, int channel);
void storeEditor(Station& station, int channel);

// The periodic re-evaluation: validates and prepares the selected channel's
// program, rebuilds the groups and the scheme mask, applies the device-model
// fall-backs (of the editor's channel and of the result view) and returns what the
// controls show.
EditorView refreshEditor(Station& station, const TextMeasure& measure);

// A click on a channel selector: the old channel's controls are stored first.
void selectChannel(Station& station, int channel, const TextMeasure& measure);
// A click on "Ведущий" (true) or "|| с предыдущим" (false).
void chooseScheme(Station& station, bool master, const TextMeasure& measure);
// "Как предыдущий" after the operator answered kLikePreviousQuestion.
void copyPreviousProgram(Station& station, bool confirmed, const TextMeasure& measure);

// The scrolling step list rests on whole rows.
inline int snapToRow(int position) { return position / kStepRowPitch * kStepRowPitch; }

}  // namespace vez
