#pragma once
// The analyzer without its network port: channels, record memory, clock, and what each
// packet from the workstation does to them.

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "sim/channel_calibration.h"
#include "sim/channel_engine.h"
#include "sim/device_memory.h"
#include "sim/model.h"
#include "sim/packet_codec.h"
#include "sim/record_handover.h"
#include "sim/wire.h"

namespace vez::sim {

struct DeviceConfig {
    Model model = Model::Dur08;
    bool optionFlag = true;
    std::size_t memoryCapacity = DeviceMemory::kCapacity;
};

class Device : private PointSink {
public:
    // `seed` draws every channel's own measuring and setting errors.
    Device(DeviceConfig config, EngineFactory engines, std::uint32_t seed = 1);

    // Runs every channel up to `now`, device ticks since power-on (never goes back).
    void advanceTo(Ticks now);
    // Applies a packet whose type byte and sums were found right.
    void receive(const PacketHeader& header, const std::uint8_t* packet);
    // The device clock starts again from zero, as after a restart of its firmware.
    void restartClock() { clockOrigin_ = now_; }

    StatusFrame statusFrame() const;
    const RecordFrame* nextRecordTransmission() { return handover_.nextTransmission(); }

    // Counters the status frame reports as link quality.
    void countForeignBytes(std::size_t n) { foreignBytes_ += n; }

    // Also receives every point the device stores, every step's totals and how far the
    // channel's cell had aged then (ground truth).
    void setTruth(PointSink* truth) { truth_ = truth; }

    Ticks now() const { return now_; }
    std::uint8_t channelCount() const { return modelInfo(config_.model).channels; }
    ChannelReading channel(std::size_t index) const;
    // The current the channel really drives, which its reading shows through its sensor.
    double drivenCurrent(std::size_t index) const;
    // A voltage the switch puts on the channel's terminals (the bench supply); the channel
    // then reports it through its own voltage sensor. nullopt: its cell.
    void setTerminalVoltage(std::size_t index, std::optional<double> volts) {
        terminal_[index] = volts;
    }
    const DeviceMemory& memory() const { return memory_; }
    std::optional<std::uint16_t> frameInFlight() const { return handover_.frameInFlight(); }

private:
    void store(const MeasuredPoint& point) override;
    void stepEnded(const StepTotals& totals) override;
    void cellAged(const CellCondition& condition) override;
    void start(std::size_t channel, const std::uint8_t* packet);
    void stop(std::size_t channel);
    double terminalVoltage(std::size_t channel) const;

    DeviceConfig config_;
    std::vector<std::unique_ptr<ChannelEngine>> engines_;
    // The channel whose program drives this one: itself, or the master of its group.
    std::array<std::size_t, kChannelSlots> leader_{};
    std::vector<ChannelCalibration> calibration_;
    std::array<std::optional<double>, kChannelSlots> terminal_{};
    std::uint8_t masterMask_ = 0xFF;
    DeviceMemory memory_;
    RecordHandover handover_;
    PointSink* truth_ = nullptr;
    Ticks now_ = 0;
    Ticks clockOrigin_ = 0;
    std::uint32_t packetsTaken_ = 0;
    std::uint32_t foreignBytes_ = 0;
};

}  // namespace vez::sim
