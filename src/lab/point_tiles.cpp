/*
 * Folds measured points into tiles of six widths and into time spans per cycle, and upserts both
 * into PostgreSQL. TileBuilder gathers them in ordered maps, and save sends the maps as parallel
 * arrays, one statement for the tiles and one for the spans. The statements repeat in SQL the
 * rules that Tile::merge and addToCycle apply in memory, so the two sides must change together.
 * rebuild runs the same path from the stored points; dropTilesFrom deletes stale rows before
 * calling it.
 */
#include "lab/point_tiles.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace vez::lab {
namespace {

constexpr double kTopSeconds = kTileSeconds.back();

// A PostgreSQL array literal of numbers, for one bound parameter.
class ArrayText {
public:
    void add(double v) {
        char buf[32];
        open();
        text_.append(buf, std::to_chars(buf, buf + sizeof buf, v).ptr);
    }
    void add(long long v) {
        open();
        text_ += std::to_string(v);
    }
    std::string done() const { return text_.empty() ? "{}" : text_ + "}"; }

private:
    void open() { text_ += text_.empty() ? '{' : ','; }
    std::string text_;
};

// The rows of `columns` merged into the test's by `sql` ($1 the test, then one array a column).
template <std::size_t N>
void mergeRows(Pg& db, const char* sql, long long testId, const std::array<ArrayText, N>& columns) {
    // The order of `columns` must match the unnest list of `sql`, columns[0] being $2. unnest
    // fills a shorter array with NULLs, so the arrays must be equally long.
    Params p;
    p.integer(testId);
    for (const ArrayText& c : columns) p.text(c.done());
    db.exec(sql, p);
}

constexpr const char* kTileMerge =
    "INSERT INTO vez.point_tiles AS t (test_id, level, bucket, first_time_s, first_voltage_v, "
    "first_current_a, last_time_s, last_voltage_v, last_current_a, min_voltage_v, max_voltage_v, "
    "min_current_a, max_current_a) "
    "SELECT $1, l, b, ft, fu, fi, lt, lu, li, mnu, mxu, mni, mxi FROM unnest($2::smallint[], "
    "$3::bigint[], $4::float8[], $5::float8[], $6::float8[], $7::float8[], $8::float8[], "
    "$9::float8[], $10::float8[], $11::float8[], $12::float8[], $13::float8[]) "
    "AS n(l, b, ft, fu, fi, lt, lu, li, mnu, mxu, mni, mxi) "
    "ON CONFLICT (test_id, level, bucket) DO UPDATE SET "
    // Every expression sees the stored row as it was: the order of the columns does not matter.
    "first_time_s = least(t.first_time_s, excluded.first_time_s), "
    "first_voltage_v = CASE WHEN excluded.first_time_s < t.first_time_s "
    "THEN excluded.first_voltage_v ELSE t.first_voltage_v END, "
    "first_current_a = CASE WHEN excluded.first_time_s < t.first_time_s "
    "THEN excluded.first_current_a ELSE t.first_current_a END, "
    "last_time_s = greatest(t.last_time_s, excluded.last_time_s), "
    "last_voltage_v = CASE WHEN excluded.last_time_s >= t.last_time_s "
    "THEN excluded.last_voltage_v ELSE t.last_voltage_v END, "
    "last_current_a = CASE WHEN excluded.last_time_s >= t.last_time_s "
    "THEN excluded.last_current_a ELSE t.last_current_a END, "
    "min_voltage_v = least(t.min_voltage_v, excluded.min_voltage_v), "
    "max_voltage_v = greatest(t.max_voltage_v, excluded.max_voltage_v), "
    "min_current_a = least(t.min_current_a, excluded.min_current_a), "
    "max_current_a = greatest(t.max_current_a, excluded.max_current_a)";

// The count is added where the times are compared, so sending the same points twice would count
// them twice. A cycle may appear once per statement, as ON CONFLICT DO UPDATE refuses to change a
// row twice; the keys of cycles_ see to that.
constexpr const char* kSpanMerge =
    "INSERT INTO vez.cycle_spans AS s (test_id, cycle, first_time_s, last_time_s, points) "
    "SELECT $1, c, f, l, n FROM unnest($2::integer[], $3::float8[], $4::float8[], $5::bigint[]) "
    "AS x(c, f, l, n) ON CONFLICT (test_id, cycle) DO UPDATE SET "
    "first_time_s = least(s.first_time_s, excluded.first_time_s), "
    "last_time_s = greatest(s.last_time_s, excluded.last_time_s), "
    "points = s.points + excluded.points";

// Makes the tiles (and, with `spans`, the cycle spans) of the test's points from `from` on
// again, a top-level tile's time at a time so that the memory does not grow with the test.
void rebuild(Pg& db, long long testId, double from, bool spans) {
    const PgResult range = db.exec(
        "SELECT min(test_time_s), max(test_time_s) FROM vez.points WHERE test_id = $1 AND "
        "test_time_s >= $2",
        Params().integer(testId).real(from));
    if (range.isNull(0, 0)) return;
    const double last = range.real(0, 1);
    // Starting on a multiple of the top width keeps each tile, on any level, within one pass: a
    // first point at 300000 s starts the loop at 262144. The end is inclusive because a last point
    // exactly on a multiple belongs to the pass that starts there.
    for (double lo = std::floor(range.real(0, 0) / kTopSeconds) * kTopSeconds; lo <= last;
         lo += kTopSeconds) {
        // Half open, so a point on the edge is read by one pass and not two, which matters for the
        // cycle counts. No order is asked for, as merging takes points in any order.
        const PgResult rows = db.exec(
            "SELECT cycle, test_time_s, voltage_v, current_a FROM vez.points WHERE test_id = $1 "
            "AND test_time_s >= $2 AND test_time_s < $3",
            Params().integer(testId).real(lo).real(lo + kTopSeconds));
        TileBuilder tiles;
        for (int r = 0; r < rows.rows(); ++r) {
            const ChartSample s{rows.real(r, 1), rows.real(r, 2), rows.real(r, 3)};
            tiles.add(s);
            if (spans) tiles.addToCycle(rows.integer(r, 0), s.time);
        }
        tiles.save(db, testId);
    }
}

}  // namespace

