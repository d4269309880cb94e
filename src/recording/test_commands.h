#pragma once
// The commands that drive a test on a channel: choose the result file, start,
// stop, and the end-of-test check that runs after every status frame. The three
// commands schedule the settings save.

#include <optional>
#include <string>
#include <string_view>

#include "core/station.h"

namespace vez {

inline constexpr int kProgramRepeats = 50;
inline constexpr int kStopRepeats = 50;
inline constexpr const char* kResultFileTitle = "Выбор файла для сохранения результатов";
inline constexpr const char* kResultFileFilter = "Текстовые (*.txt)";
// The end text of a test the operator stopped, before the date and time of the stop.
inline constexpr std::string_view kStoppedByOperator = "Завершено пользователем: ";

// "Файл..." for the selected channel; nullopt when the save dialog was cancelled.
void chooseResultFile(Station& station, const std::optional<std::string>& path);

// "Пуск" for the selected channel. startedAt goes into the CLK header.
void startTest(Station& station, std::string_view startedAt);

// "Стоп" of channel c; stoppedAt ends the kStoppedByOperator text.
void stopTest(Station& station, int channel, std::string_view stoppedAt);

// After every decoded status frame: a channel that is idle, not held and whose
// points have all been fetched gets its end text, and its files are let go.
void finishIdleChannels(Station& station);

// Clears the running figures of a test; the open files stay.
void resetChannelRecording(ChannelRecording& recording);

// Lets the link hand points, the end of each record frame and status frames to recording.
void installRecording(Station& station);

}  // namespace vez
