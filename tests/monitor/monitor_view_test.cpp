/*
 * Checks the texts, colours and visibility flags that monitorView() derives from a Station. Each
 * test fills in device and channel state, builds a view and compares its fields with the exact
 * text shown to the user. The second argument is the view before it: most cases pass an empty one,
 * but a figure that cannot be updated is carried over from it.
 */
#include <gtest/gtest.h>

#include "monitor/monitor_view.h"

namespace vez {
namespace {

// A station with the link up, the eight-channel model and all channels idle; tests then change
// only what they are about.
Station linkedStation() {
    Station s;
    s.device.linkUp = true;
    s.device.deviceType = 21;
    s.analyzer.address = "10.0.0.5";
    for (ChannelState& ch : s.channels) ch.mode = kModeIdle;
    return s;
}

// The mode and the record count are set on purpose, so that a question mark proves they are held
// back while the link is down. The model still decides which panels are visible, two for type 20,
// but the caption does not name it.
TEST(MonitorView, WithTheLinkDownEveryFigureIsAQuestionMark) {
    Station s;
    s.device.deviceType = 20;
    s.channels[0].mode = 11;
    s.device.recordsWaiting = 5;
    const MonitorView v = monitorView(s, {});
    EXPECT_EQ(v.caption, "Vi590 АНАЛИЗАТОР ХИМИЧЕСКИХ ИСТОЧНИКОВ ТОКА");
    for (const ChannelPanelView& p : v.panels) {
        EXPECT_EQ(p.mode, (ColouredText{"?", TextColour::Black}));
        for (const std::string* t : {&p.scheme, &p.cycle, &p.step, &p.voltage, &p.current, &p.esr}) {
            EXPECT_EQ(*t, "?");
        }
        EXPECT_EQ(p.rangeLabel, "I:");
        EXPECT_FALSE(p.stopEnabled);
    }
    for (const std::string* t : {&v.clock, &v.period, &v.operatingHours, &v.linkQuality,
                                 &v.recordsWaiting, &v.memoryPercent}) {
        EXPECT_EQ(*t, "?");
    }
    EXPECT_EQ(v.halfFull, (ColouredText{"?", TextColour::Black}));
    EXPECT_EQ(v.transferProgress, 0);
    EXPECT_TRUE(v.panels[1].visible);
    EXPECT_FALSE(v.panels[2].visible);
}

// Type 22 stands for a model without a name: the address is still shown and the caption simply
// ends without a suffix.
TEST(MonitorView, CaptionNamesTheAddressAndTheModel) {
    struct Case { int type; const char* caption; };
    for (Case c : {Case{19, "Vi590 IP10.0.0.5 АНАЛИЗАТОР ХИМИЧЕСКИХ ИСТОЧНИКОВ ТОКА DEV-01"},
                   Case{20, "Vi590 IP10.0.0.5 АНАЛИЗАТОР ХИМИЧЕСКИХ ИСТОЧНИКОВ ТОКА VUR-02"},
                   Case{21, "Vi590 IP10.0.0.5 АНАЛИЗАТОР ХИМИЧЕСКИХ ИСТОЧНИКОВ ТОКА DUR-08"},
                   Case{22, "Vi590 IP10.0.0.5 АНАЛИЗАТОР ХИМИЧЕСКИХ ИСТОЧНИКОВ ТОКА"}}) {
        Station s = linkedStation();
        s.device.deviceType = static_cast<std::uint8_t>(c.type);
        EXPECT_EQ(monitorView(s, {}).caption, c.caption);
    }
}

TEST(MonitorView, PanelsShowTheChannelFigures) {
    Station s = linkedStation();
    // The mask counts channels from the top bit, so 0x80 makes channel 1 the only master.
    s.device.masterMask = 0x80;
    // Assigning a whole ChannelState resets every field not named here, including the idle mode
    // from linkedStation(). That is how the second channel gets its ESR of 0.
    s.channels[0] = {.mode = 2, .cycle = 17, .stepIndex = 5, .voltage = 1.5, .rangeCode = 2,
                     .current = 0.0123, .esr = 0.0123456};
    s.channels[1] = {.mode = 1, .stepIndex = 9, .voltage = -0.25, .rangeCode = 7,
                     .current = -3.2e-5};
    // A mode outside the known ones has to read as a lost connection, not as an empty text.
    s.channels[2].mode = 250;
    const MonitorView v = monitorView(s, {});
    const ChannelPanelView& a = v.panels[0];
    EXPECT_EQ(a.scheme, "Ведущий");
    EXPECT_EQ(a.mode, (ColouredText{"ТЕСТ ЗАВРШ.", TextColour::Green}));
    EXPECT_EQ(a.cycle, "17");
    // Steps are stored from 0 and shown from 1, so index 5 reads 6.
    EXPECT_EQ(a.step, "6");
    EXPECT_EQ(a.voltage, " 1.500 В");
    EXPECT_EQ(a.rangeLabel, "I @100мА:");
    EXPECT_EQ(a.current, " 12.30 мА");
    EXPECT_EQ(a.esr.substr(0, 1), " ");
    // Five bytes, not characters: a space and two Cyrillic letters of two bytes each in UTF-8.
    EXPECT_EQ(a.esr.substr(a.esr.size() - 5), " Ом");
    EXPECT_TRUE(a.stopEnabled);
    const ChannelPanelView& b = v.panels[1];
    EXPECT_EQ(b.scheme, "Ведомый");
    EXPECT_EQ(b.step, "0") << "idle shows step 0 whatever the index";
    EXPECT_EQ(b.voltage, "-0.250 В");
    EXPECT_EQ(b.rangeLabel, "I @50мкА:");
    EXPECT_EQ(b.current, "-32.00 мкА");
    EXPECT_EQ(b.esr, "?") << "an ESR of exactly 0";
    EXPECT_FALSE(b.stopEnabled);
    EXPECT_EQ(v.panels[2].mode, (ColouredText{"НЕТ СВЯЗИ", TextColour::Red}));
}

// The period is stored in seconds and shown in milliseconds, 0.0207 as 20.7. The overflow flag
// stays unset, so the view must tell it apart from the two flags that are set.
TEST(MonitorView, DeviceMemoryFigures) {
    Station s = linkedStation();
    s.device.recordsWaiting = 27034;
    s.device.recordsWaitingPeak = 27034;
    s.device.meanPeriod = 0.0207;
    s.device.linkQualityA = 3;
    s.device.linkQualityB = 4;
    s.device.memoryHalfFull = true;
    s.device.memoryFault = true;
    MonitorView v = monitorView(s, {});
    EXPECT_EQ(v.recordsWaiting, "27034");
    EXPECT_EQ(v.memoryPercent, "10.0");
    EXPECT_EQ(v.period, "20.7");
    EXPECT_EQ(v.linkQuality, "3 . 4 . 7");
    EXPECT_EQ(v.halfFull, (ColouredText{"ЕСТЬ", TextColour::Red}));
    EXPECT_EQ(v.overflow, (ColouredText{"НЕТ", TextColour::Green}));
    EXPECT_EQ(v.memoryState, (ColouredText{"ОТКАЗ", TextColour::Red}));

    struct Case { std::uint32_t waiting, peak; int progress; };
    // Progress is the share of the peak already fetched, rounded down: 1 left of 3 gives 66. With
    // nothing left it returns to 0 instead of staying at 100.
    for (Case c : {Case{250, 1000, 75}, Case{0, 1000, 0}, Case{1000, 1000, 0}, Case{1, 3, 66}}) {
        s.device.recordsWaiting = c.waiting;
        s.device.recordsWaitingPeak = c.peak;
        EXPECT_EQ(monitorView(s, v).transferProgress, c.progress) << c.waiting << "/" << c.peak;
    }
    // The earlier view v holds "20.7"; passing it in is what lets the text survive a period too
    // long to show.
    s.device.meanPeriod = 150.0;
    EXPECT_EQ(monitorView(s, v).period, "20.7") << "kept while the period is 100 s or more";
}

// An unknown type, 0 or 22, still shows one panel. Only type 0 hides the channel selector, because
// 22 is at least a reported model.
TEST(MonitorView, PanelsShowByModel) {
    struct Case { int type; int shown; };
    for (Case c : {Case{19, 1}, Case{20, 2}, Case{21, 8}, Case{0, 1}, Case{22, 1}}) {
        Station s = linkedStation();
        s.device.deviceType = static_cast<std::uint8_t>(c.type);
        const MonitorView v = monitorView(s, {});
        int shown = 0;
        for (const ChannelPanelView& p : v.panels) shown += p.visible ? 1 : 0;
        EXPECT_EQ(shown, c.shown) << c.type;
        EXPECT_EQ(v.channelSelectorVisible, c.type != 0);
    }
}

}  // namespace
}  // namespace vez
