#pragma once
// Summaries of a test's points over fixed spans of test time, a few levels of them, kept beside
// the points as they are committed, so that a chart of a test of any length is drawn from a few
// thousand rows: each tile keeps the first and the last point of its span and the extremes of U
// and I in it, which is all a pixel column of a chart shows. With them, for every cycle, the
// test time its points span, so that a cycle's points are found through the time index.

#include <array>
#include <map>
#include <utility>

#include "lab/pg.h"

namespace vez::lab {

// Seconds of test time a tile of each level spans; each a multiple of the one before, so that a
// tile's start is a tile's start on every finer level.
inline constexpr std::array<double, 6> kTileSeconds = {8, 64, 512, 4096, 32768, 262144};

struct ChartSample {
    double time = 0, volts = 0, amps = 0;
};

// What a span of points shows: a single point is a tile of its own.
struct Tile {
    ChartSample first, last;
    double minVolts = 0, maxVolts = 0, minAmps = 0, maxAmps = 0;

    static Tile of(const ChartSample& s) { return {s, s, s.volts, s.volts, s.amps, s.amps}; }
    // Takes in a tile of points before, after or among its own.
    void merge(const Tile& t);
};

struct CycleSpan {
    double first = 0, last = 0;
    long long points = 0;
};

// The tiles and cycle spans of the points of one transaction, merged into the stored ones
// when it commits.
class TileBuilder {
public:
    void add(const ChartSample& s);
    void addToCycle(long long cycle, double time);
    void save(Pg& db, long long testId) const;

private:
    std::array<std::map<long long, Tile>, kTileSeconds.size()> levels_;
    // The tile each level took the last point into: points come in time order, mostly into it.
    std::array<Tile*, kTileSeconds.size()> open_{};
    std::array<long long, kTileSeconds.size()> openBucket_{};
    std::map<long long, CycleSpan> cycles_;
};

// The points of cycles from `cycle` on are gone: their spans go, and every tile that held any
// of them is made again from the points left.
void dropTilesFrom(Pg& db, long long testId, long long cycle);

// Tiles and spans for tests whose points were committed before tiles were kept.
void buildMissingTiles(Pg& db);

}  // namespace vez::lab
