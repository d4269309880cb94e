#pragma once
// The plainest channel that satisfies the workstation: once started it runs the first step
// of its program for ever, its voltage climbing slowly, and records a point every data
// period. Enough to exercise the link; the cell model replaces it.

#include "sim/channel_engine.h"

namespace vez::sim {

class RampEngine : public ChannelEngine {
public:
    explicit RampEngine(std::uint8_t channel) : channel_(channel) {}

    void start(const DeviceProgram& program, int groupSize, Ticks now) override;
    void stop(Ticks now) override;
    void advance(Ticks now, PointSink& sink) override;
    ChannelReading reading() const override { return reading_; }

private:
    void measure(Ticks at);

    std::uint8_t channel_;
    ChannelReading reading_;
    Ticks stepStart_ = 0;
    Ticks period_ = 0;
    Ticks nextPoint_ = 0;
    double current_ = 0;
};

}  // namespace vez::sim

namespace vez::sim {

EngineFactory rampEngines();

}  // namespace vez::sim
