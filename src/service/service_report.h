#pragma once
// The calibration and verification report: appended line by line while a run goes,
// shown in Memo_ClRprt and saved as a CP1251 text file with CR LF.

#include <string>
#include <string_view>

#include "core/station.h"

namespace vez {

inline constexpr const char* kReportSaveFailed = "  Файл отчёта сохранить не удалось!";

// Percent of full scale within which the sensors, and the setters fine or coarse, are
// calibrated.
inline constexpr double kSensorTolerance = 0.02;
inline constexpr double kSetterTolerance = 0.05;
inline constexpr double kCoarseSetterTolerance = 1.0;

void appendReportLine(Station& station, std::string text);

// "*** КАНАЛ №n *****************************"
std::string channelBanner(int channel);

// The header of an automatic run, up to the banner of its first channel; `startedAt` is the
// date and time of the start as the system shows them.
void writeReportHeader(Station& station, std::string_view startedAt);

// Writes every line to `path`, replacing the file; on failure the message is queued.
bool saveReport(Station& station, const std::string& path);

}  // namespace vez
