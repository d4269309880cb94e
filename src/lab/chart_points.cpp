#include "lab/chart_points.h"

#include <algorithm>
#include <cmath>

namespace vez::lab {

ColumnDecimator::ColumnDecimator(double from, double to, int width)
    : from_(from), to_(to), width_(std::max(width, 1)) {}

void ColumnDecimator::add(const Tile& t) {
    // A tile that reaches into the span from before it is drawn in the first column; one that
    // begins after it is not drawn, and one that begins at its very end has a column of its own,
    // so that what follows that point is not mixed into the last column.
    if (t.last.time < from_ || t.first.time > to_) return;
    const double span = to_ > from_ ? to_ - from_ : 1.0;
    const auto column = std::clamp(
        static_cast<long long>(std::floor((t.first.time - from_) / span * width_)), 0LL,
        static_cast<long long>(width_));
    if (column != column_) {
        flush();
        column_ = column;
        open_ = t;
        tiles_ = 1;
        return;
    }
    open_.merge(t);
    ++tiles_;
}

void ColumnDecimator::flush() {
    if (tiles_ == 0) return;
    const Tile& t = open_;
    const bool single = tiles_ == 1 && t.first.time == t.last.time;
    out_.push_back(t.first);
    if (!single) {
        // The extremes between the first and the last point: at pixel scale where in the column
        // they fell does not show, that they are there does.
        const double middle = (t.first.time + t.last.time) / 2;
        out_.push_back({middle, t.minVolts, t.minAmps});
        out_.push_back({middle, t.maxVolts, t.maxAmps});
        out_.push_back(t.last);
    }
    tiles_ = 0;
}

std::vector<ChartSample> ColumnDecimator::finish() {
    flush();
    return std::move(out_);
}

std::optional<TimeRange> testTimeRange(Pg& db, long long testId) {
    const PgResult r = db.exec(
        "SELECT min(first_time_s), max(last_time_s) FROM vez.point_tiles WHERE test_id = $1 AND "
        "level = $2",
        Params().integer(testId).integer(static_cast<long long>(kTileSeconds.size() - 1)));
    if (r.isNull(0, 0)) return std::nullopt;
    return TimeRange{r.real(0, 0), r.real(0, 1)};
}

ChartPoints chartPoints(Pg& db, long long testId, double from, double to, int width) {
    width = std::clamp(width, 1, kMaxChartWidth);
    ChartPoints out{from, to, false, {}};
    const double pixel = (to - from) / width;
    int level = -1;
    for (std::size_t k = 0; k < kTileSeconds.size() && kTileSeconds[k] <= pixel; ++k) {
        level = static_cast<int>(k);
    }
    ColumnDecimator columns(from, to, width);
    if (level < 0) {
        const PgResult r = db.exec(
            "SELECT test_time_s, voltage_v, current_a FROM vez.points WHERE test_id = $1 AND "
            "test_time_s BETWEEN $2 AND $3 ORDER BY test_time_s",
            Params().integer(testId).real(from).real(to));
        if (r.rows() <= 4 * width) {
            out.raw = true;
            for (int k = 0; k < r.rows(); ++k) {
                out.samples.push_back({r.real(k, 0), r.real(k, 1), r.real(k, 2)});
            }
            return out;
        }
        for (int k = 0; k < r.rows(); ++k) {
            columns.add(Tile::of({r.real(k, 0), r.real(k, 1), r.real(k, 2)}));
        }
    } else {
        const double w = kTileSeconds[static_cast<std::size_t>(level)];
        const PgResult r = db.exec(
            "SELECT first_time_s, first_voltage_v, first_current_a, last_time_s, last_voltage_v, "
            "last_current_a, min_voltage_v, max_voltage_v, min_current_a, max_current_a "
            "FROM vez.point_tiles WHERE test_id = $1 AND level = $2 AND bucket BETWEEN $3 AND $4 "
            "ORDER BY bucket",
            Params()
                .integer(testId)
                .integer(level)
                .integer(static_cast<long long>(std::floor(from / w)))
                .integer(static_cast<long long>(std::floor(to / w))));
        for (int k = 0; k < r.rows(); ++k) {
            columns.add({{r.real(k, 0), r.real(k, 1), r.real(k, 2)},
                         {r.real(k, 3), r.real(k, 4), r.real(k, 5)},
                         r.real(k, 6),
                         r.real(k, 7),
                         r.real(k, 8),
                         r.real(k, 9)});
        }
    }
    out.samples = columns.finish();
    return out;
}

}  // namespace vez::lab
