/*
 * Applies the workstation's packets to the channels, runs their engines along the device clock and
 * gathers their state into status frames. While an engine advances, it hands its points back
 * through the private PointSink side, which encodes them into memory and passes them to the truth
 * sink if one is set. leader_ ties grouped channels to one engine: a slave outside calibration
 * mode shows the reading and current of its master's engine.
 */
#include "sim/device.h"

#include "sim/frame_builder.h"

namespace vez::sim {

Device::Device(DeviceConfig config, EngineFactory engines, std::uint32_t seed)
    : config_(config), memory_(config.memoryCapacity), handover_(memory_) {
    for (std::uint8_t c = 0; c < channelCount(); ++c) {
        engines_.push_back(engines(c));
        calibration_.emplace_back(drawChannelErrors(seed, c));
        leader_[c] = c;
    }
}

void Device::advanceTo(Ticks now) {
    if (now < now_) return;
    for (auto& engine : engines_) engine->advance(now, *this);
    now_ = now;
}

void Device::receive(const PacketHeader& header, const std::uint8_t* packet) {
    ++packetsTaken_;
    if (header.kind == PacketKind::Acknowledge) {
        const std::uint64_t before = memory_.oldest();
        handover_.acknowledge(header.value);
        // An acknowledgement that frees nothing leaves the oldest sequence number unchanged, and
        // the truth sink hears nothing.
        if (truth_ && memory_.oldest() != before) truth_->released(memory_.oldest());
        return;
    }
    // Channel numbers count from 1 in the packet; 0 has to be turned away before the subtraction
    // wraps.
    if (header.channelNumber == 0 || header.channelNumber > channelCount()) return;
    const std::size_t c = header.channelNumber - 1;
    switch (header.kind) {
        case PacketKind::Program:
            if (channel(c).mode == kModeIdle) start(c, packet);
            break;
        case PacketKind::Stop:
            stop(c);
            break;
        case PacketKind::Calibration:
            // Stopping first ends a running program or takes a slave out of its group; it also
            // clears the mode, which receive then sets anew, while the corrections stay.
            stop(c);
            calibration_[c].receive(header.schemeOrCommand, header.value, terminalVoltage(c));
            break;
        default:
            break;
    }
}

void Device::start(std::size_t c, const std::uint8_t* packet) {
    const DeviceProgram program = decodeProgram(packet);
    masterMask_ = program.schemeMask;
    // The slaves that follow a master run under its program; a slave's bit is clear.
    std::size_t end = c + 1;
    // With c = 0 and mask 0x9F, bits 0x40 and 0x20 are clear, so channels 1 and 2 join if idle;
    // bit 0x10 ends the search and the group size is 3.
    while (end < engines_.size() && !(masterMask_ & (0x80 >> end)) &&
           channel(end).mode == kModeIdle) {
        leader_[end++] = c;
    }
    engines_[c]->start(program, static_cast<int>(end - c), now_);
}

void Device::stop(std::size_t c) {
    calibration_[c].leave();
    // A slave only detaches; its master's engine runs on with the group size it was started with.
    if (leader_[c] != c) {
        leader_[c] = c;
        return;
    }
    engines_[c]->stop(now_);
    for (std::size_t s = c + 1; s < engines_.size() && leader_[s] == c; ++s) leader_[s] = s;
}

ChannelReading Device::channel(std::size_t index) const {
    const ChannelCalibration& calibration = calibration_[index];
    if (calibration.mode()) {
        return calibration.reading(engines_[index]->reading(), terminalVoltage(index));
    }
    ChannelReading r = engines_[leader_[index]]->reading();
    // Only a voltage put on the terminals passes through the sensor here; the engine's own is
    // shown as it stands.
    if (terminal_[index]) r.voltage = calibration.measuredVoltage(*terminal_[index]);
    return r;
}

double Device::drivenCurrent(std::size_t index) const {
    if (calibration_[index].mode()) return calibration_[index].drivenCurrent();
    return engines_[leader_[index]]->reading().current;
}

double Device::terminalVoltage(std::size_t index) const {
    return terminal_[index].value_or(engines_[index]->reading().voltage);
}

void Device::store(const MeasuredPoint& point) {
    memory_.store(encodeRecord(point));
    if (truth_) truth_->store(point);
}

void Device::stepEnded(const StepTotals& totals) {
    if (truth_) truth_->stepEnded(totals);
}

void Device::cellAged(const CellCondition& condition) {
    if (truth_) truth_->cellAged(condition);
}

StatusFrame Device::statusFrame() const {
    StatusFields s;
    const ModelInfo model = modelInfo(config_.model);
    s.deviceType = model.typeCode;
    s.clockTicks = now_ - clockOrigin_;
    s.flags = static_cast<std::uint8_t>((memory_.halfFull() ? DeviceFlags::kMemoryHalfFull : 0) |
                                        (memory_.overflowed() ? DeviceFlags::kMemoryOverflow : 0) |
                                        (config_.optionFlag ? DeviceFlags::kOption : 0));
    s.masterMask = masterMask_;
    for (std::size_t c = 0; c < engines_.size(); ++c) {
        s.channels[c] = channel(c);
    }
    // Both counters wrap at 16 bits: 65536 packets read as 0.
    s.linkQualityA = static_cast<std::uint16_t>(packetsTaken_);
    s.linkQualityB = static_cast<std::uint16_t>(foreignBytes_);
    s.recordsWaiting = static_cast<std::uint32_t>(memory_.size());
    s.operatingTicks = now_;
    return buildStatusFrame(s);
}

}  // namespace vez::sim
