/*
 * Builds the run report as a list of lines in the station and writes that list to a file. The
 * header reads the open run's flags and the current service channel, so startService calls it
 * after setting both and after emptying the old lines. Nothing here clears the lines, so a failed
 * save can be repeated.
 */
#include "service/service_report.h"

#include <charconv>

#include "core/text_file.h"

namespace vez {
namespace {

std::string_view analyzerName(std::uint8_t deviceType) {
    switch (deviceType) {
        case 19:
            return "АНАЛИЗАТОР DEV-01 IP";
        case 20:
            return "АНАЛИЗАТОР VUR-02 IP";
        case 21:
            return "АНАЛИЗАТОР DUR-08 IP";
        default:
            return {};
    }
}

// std::to_chars ignores the locale, so the decimal mark is a point everywhere: 0.05 gives "0.05"
// and 1.0 gives "1.00".
std::string twoDecimals(double x) {
    char buf[32];
    const auto r = std::to_chars(buf, buf + sizeof buf, x, std::chars_format::fixed, 2);
    return std::string(buf, r.ptr);
}

}  // namespace

void appendReportLine(Station& station, std::string text) {
    station.serviceReport.lines.push_back(std::move(text));
}

std::string channelBanner(int channel) {
    return "*** КАНАЛ №" + std::to_string(channel) + " *****************************";
}

void writeReportHeader(Station& station, std::string_view startedAt) {
    const ServiceRun& run = station.serviceRun;
    const std::string_view name = analyzerName(station.device.deviceType);
    // An unknown device type leaves an empty first line, without the address, so the header keeps
    // its number of lines.
    appendReportLine(station,
                     name.empty() ? std::string() : std::string(name) + station.analyzer.address);
    if (run.calibrationRunning) {
        appendReportLine(station, "КАЛИБРОВКА");
        appendReportLine(station,
                         "Калибровка   датчиков до " + twoDecimals(kSensorTolerance) + "%.");
        const double setter = run.coarseSetters ? kCoarseSetterTolerance : kSetterTolerance;
        appendReportLine(station, "Калибровка задатчиков до " + twoDecimals(setter) + "%.");
    } else {
        appendReportLine(station, "ПОВЕРКА");
    }
    appendReportLine(station, std::string(startedAt));
    appendReportLine(station, channelBanner(station.requests.serviceChannel));
}

bool saveReport(Station& station, const std::string& path) {
    if (writeTextFile(path, station.serviceReport.lines)) return true;
    station.messages.post(kReportSaveFailed, MessageKind::Error);
    return false;
}

}  // namespace vez
