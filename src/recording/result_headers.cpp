/*
 * Builds the text lines that open the RAW and CLK files out of the station's program, device and
 * limits. programHeaderLines makes the part both files share; rawHeaderLines and clkHeaderLines
 * take that list and append their own lines, so the column header comes last in both. The
 * functions only read the station and return text; the writers in result_files.cpp put the lines
 * into the views and files.
 */
#include "recording/result_headers.h"

#include <ctime>

#include "program/choice_lists.h"
#include "recording/raw_columns.h"

namespace vez {
namespace {

std::string deviceText(std::uint8_t deviceType) {
    switch (deviceType) {
        case 19:
            return "Прибор: DEV-01  IP: ";
        case 20:
            return "Прибор: VUR-02  IP: ";
        case 21:
            return "Прибор: DUR-08  IP: ";
        // An unknown type adds nothing, so the first header line then begins with the analyzer's
        // address.
        default:
            return "";
    }
}

// The unit goes only with a value: "5" with "В" gives "5В", an empty text gives "не задано" alone.
std::string limitText(const std::string& text, std::string_view unit) {
    return text.empty() ? std::string("не задано") : text + std::string(unit);
}

std::string_view limitCurrentUnit(int index) {
    // The order must match the unit indexes kept in iChMaxUnit and iDchMaxUnit: 0 is А, 1 мА, 2
    // мкА.
    static constexpr std::array<std::string_view, 3> kUnits = {"А", "мА", "мкА"};
    return entryOf(kUnits, index);
}

// A heading and the step texts of steps [from, to) that have one.
void addStepGroup(std::vector<std::string>& lines, const DeviceProgram& steps, int from, int to,
                  std::string_view heading) {
    bool any = false;
    for (int s = from; s < to; ++s) {
        const std::string& text = steps[static_cast<std::size_t>(s)].text;
        if (text.empty()) continue;
        // The heading waits for the first text found, so a group whose steps are all empty leaves
        // no bare heading.
        if (!any) lines.emplace_back(heading);
        any = true;
        lines.push_back(text);
    }
}

}  // namespace

std::string channelText(const ProgramSet& programs, int channel) {
    const int number = channel + 1;
    // Only the unbroken run of slaves after the channel works with it; a slave
    // behind another master belongs to that master's group.
    std::string text;
    // With masters at indexes 0 and 3, channel 0 gives "Каналы: 1, 2, 3": the run stops at index
    // 3.
    int k = channel + 1;
    for (; k < kChannels && !programs.programs[static_cast<std::size_t>(k)].master; ++k) {
        text += ", " + std::to_string(k + 1);
    }
    if (text.empty()) return "  Канал: " + std::to_string(number);
    return "  Каналы: " + std::to_string(number) + text;
}

// The number of lines varies with the step texts: 5 when none is set, up to 56 when all 48 are,
// headings included.
std::vector<std::string> programHeaderLines(const Station& station, int channel) {
    const auto c = static_cast<std::size_t>(channel);
    const TestProgram& program = station.programSet.programs[c];
    const DeviceProgram& steps = station.deviceSteps[c];
    std::vector<std::string> lines;
    lines.push_back(deviceText(station.device.deviceType) + station.analyzer.address +
                    channelText(station.programSet, channel));
    lines.push_back("Объект: " + program.objectName);
    // The three ranges split steps 0..47 without gap or overlap; the cycle count stands between
    // the program and its ending.
    addStepGroup(lines, steps, 0, 3, "Подготовка:");
    addStepGroup(lines, steps, 3, 45, "Программа:");
    lines.push_back("Заданное количество циклов: " + program.cyclesText + ".");
    addStepGroup(lines, steps, 45, 48, "Завершение:");
    lines.push_back(
        "Ограничение Uмин: " + limitText(program.uMinText, "В") +
        "; Uмакс: " + limitText(program.uMaxText, "В") +
        "; ICHмакс: " + limitText(program.iChMaxText, limitCurrentUnit(program.iChMaxUnit)) +
        "; IDCHмакс: " + limitText(program.iDchMaxText, limitCurrentUnit(program.iDchMaxUnit)) +
        ".");
    lines.push_back("Период записи данных: " +
                    std::string(entryOf(kDataPeriodNames, program.dataPeriod)));
    return lines;
}

std::vector<std::string> rawHeaderLines(const Station& station, int channel) {
    std::vector<std::string> lines = programHeaderLines(station, channel);
    const int timeFormat =
        station.programSet.programs[static_cast<std::size_t>(channel)].timeFormat;
    // The column header follows the program's time format, and readers of the lines take the time
    // unit from it.
    lines.emplace_back(rawColumnHeader(timeFormat));
    return lines;
}

std::vector<std::string> clkHeaderLines(const Station& station, int channel,
                                        std::string_view startedAt) {
    std::vector<std::string> lines = programHeaderLines(station, channel);
    const int timeFormat =
        station.programSet.programs[static_cast<std::size_t>(channel)].timeFormat;
    lines.push_back("Начало тестирования: " + std::string(startedAt));
    lines.emplace_back(clkColumnHeader(timeFormat));
    return lines;
}

std::string currentDateTimeText() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    // The text takes 19 characters and the closing zero, which fits.
    char buf[32];
    std::strftime(buf, sizeof buf, "%d.%m.%Y %H:%M:%S", &local);
    return buf;
}

}  // namespace vez
