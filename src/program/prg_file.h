#pragma once
// Program files (.prg): one channel's edited form as 544 text lines, 11 per step
// and 16 program-wide, CP1251 with CR LF.

#include <optional>
#include <string>
#include <vector>

#include "core/station.h"
#include "program/text_format.h"

namespace vez {

inline constexpr int kProgramFileLines = 544;
inline constexpr int kProgramLabelWidth = 250;
inline constexpr const char* kProgramSaveTitle =
    "Выбор файла для сохранения программы тестирования Объекта";
inline constexpr const char* kProgramLoadTitle =
    "Выбор файла для загрузки программы тестирования Объекта";
inline constexpr const char* kProgramFilter = "Программа (*.prg)";

std::vector<std::string> programFileLines(const TestProgram& program);

// Strict reading: every integer and flag line must be a decimal integer, so a
// missing line fails. Lines past 544 are ignored. The master choice and the file
// names are not in the file and stay those of `base`.
std::optional<TestProgram> parseProgramFile(const std::vector<std::string>& lines,
                                            const TestProgram& base);

// "Сохранить...": stores the editor into the selected channel, then writes it.
bool saveProgramFile(Station& station, const std::string& path, const TextMeasure& measure);

// Reads a file into the channel's stored program, all or nothing; the editor is
// left alone (tools use this directly). Failures are reported as for loading.
bool loadProgramInto(Station& station, int channel, const std::string& path);

// "Загрузить...": reads into a scratch copy and replaces the selected channel's
// program only when the whole file is good, so a bad file changes nothing.
bool loadProgramFile(Station& station, const std::string& path, const TextMeasure& measure);

}  // namespace vez
