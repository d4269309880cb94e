/*
 * Formats one snapshot of a station in two forms. liveJson takes the raw values straight from the
 * device and channel states, while liveText prints the strings monitorView has already prepared.
 * Both only build a string and leave the printing to the caller.
 */
#include "live_report.h"

#include <cstdio>

#include "link/mode_names.h"
#include "monitor/monitor_view.h"

namespace vez::ctl {
namespace {

std::string jsonString(const std::string& s) {
    std::string out = "\"";
    for (char ch : s) {
        // A quote or backslash gets a backslash before it, so a"b becomes "a\"b" with the outer
        // quotes included.
        if (ch == '"' || ch == '\\') out += '\\';
        out += ch;
    }
    return out + "\"";
}

std::string number(const char* format, double v) {
    char buf[64];
    // snprintf never writes past buf, and the format must take exactly one double.
    std::snprintf(buf, sizeof buf, format, v);
    return buf;
}

}  // namespace

std::string liveJson(const Station& s) {
    const DeviceState& d = s.device;
    std::string out = "{\"link\":" + std::string(d.linkUp ? "true" : "false") +
                      ",\"deviceType\":" + std::to_string(d.deviceType) +
                      ",\"channelCount\":" + std::to_string(d.channelCount) +
                      ",\"clockTicks\":" + std::to_string(d.clockTicks) +
                      ",\"recordsWaiting\":" + std::to_string(d.recordsWaiting) + ",\"channels\":[";
    // Writes kChannels entries whatever channelCount says, so a reader can find a channel by
    // position: channel 1 is entry 0.
    for (int c = 0; c < kChannels; ++c) {
        const ChannelState& ch = s.channels[c];
        if (c) out += ",";
        // Voltage has six fixed decimals; current and ESR have nine significant digits, so that
        // very small values keep their precision.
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
    const MonitorView v = monitorView(s, {});
    std::string out = v.caption + "\n";
    out += "  clock " + v.clock + "  period, ms " + v.period + "  records waiting " +
           v.recordsWaiting + " (" + v.memoryPercent + " %)\n";
    for (int c = 0; c < kChannels; ++c) {
        const ChannelPanelView& p = v.panels[c];
        // Hidden panels are skipped but the number comes from c, so the channels shown keep their
        // own numbers.
        if (!p.visible) continue;
        out += "  " + std::to_string(c + 1) + " " + p.scheme + " " + p.mode.text + "  cycle " +
               p.cycle + "  step " + p.step + "  U" + p.voltage + "  " + p.rangeLabel + p.current +
               "  ESR " + p.esr + "\n";
    }
    return out;
}

}  // namespace vez::ctl
