#include "recording/results_tab.h"

#include <gtest/gtest.h>

namespace vez {
namespace {

TEST(ResultsTab, ChannelChoicesFollowTheModelAndTheOthersAlwaysShow) {
    struct Case { int type; int channels; };
    for (Case c : {Case{0, 1}, Case{19, 1}, Case{20, 2}, Case{21, 8}, Case{22, 1}}) {
        Station s;
        s.device.deviceType = static_cast<std::uint8_t>(c.type);
        const ResultsTabView v = resultsTabView(s);
        for (int k = 0; k < kRawViews; ++k) {
            EXPECT_EQ(v.choiceVisible[static_cast<std::size_t>(k)],
                      k < c.channels || k >= kChannels)
                << c.type << " " << choiceCaption(k);
        }
    }
}

}  // namespace
}  // namespace vez
