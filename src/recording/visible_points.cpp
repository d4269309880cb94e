#include "recording/visible_points.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <numeric>
#include <utility>

namespace vez {
namespace {

std::vector<std::size_t> indexes(std::size_t begin, std::size_t end) {
    std::vector<std::size_t> out(end - begin);
    std::iota(out.begin(), out.end(), begin);
    return out;
}

// The points of one sampling column: its first and last, and where its lowest and highest
// values are.
struct Column {
    std::size_t first, last, low, high;
};

// The component draws from the last point before the range to the first one after it.
std::pair<std::size_t, std::size_t> visibleRange(const std::vector<double>& x, std::size_t n,
                                                 const KeyPixels& p) {
    std::size_t begin =
        static_cast<std::size_t>(std::lower_bound(x.begin(), x.begin() + n, p.lower) - x.begin());
    if (begin > 0) --begin;
    std::size_t end =
        static_cast<std::size_t>(std::upper_bound(x.begin(), x.begin() + n, p.upper) - x.begin());
    if (end < n) ++end;
    return {begin, end};
}

// The pixel a coordinate falls in; far outside the chart every coordinate has one of its own.
long long pixelOf(const KeyPixels& p, double v) {
    const double pixel = std::floor(p.toPixel(v));
    if (!(std::abs(pixel) < 1e15)) return std::numeric_limits<long long>::min();
    return static_cast<long long>(pixel);
}

}  // namespace

std::vector<std::size_t> keyRangePoints(const std::vector<double>& x, const KeyPixels& p) {
    const std::size_t n = x.size();
    if (n == 0 || !(p.upper > p.lower) || !std::is_sorted(x.begin(), x.end())) {
        return indexes(0, n);
    }
    const auto [begin, end] = visibleRange(x, n, p);
    return indexes(begin, end);
}

std::vector<std::size_t> pixelRuns(const std::vector<double>& x, const std::vector<double>& y,
                                   const KeyPixels& keys, const KeyPixels& values) {
    const std::size_t n = std::min(x.size(), y.size());
    if (n == 0 || keys.width <= 0 || values.width <= 0) return {};
    if (!(keys.upper > keys.lower) || !(values.upper > values.lower)) return indexes(0, n);
    const std::size_t begin = 0, end = n;
    std::vector<std::size_t> kept;
    const auto pixel = [&](std::size_t i) {
        return std::pair{pixelOf(keys, x[i]), pixelOf(values, y[i])};
    };
    constexpr long long kNowhere = std::numeric_limits<long long>::min();
    std::size_t runStart = begin;
    auto runPixel = pixel(begin);
    for (std::size_t i = begin; i < end; ++i) {
        const auto next = i + 1 < end ? pixel(i + 1) : runPixel;
        if (i + 1 < end && next == runPixel && runPixel.first != kNowhere &&
            runPixel.second != kNowhere) {
            continue;
        }
        kept.push_back(runStart);
        if (i != runStart) kept.push_back(i);
        runStart = i + 1;
        runPixel = next;
    }
    return kept;
}

std::vector<std::size_t> visiblePoints(const std::vector<double>& x, const std::vector<double>& y,
                                       const KeyPixels& p) {
    const std::size_t n = std::min(x.size(), y.size());
    if (n == 0 || p.width <= 0) return {};
    if (!(p.upper > p.lower) || !std::is_sorted(x.begin(), x.begin() + n)) return indexes(0, n);
    const auto [begin, end] = visibleRange(x, n, p);

    // It samples only at two points or more per pixel of the keys' span; below that every
    // point is drawn as it is.
    const double span = std::abs(p.toPixel(x[begin]) - p.toPixel(x[end - 1]));
    std::size_t sampledFrom = std::numeric_limits<int>::max();
    if (2 * span + 2 < static_cast<double>(std::numeric_limits<int>::max())) {
        sampledFrom = static_cast<std::size_t>(static_cast<int>(2 * span + 2));
    }
    if (end - begin < sampledFrom) return indexes(begin, end);

    // Its columns: each starts at the pixel its first key falls in (truncated) and takes the
    // keys within one pixel's width of that.
    const auto columnStart = [&](double key) { return p.toKey(static_cast<int>(p.toPixel(key))); };
    double start = columnStart(x[begin]);
    const double width = std::abs(start - p.toKey(p.toPixel(start) + 1.0));
    std::vector<Column> columns;
    Column c{begin, begin, begin, begin};
    double low = y[begin], high = y[begin];
    for (std::size_t i = begin + 1; i < end; ++i) {
        if (x[i] < start + width) {
            if (y[i] < low) {
                low = y[i];
                c.low = i;
            } else if (y[i] > high) {
                high = y[i];
                c.high = i;
            }
            c.last = i;
        } else {
            columns.push_back(c);
            c = {i, i, i, i};
            low = high = y[i];
            start = columnStart(x[i]);
        }
    }
    columns.push_back(c);

    std::vector<std::size_t> kept;
    kept.reserve(4 * columns.size());
    for (const Column& col : columns) {
        std::array<std::size_t, 4> k = {col.first, col.low, col.high, col.last};
        std::sort(k.begin(), k.end());
        kept.insert(kept.end(), k.begin(), std::unique(k.begin(), k.end()));
    }
    if (kept.size() >= sampledFrom) return kept;

    // Too few to be sampled: more real points of the dense columns, which change none of
    // their firsts, lasts, lows or highs.
    std::size_t missing = sampledFrom - kept.size();
    for (const Column& col : columns) {
        for (std::size_t i = col.first + 1; i < col.last && missing > 0; ++i) {
            if (i == col.low || i == col.high) continue;
            kept.push_back(i);
            --missing;
        }
        if (missing == 0) break;
    }
    std::sort(kept.begin(), kept.end());
    return kept;
}

}  // namespace vez
