/*
 * Checks which views the results tab offers, by filling a Station by hand and reading the view
 * computed from it. The device type sets how many channel choices show, while choices from
 * kChannels up stay visible for every type tried. One test reads the view directly; the other runs
 * the editor refresh first, because the shown view may be a channel the model lacks.
 */
#include "recording/results_tab.h"

#include <gtest/gtest.h>

#include "program/editor.h"

namespace vez {
namespace {

// Takes the byte count as the text width, so the refresh needs no font.
int measureBytes(std::string_view text) { return static_cast<int>(text.size()); }

TEST(ResultsTab, ChannelChoicesFollowTheModelAndTheOthersAlwaysShow) {
    struct Case { int type; int channels; };
    // Types 0 and 22 lie outside 19 to 21 and get one channel. For type 20, choices 0 and 1 show
    // and 2 up to kChannels - 1 are hidden.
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

// The display refresh runs the editor's fall-back; afterwards the view shown is offered.
TEST(ResultsTab, AfterARefreshTheChosenViewIsOffered) {
    for (int type : {19, 20, 21, 22}) {
        for (int shown = 0; shown < kRawViews; ++shown) {
            Station s;
            s.device.deviceType = static_cast<std::uint8_t>(type);
            s.views.shownGroup = shown;
            refreshEditor(s, measureBytes);
            const ResultsTabView v = resultsTabView(s);
            EXPECT_TRUE(v.choiceVisible[static_cast<std::size_t>(v.chosen)])
                << type << " " << shown;
            // Only a channel view may be replaced: type 20 with view 5 shown has to end on another
            // view.
            if (shown >= kChannels) {
                EXPECT_EQ(v.chosen, shown) << type << " keeps a file or previous-cycle view";
            }
        }
    }
}

}  // namespace
}  // namespace vez
