#pragma once
// What a chart can show of a long series at its pixel resolution. A line through the points
// of one pixel column draws no more than its first and last points and the lowest and
// highest between them, so the chart component is handed only those: the picture stays the
// same to the pixel, and a replot costs the columns of the chart, not the points of a test.

#include <cstddef>
#include <vector>

namespace vez {

// How the chart component maps a key (x) to a horizontal pixel: the axis range shown and
// the plot area's left edge and width in pixels. The formulas are the component's own, so
// the columns fall where it puts them.
struct KeyPixels {
    double lower = 0, upper = 0;
    int left = 0, width = 0;

    double toPixel(double key) const { return (key - lower) / (upper - lower) * width + left; }
    double toKey(double pixel) const {
        return (pixel - left) / static_cast<double>(width) * (upper - lower) + lower;
    }
    bool operator==(const KeyPixels&) const = default;
};

// The indexes, ascending, of the points of a line with keys `x` in ascending order and
// values `y` that decide its picture at `pixels`: the visible range and the one point
// beyond each end of it; of a pixel column with many points its first, last, lowest and
// highest. Where the points are too few for the component to sample them (fewer than two
// per pixel on average) they all pass, and a sparse column is never thinned; where a
// thinned series would fall short of that, real points of its dense columns are kept
// beside, so that the component samples it as it sampled the whole. A chart of no width
// shows nothing; keys out of order, or a range of nothing, keep every point.
std::vector<std::size_t> visiblePoints(const std::vector<double>& x, const std::vector<double>& y,
                                       const KeyPixels& pixels);

// The indexes of the points of a line with keys in ascending order that the component takes
// at `pixels`: the visible range and the point beyond each end of it. It thins markers itself,
// by every point of a column, so a series with markers is handed these whole. Keys out of
// order, or a range of nothing, keep every point.
std::vector<std::size_t> keyRangePoints(const std::vector<double>& x, const KeyPixels& pixels);

// The indexes, ascending, of the points of a line drawn point after point in the order given
// (not against its keys) that decide its picture at `keys` by `values` pixels: of each run of
// consecutive points in one pixel, its first and last. The lines within the run stay in that
// pixel, and those into and out of it are drawn as before. A chart of no size shows nothing.
std::vector<std::size_t> pixelRuns(const std::vector<double>& x, const std::vector<double>& y,
                                   const KeyPixels& keys, const KeyPixels& values);

}  // namespace vez
