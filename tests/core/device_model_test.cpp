/*
 * Checks how a device type code maps to a channel count, and which channels are offered for it.
 */
#include "core/device_model.h"

#include <gtest/gtest.h>

namespace vez {
namespace {

TEST(DeviceModel, ChannelsByDeviceTypeCode) {
    struct Case { int type; int channels; bool known; };
    for (Case c : {Case{0, 0, false}, Case{19, 1, true}, Case{20, 2, true}, Case{21, 8, true},
                   Case{22, 1, false}, Case{255, 1, false}}) {
        const auto type = static_cast<std::uint8_t>(c.type);
        EXPECT_EQ(modelChannels(type), c.channels) << c.type;
        EXPECT_EQ(knownModelChannels(type).has_value(), c.known) << c.type;
        for (int k = 0; k < 8; ++k) {
            // Channel 0 is offered even for type 0, which has no channels; for type 20, k = 1
            // passes and k = 2 does not.
            EXPECT_EQ(channelOffered(k, type), k == 0 || k < c.channels) << c.type << " " << k;
        }
    }
}

}  // namespace
}  // namespace vez
