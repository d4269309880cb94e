#include "recording/visible_points.h"

#include <gtest/gtest.h>

namespace vez::testing {
namespace {

using Indexes = std::vector<std::size_t>;

// One key unit per pixel, from key `lower` at pixel 0 over `width` pixels.
KeyPixels pixels(double lower, int width) { return {lower, lower + width, 0, width}; }

TEST(VisiblePoints, KeepWhatAColumnDrawsAndDropWhatCannotBeSeen) {
    const struct {
        const char* name;
        std::vector<double> x, y;
        KeyPixels pixels;
        Indexes kept;
    } cases[] = {
        {"a spike inside a column is kept with the column's first and last",
         {0.0, 0.2, 0.4, 0.6, 0.8, 1.0, 1.5, 2.0, 2.5, 3.0, 3.5},
         {1, 1, 9, 1, 1, 2, 2, 3, 3, 4, 4},
         pixels(0, 4),
         {0, 2, 4, 5, 6, 7, 8, 9, 10}},
        {"a dip as well",
         {0.0, 0.2, 0.4, 0.6, 0.8, 1.0, 1.5, 2.0, 2.5, 3.0, 3.5},
         {5, 6, -3, 7, 5, 2, 2, 3, 3, 4, 4},
         pixels(0, 4),
         {0, 2, 3, 4, 5, 6, 7, 8, 9, 10}},
        // The range shows keys 1..3: from the last point before it to the first after it.
        // The three columns keep six points, fewer than the two per pixel of the span
        // (2.5 pixels) at which the component samples, so a seventh real point is kept.
        {"the visible range with the point beyond each end",
         {0, .25, .5, .75, 1, 1.25, 1.5, 1.75, 2, 2.25, 2.5, 2.75, 3, 3.25, 3.5, 3.75, 4},
         {0, .25, .5, .75, 1, 1.25, 1.5, 1.75, 2, 2.25, 2.5, 2.75, 3, 3.25, 3.5, 3.75, 4},
         {1, 3, 0, 2},
         {3, 4, 7, 8, 11, 12, 13}},
        {"one point per column passes through",
         {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10},
         {3, 1, 4, 1, 5, 9, 2, 6, 5, 3, 5},
         pixels(0, 10),
         {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10}},
        {"an empty series", {}, {}, pixels(0, 10), {}},
        {"a range between two points keeps both: their line crosses it",
         {0, 1, 10, 11},
         {0, 1, 2, 3},
         pixels(4, 2),
         {1, 2}},
        {"a range past every point keeps the last one before it",
         {0, 1, 2, 3, 4},
         {1, 2, 3, 4, 5},
         pixels(10, 10),
         {4}},
        {"keys out of order are kept whole",
         {0, 2, 1, 3},
         {0, 0, 0, 0},
         pixels(0, 4),
         {0, 1, 2, 3}},
        {"a chart of no width shows nothing", {0, 1, 2}, {0, 0, 0}, {0, 4, 0, 0}, {}},
        {"a range of nothing keeps everything", {0, 1, 2}, {0, 0, 0}, {1, 1, 0, 10}, {0, 1, 2}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(visiblePoints(c.x, c.y, c.pixels), c.kept) << c.name;
    }
}

TEST(VisiblePoints, AHundredThousandPointsComeDownToFourAPixelColumn) {
    std::vector<double> x, y;
    for (int k = 0; k < 100000; ++k) {
        x.push_back(k * 0.01);
        y.push_back(k % 7 == 3 ? 100.0 : (k % 5) * 0.1);
    }
    const Indexes kept = visiblePoints(x, y, {0, 1000, 50, 900});
    EXPECT_LE(kept.size(), 4u * 901);
    EXPECT_GE(kept.size(), 2u * 900);
    EXPECT_EQ(kept.front(), 0u);
    EXPECT_EQ(kept.back(), x.size() - 1);
}

// A line drawn in the order of its points, not against its keys, keeps of each run within one
// pixel its first and last point; markers keep the keys in sight and one point either side.
TEST(VisiblePoints, ChartsNotAgainstTimeAndMarkersReceivedEveryPoint) {
    const KeyPixels keys = pixels(0, 10), values = pixels(0, 10);
    const struct {
        const char* name;
        std::vector<double> x, y;
        Indexes kept;
    } cases[] = {
        {"a run within one pixel keeps its ends",
         {1.1, 1.5, 1.9, 1.2, 2.5, 3.5},
         {1.1, 1.2, 1.9, 1.5, 2.5, 3.5},
         {0, 3, 4, 5}},
        {"a line coming back to a pixel is kept where it comes back",
         {1.1, 1.2, 5.5, 1.3, 1.4},
         {1.1, 1.2, 5.5, 1.3, 1.4},
         {0, 1, 2, 3, 4}},
        {"every point in a pixel of its own passes", {3, 1, 2}, {1, 2, 3}, {0, 1, 2}},
        {"an empty series", {}, {}, {}},
    };
    for (const auto& c : cases) EXPECT_EQ(pixelRuns(c.x, c.y, keys, values), c.kept) << c.name;
    EXPECT_EQ(pixelRuns({1, 2}, {1, 2}, keys, {0, 10, 0, 0}), Indexes{}) << "no height";

    std::vector<double> x;
    for (int k = 0; k <= 100; ++k) x.push_back(k * 0.1);
    const Indexes inSight = keyRangePoints(x, {4, 6, 0, 200});
    ASSERT_FALSE(inSight.empty());
    EXPECT_EQ(inSight.front(), 39u);
    EXPECT_EQ(inSight.back(), 61u);
    EXPECT_EQ(inSight.size(), 23u);
    EXPECT_EQ(keyRangePoints({2, 1, 3}, {0, 4, 0, 4}), (Indexes{0, 1, 2})) << "out of order";
}

}  // namespace
}  // namespace vez::testing
