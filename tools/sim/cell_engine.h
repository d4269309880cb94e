#pragma once
// A channel running its program on a simulated cell: the step sequence (preparation once,
// the body `cycles` times, the final steps once), end conditions, program limits, ESR
// measurement, the data period and the END point.

#include <optional>

#include "sim/cell.h"
#include "sim/channel_engine.h"
#include "sim/step_control.h"

namespace vez::sim {

class CellEngine : public ChannelEngine {
public:
    CellEngine(std::uint8_t channel, const CellParameters& cell, std::uint32_t seed);

    void start(const DeviceProgram& program, int groupSize, Ticks now) override;
    void stop(Ticks now) override;
    void advance(Ticks now, PointSink& sink) override;
    ChannelReading reading() const override { return reading_; }

    const Cell& cell() const { return cell_; }

private:
    struct Position {
        std::uint32_t cycle;
        std::size_t step;
    };

    std::optional<Position> firstStep() const;
    std::optional<Position> nextStep(Position from) const;
    std::optional<std::size_t> firstIn(std::size_t begin, std::size_t end) const;
    void enter(Position at, Ticks now);
    void sample(Ticks at, PointSink& sink);
    std::optional<std::uint8_t> limitReached(double volts, double groupAmps) const;
    void record(Ticks at, std::uint8_t mode, PointSink& sink);
    void endStep(PointSink& sink);
    void finish(Ticks at, std::uint8_t mode, PointSink& sink);
    void rest(Ticks now);

    std::uint8_t channel_;
    Cell cell_;
    DeviceProgram program_;
    int groupSize_ = 1;
    bool running_ = false;
    Position position_{};
    StepState state_;
    StepTotals totals_;
    Ticks stepStart_ = 0;
    Ticks sampled_ = 0;  // device time the cell has been simulated up to
    Ticks period_ = kSampleTicks;
    Ticks nextPoint_ = 0;
    Ticks lastPoint_ = 0;
    double nextEsrSeconds_ = 0;
    ChannelReading reading_{.mode = kModeIdle};
};

// A cell engine with the given cell on every channel.
EngineFactory cellEngines(const CellParameters& cell, std::uint32_t seed);
// Channel k gets cells[k], channels beyond the list its last cell.
EngineFactory cellEngines(std::vector<CellParameters> cells, std::uint32_t seed);

}  // namespace vez::sim
