/*
 * Pins the values a new Station starts with, and the order in which its message queue gives texts
 * back.
 */
#include <gtest/gtest.h>

#include "core/station.h"

namespace vez {
namespace {

TEST(Station, StartsWithBothLinksTimedOutAndTheDocumentedDefaults) {
    Station s;
    EXPECT_EQ(s.device.linkTestTicks, 25);
    EXPECT_EQ(s.switchState.switchTestTicks, 25);
    EXPECT_FALSE(s.device.linkUp);
    EXPECT_TRUE(s.device.optionFlag);
    EXPECT_EQ(s.device.channelCount, 0);
    EXPECT_EQ(s.device.deviceType, 0);
    EXPECT_EQ(s.requests.schemeMask, 255);
    EXPECT_EQ(s.requests.serviceCode, 80);
    for (const ChannelState& c : s.channels) {
        EXPECT_EQ(c.mode, 0);
        EXPECT_EQ(c.stopRepeats, 0);
        EXPECT_FALSE(c.holdFinalise);
        EXPECT_FALSE(c.hasRun);
    }
    // An assertion, so the first byte that is not zero ends the test instead of each one being
    // reported.
    for (auto b : s.lastRecordFrame) ASSERT_EQ(b, 0);
}

TEST(Station, MessagesComeOutInOrderWithTheirKind) {
    Station s;
    s.messages.post("  first", MessageKind::Error);
    s.messages.post("second");
    ASSERT_EQ(s.messages.size(), 2u);
    // Taking a message also removes it, oldest first, so two takes empty the queue. The leading
    // spaces of the first text survive.
    const Message m = s.messages.take();
    EXPECT_EQ(m.text, "  first");
    EXPECT_EQ(m.kind, MessageKind::Error);
    EXPECT_EQ(s.messages.take().text, "second");
    EXPECT_TRUE(s.messages.empty());
}

}  // namespace
}  // namespace vez
