#pragma once
// The points of a test a chart of `width` pixel columns needs for a span of test time: per
// column the first and the last point and the extremes of U and I between them, so that the
// picture drawn from them is the picture of every point. Read from the tiles of the finest level
// that still gives a column at least one tile, or from the points themselves when the span is
// short; never more than four points a column.

#include <optional>
#include <vector>

#include "lab/pg.h"
#include "lab/point_tiles.h"

namespace vez::lab {

struct ChartPoints {
    double from = 0, to = 0;
    bool raw = false;  // the measured points themselves
    std::vector<ChartSample> samples;  // by time
};

// Tiles handed over by time into pixel columns of [from, to].
class ColumnDecimator {
public:
    ColumnDecimator(double from, double to, int width);
    void add(const Tile& t);
    std::vector<ChartSample> finish();

private:
    void flush();

    double from_, to_;
    int width_;
    long long column_ = -1;
    Tile open_;
    int tiles_ = 0;
    std::vector<ChartSample> out_;
};

// The test's whole time when `from`/`to` are not given; nothing when it has no points yet.
struct TimeRange {
    double from = 0, to = 0;
};
std::optional<TimeRange> testTimeRange(Pg& db, long long testId);

inline constexpr int kMaxChartWidth = 10000;

ChartPoints chartPoints(Pg& db, long long testId, double from, double to, int width);

}  // namespace vez::lab
