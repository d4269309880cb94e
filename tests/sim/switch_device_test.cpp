/*
 * Drives a SwitchDevice over a loopback connection, sending command frames and reading back the
 * status frames that report its relays. The test passes the time into each poll, so it sets the
 * pace itself. The device must listen before its port can be read.
 */
#include <gtest/gtest.h>

#include <chrono>

#include "loopback_client.h"
#include "sim/switch_device.h"

namespace vez::sim {
namespace {

using namespace std::chrono_literals;

// Builds 8 bytes: 0x37, the word low byte first, then five check bytes counting up from 1 plus the
// first three, modulo 256. For 0x0904 that is 37 04 09 45 46 47 48 49.
std::vector<std::uint8_t> command(std::uint16_t word) {
    std::vector<std::uint8_t> f = {0x37, static_cast<std::uint8_t>(word),
                                   static_cast<std::uint8_t>(word >> 8)};
    const auto s = static_cast<std::uint8_t>(1 + f[0] + f[1] + f[2]);
    for (int k = 0; k < 5; ++k) f.push_back(static_cast<std::uint8_t>(s + k));
    return f;
}

// Polls until the relays read `word`: loopback delivers at once, the bound only keeps a
// broken test from spinning.
bool pollUntilRelays(SwitchDevice& device, std::chrono::nanoseconds now, std::uint16_t word) {
    for (int i = 0; i < 100000 && device.relays() != word; ++i) device.poll(now);
    return device.relays() == word;
}

TEST(SwitchDevice, ReportsItsRelaysAndTakesCommandsThroughNoiseAndCuts) {
    SwitchDevice device(100ms);
    device.listen("127.0.0.3", 0);
    test::LoopbackClient client("127.0.0.3", device.port());
    ASSERT_TRUE(client.connected());
    device.poll(1ms);
    const auto first = client.receive();
    ASSERT_EQ(first.size(), 8u);
    EXPECT_EQ(first[0], 100);
    EXPECT_EQ(first[1], 1) << "the counter";
    EXPECT_EQ(first[3] | first[4] << 8, 0);

    // Foreign bytes, then a command cut in two, then a bad one that must be skipped.
    std::vector<std::uint8_t> bytes = {0x37, 0x00, 0x99};
    const auto good = command(0x0904);
    // Three foreign bytes and these five make 8 that start with 0x37 but fail the sums; the search
    // must resume inside them or the command's start is lost.
    bytes.insert(bytes.end(), good.begin(), good.begin() + 5);
    client.send(bytes);
    device.poll(20ms);
    EXPECT_EQ(device.relays(), 0);
    client.send(std::vector<std::uint8_t>(good.begin() + 5, good.end()));
    auto bad = command(0x0001);
    bad[7] ^= 1;
    client.send(bad);
    EXPECT_TRUE(pollUntilRelays(device, 40ms, 0x0904));
    // A period after the first frame the next is due; it would show 0x0001 had the bad command
    // been taken.
    device.poll(101ms);
    const auto next = client.receive();
    ASSERT_EQ(next.size(), 8u);
    EXPECT_EQ(next[3] | next[4] << 8, 0x0904);
    const auto s = static_cast<std::uint8_t>(1 + next[0] + next[1] + next[2] + next[3] + next[4]);
    EXPECT_EQ(next[5], s);
    EXPECT_EQ(next[7], static_cast<std::uint8_t>(s + 2));

    client.send(command(0xFFFF));
    EXPECT_TRUE(pollUntilRelays(device, 120ms, 0x1FFF)) << "bits above the polarity are not relays";
}

}  // namespace
}  // namespace vez::sim