// At equal times the tile already here keeps its first point and the incoming one gives the last,
// as < and >= do in kTileMerge.
void Tile::merge(const Tile& t) {
    if (t.first.time < first.time) first = t.first;
    if (t.last.time >= last.time) last = t.last;
    minVolts = std::min(minVolts, t.minVolts);
    maxVolts = std::max(maxVolts, t.maxVolts);
    minAmps = std::min(minAmps, t.minAmps);
    maxAmps = std::max(maxAmps, t.maxAmps);
}

// A point at 100 s goes to bucket 12 of the 8 s level (96 to 104), bucket 1 of the 64 s level and
// bucket 0 above. floor, unlike truncation, keeps times below zero out of bucket 0.
void TileBuilder::add(const ChartSample& s) {
    const Tile point = Tile::of(s);
    for (std::size_t level = 0; level < kTileSeconds.size(); ++level) {
        const auto bucket = static_cast<long long>(std::floor(s.time / kTileSeconds[level]));
        if (open_[level] && openBucket_[level] == bucket) {
            open_[level]->merge(point);
            continue;
        }
        // A map's nodes stay where they are when others are inserted, so the pointer kept in open_
        // remains good. A point that goes back to an earlier bucket finds its tile here and merges
        // into it.
        const auto [it, fresh] = levels_[level].try_emplace(bucket, point);
        if (!fresh) it->second.merge(point);
        open_[level] = &it->second;
        openBucket_[level] = bucket;
    }
}

void TileBuilder::addToCycle(long long cycle, double time) {
    const auto [it, fresh] = cycles_.try_emplace(cycle, CycleSpan{time, time, 1});
    if (fresh) return;
    it->second.first = std::min(it->second.first, time);
    it->second.last = std::max(it->second.last, time);
    ++it->second.points;
}

// The builder is not emptied: a second save of it would add its cycle counts again.
void TileBuilder::save(Pg& db, long long testId) const {
    if (!levels_[0].empty()) {
        std::array<ArrayText, 12> columns;
        const auto sample = [&](std::size_t from, const ChartSample& x) {
            columns[from].add(x.time);
            columns[from + 1].add(x.volts);
            columns[from + 2].add(x.amps);
        };
        for (std::size_t level = 0; level < kTileSeconds.size(); ++level) {
            for (const auto& [bucket, t] : levels_[level]) {
                columns[0].add(static_cast<long long>(level));
                columns[1].add(bucket);
                sample(2, t.first);
                sample(5, t.last);
                columns[8].add(t.minVolts);
                columns[9].add(t.maxVolts);
                columns[10].add(t.minAmps);
                columns[11].add(t.maxAmps);
            }
        }
        mergeRows(db, kTileMerge, testId, columns);
    }
    if (!cycles_.empty()) {
        std::array<ArrayText, 4> columns;
        for (const auto& [cycle, span] : cycles_) {
            columns[0].add(cycle);
            columns[1].add(span.first);
            columns[2].add(span.last);
            columns[3].add(span.points);
        }
        mergeRows(db, kSpanMerge, testId, columns);
    }
}

// The points must be deleted first, since rebuild would take any still in vez.points back into the
// tiles.
void dropTilesFrom(Pg& db, long long testId, long long cycle) {
    const PgResult first = db.exec(
        "DELETE FROM vez.cycle_spans WHERE test_id = $1 AND cycle >= $2 RETURNING first_time_s",
        Params().integer(testId).integer(cycle));
    if (first.rows() == 0) return;
    double from = first.real(0, 0);
    for (int r = 1; r < first.rows(); ++r) from = std::min(from, first.real(r, 0));
    // A top-level tile's start is a tile's start on every level: the tiles from there on hold
    // no point before it.
    from = std::floor(from / kTopSeconds) * kTopSeconds;
    // A tile that starts at or after `from` has its first point there too, and an earlier tile
    // ends by then, so first_time_s picks whole tiles. With the earliest dropped cycle at 300000
    // s, the tiles from 262144 s on go.
    db.exec("DELETE FROM vez.point_tiles WHERE test_id = $1 AND first_time_s >= $2",
            Params().integer(testId).real(from));
    // The spans of the cycles that stay are still stored; making them again would double their
    // counts.
    rebuild(db, testId, from, false);
}

void buildMissingTiles(Pg& db) {
    const PgResult tests = db.exec(
        "SELECT test_id FROM vez.tests t WHERE NOT EXISTS (SELECT 1 FROM vez.cycle_spans s "
        "WHERE s.test_id = t.test_id)");
    for (int r = 0; r < tests.rows(); ++r) {
        // lowest() is the most negative double, so no time is left out; min() would be the
        // smallest positive normal one.
        rebuild(db, tests.integer(r, 0), std::numeric_limits<double>::lowest(), true);
    }
}

}  // namespace vez::lab
