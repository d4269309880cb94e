/*
 * Checks how the relay word and counter reported by the switch turn into lit panels and text, and
 * how the two PC address labels are laid out.
 */
#include "monitor/switch_view.h"

#include <gtest/gtest.h>

namespace vez {
namespace {

TEST(SwitchView, LitPanelsFollowTheReportedWordWhileTheSwitchIsUp) {
    Station s;
    s.switchState.switchLinkUp = true;
    s.switchState.relayStateReported = 0x0901;  // channel 1, meter on V, polarity "ПП"
    s.switchState.counter = 10;
    const SwitchView v = switchView(s);
    EXPECT_EQ(v.counter, "10");
    // Panel n follows bit n of the word: 0x0901 has bits 0, 8 and 11 set, and every other panel
    // must stay dark.
    for (int bit = 0; bit < kRelayPanels; ++bit)
        EXPECT_EQ(v.lit[bit], bit == 0 || bit == 8 || bit == 11) << bit;
}

// The link flag is left at its default while the word has its 13 low bits set, so dark panels show
// that a stale word is ignored.
TEST(SwitchView, LostSwitchShowsQuestionMarkAndDarkPanels) {
    Station s;
    s.switchState.relayStateReported = 0x1FFF;
    s.switchState.counter = 7;
    const SwitchView v = switchView(s);
    EXPECT_EQ(v.counter, "?");
    for (bool lit : v.lit) EXPECT_FALSE(lit);
}

TEST(SwitchView, PcAddressTexts) {
    EXPECT_EQ(analyzerPcAddressText("10.0.0.5"), "IP ПК:            10.0.0.5");
    EXPECT_EQ(switchPcAddressText("10.0.0.5"), "ПК:  10.0.0.5");
}

}  // namespace
}  // namespace vez
