#include "live_report.h"

#include <cstdio>

#include "link/mode_names.h"

namespace vez::ctl {
namespace {

std::string jsonString(const std::string& s) {
    std::string out = "\"";
    for (char ch : s) {
        if (ch == '"' || ch == '\\') out += '\\';
        out += ch;
    }
    return out + "\"";
}

std::string number(const char* format, double v) {
    char buf[64];
    std::snprintf(buf, sizeof buf, format, v);
    return buf;
}

// Nominal current ranges, as the channel panels label them.
constexpr const char* kRangeNames[8] = {"2.5А", "0.5А", "100мА", "20мА",
                                        "5мА",  "1мА",  "0.2мА", "50мкА"};

}  // namespace

std::string liveJson(const Station& s) {
    const DeviceState& d = s.device;
    std::string out = "{\"link\":" + std::string(d.linkUp ? "true" : "false") +
                      ",\"deviceType\":" + std::to_string(d.deviceType) +
                      ",\"channelCount\":" + std::to_string(d.channelCount) +
                      ",\"clockTicks\":" + std::to_string(d.clockTicks) +
                      ",\"recordsWaiting\":" + std::to_string(d.recordsWaiting) + ",\"channels\":[";
    for (int c = 0; c < kChannels; ++c) {
        const ChannelState& ch = s.channels[c];
        if (c) out += ",";
        out += "{\"mode\":" + std::to_string(ch.mode) +
               ",\"modeText\":" + jsonString(modeText(ch.mode)) +
               ",\"cycle\":" + std::to_string(ch.cycle) +
               ",\"step\":" + std::to_string(ch.stepIndex) +
               ",\"voltage\":" + number("%.6f", ch.voltage) +
               ",\"current\":" + number("%.9g", ch.current) +
               ",\"rangeCode\":" + std::to_string(ch.rangeCode) +
               ",\"esr\":" + number("%.9g", ch.esr) + "}";
    }
    return out + "]}";
}

std::string liveText(const Station& s) {
    const DeviceState& d = s.device;
    if (!d.linkUp) return "link down\n";
    std::string out = "link up, device type " + std::to_string(d.deviceType) + ", clock " +
                      std::to_string(d.clockTicks) + ", records waiting " +
                      std::to_string(d.recordsWaiting) + "\n";
    const int shown = d.channelCount ? d.channelCount : kChannels;
    for (int c = 0; c < shown; ++c) {
        const ChannelState& ch = s.channels[c];
        char line[200];
        std::snprintf(line, sizeof line,
                      "  %d %-12s cycle %-7u step %-2d U %8.4f V  I %12.6g A @%-6s ESR %.6g Ohm\n",
                      c + 1, modeText(ch.mode).c_str(), ch.cycle,
                      ch.mode <= kModeIdle ? 0 : ch.stepIndex + 1, ch.voltage,
                      ch.current, kRangeNames[ch.rangeCode & 7], ch.esr);
        out += line;
    }
    return out;
}

}  // namespace vez::ctl
