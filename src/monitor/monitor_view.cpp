/*
 * Computes the whole monitor display from the station state on each call. monitorView branches on
 * the link first: when it is down, panels and figures become question marks and the function
 * returns early; when it is up, the channels and device figures are formatted from the last
 * decoded values. The period is the one text that may come from the previous view. In both cases
 * the caption carries the notice about blocked result files, and panel visibility follows the
 * device type.
 */
#include "monitor/monitor_view.h"

#include "core/device_model.h"
#include "core/number_text.h"
#include "program/text_format.h"

namespace vez {
namespace {

struct RangeDisplay {
    const char* label;
    double factor;
    int decimals;
    const char* unit;
};

// Indexed by range code; the factor turns amperes into the unit shown. 0.0123 A with code 3
// becomes 12.3 and is shown with two decimals in мА.
constexpr std::array<RangeDisplay, 8> kRanges = {{
    {"I @2.5А:", 1, 3, " А"},
    {"I @0.5А:", 1000, 1, " мА"},
    {"I @100мА:", 1000, 2, " мА"},
    {"I @20мА:", 1000, 2, " мА"},
    {"I @5мА:", 1000, 3, " мА"},
    {"I @1мА:", 1000000, 1, " мкА"},
    {"I @0.2мА:", 1000000, 1, " мкА"},
    {"I @50мкА:", 1000000, 2, " мкА"},
}};

// Fixed point with a leading blank for values that are not negative, so that the
// digits line up with those of negative values.
std::string signedFixed(double value, int decimals) {
    return (value < 0 ? "" : " ") + fixedText(value, decimals);
}

std::string modelSuffix(std::uint8_t deviceType) {
    const std::string base = " АНАЛИЗАТОР ХИМИЧЕСКИХ ИСТОЧНИКОВ ТОКА";
    switch (deviceType) {
        case 19: return base + " DEV-01";
        case 20: return base + " VUR-02";
        case 21: return base + " DUR-08";
        default: return base;
    }
}

// stopEnabled stays at its default of false, so a panel without a link offers no stop.
ChannelPanelView panelDown() {
    ChannelPanelView p;
    p.scheme = p.cycle = p.step = p.voltage = p.current = p.esr = "?";
    p.mode = {"?", TextColour::Black};
    p.rangeLabel = "I:";
    return p;
}

ChannelPanelView panelUp(const Station& s, int c) {
    const ChannelState& ch = s.channels[c];
    ChannelPanelView p;
    // The mask runs from the top bit down: 0x80 marks the first panel as master, 0x01 the eighth.
    p.scheme = (s.device.masterMask >> (7 - c)) & 1 ? "Ведущий" : "Ведомый";
    p.mode = {modeText(ch.mode), modeColour(ch.mode)};
    p.cycle = std::to_string(ch.cycle);
    // stepIndex counts from zero and the display from one, which leaves 0 for a channel whose mode
    // is not above idle.
    p.step = ch.mode <= kModeIdle ? "0" : std::to_string(ch.stepIndex + 1);
    p.voltage = voltageText(ch.voltage);
    p.rangeLabel = currentRangeLabel(ch.rangeCode);
    p.current = currentText(ch.current, ch.rangeCode);
    // An ESR of exactly zero is shown as unknown rather than as a resistance.
    p.esr = ch.esr != 0.0 ? " " + formatFixed6(ch.esr) + " Ом" : "?";
    p.stopEnabled = ch.mode > kModeIdle;
    return p;
}

ColouredText flagText(bool set, const char* setText, const char* clearText) {
    return set ? ColouredText{setText, TextColour::Red} : ColouredText{clearText, TextColour::Green};
}

}  // namespace

std::string voltageText(double volts) { return signedFixed(volts, 3) + " В"; }

std::string currentRangeLabel(std::uint8_t rangeCode) { return kRanges[rangeCode & 7].label; }

std::string currentText(double amperes, std::uint8_t rangeCode) {
    const RangeDisplay& r = kRanges[rangeCode & 7];
    // The blank follows the sign of the value in amperes, not of its rounded text.
    return (amperes < 0 ? "" : " ") + fixedText(amperes * r.factor, r.decimals) + r.unit;
}

namespace {

// Shown in the caption, on every tab: since when the result files take nothing, and how much
// the analyzer holds for them meanwhile.
std::string writingBlockedText(const Station& s) {
    const std::string& since = s.views.writingBlockedSince;
    if (since.empty()) return {};
    std::string text = " — ЗАПИСЬ РЕЗУЛЬТАТОВ ОСТАНОВЛЕНА с " + since;
    // Without a link the count is just the last one received, so it is left out.
    if (s.device.linkUp) text += ", записей в Анализаторе: " + std::to_string(s.device.recordsWaiting);
    return text;
}

}  // namespace

MonitorView monitorView(const Station& s, const MonitorView& previous) {
    const DeviceState& d = s.device;
    MonitorView v;
    v.channelSelectorVisible = modelChannels(d.deviceType) > 0;
    if (!d.linkUp) {
        v.caption = "Vi590" + modelSuffix(0) + writingBlockedText(s);
        for (int c = 0; c < kChannels; ++c) {
            v.panels[c] = panelDown();
            // Set after the assignment above, which replaces the whole panel and would undo it.
            v.panels[c].visible = channelOffered(c, d.deviceType);
        }
        v.clock = v.period = v.operatingHours = v.linkQuality = v.recordsWaiting =
            v.memoryPercent = "?";
        v.halfFull = v.overflow = v.bufferOverflow = v.memoryState = {"?", TextColour::Black};
        return v;
    }
    v.caption = "Vi590 IP" + s.analyzer.address + modelSuffix(d.deviceType) + writingBlockedText(s);
    for (int c = 0; c < kChannels; ++c) {
        v.panels[c] = panelUp(s, c);
        v.panels[c].visible = channelOffered(c, d.deviceType);
    }
    v.clock = std::to_string(d.clockTicks);
    // If the previous view was drawn without a link, its question mark stays until the mean falls
    // below 100 s.
    v.period = d.meanPeriod < 100.0 ? fixedText(d.meanPeriod * 1000.0, 1) : previous.period;
    v.operatingHours = fixedText(d.operatingHours, 1);
    v.linkQuality = std::to_string(d.linkQualityA) + " . " + std::to_string(d.linkQualityB) +
                    " . " + std::to_string(d.linkQualityA + d.linkQualityB);
    v.recordsWaiting = std::to_string(d.recordsWaiting);
    v.memoryPercent = fixedText(d.recordsWaiting * 100.0 / kDeviceMemoryRecords, 1);
    // With a peak of 400 and 100 records left this gives 75, any fraction being cut off. The peak
    // test keeps zero out of the division, and an empty backlog shows 0, not 100.
    v.transferProgress =
        d.recordsWaiting == 0 || d.recordsWaitingPeak < 1
            ? 0
            : static_cast<int>(100.0 - d.recordsWaiting * 100.0 / d.recordsWaitingPeak);
    v.halfFull = flagText(d.memoryHalfFull, "ЕСТЬ", "НЕТ");
    v.overflow = flagText(d.memoryOverflow, "ПРОИЗОШЛО", "НЕТ");
    v.bufferOverflow = flagText(d.memoryBufferOverflow, "ПРОИЗОШЛО", "НЕТ");
    v.memoryState = flagText(d.memoryFault, "ОТКАЗ", "НОРМА");
    return v;
}

}  // namespace vez
