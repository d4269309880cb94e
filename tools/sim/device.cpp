#include "sim/device.h"

#include "sim/frame_builder.h"

namespace vez::sim {

Device::Device(DeviceConfig config, EngineFactory engines)
    : config_(config), memory_(config.memoryCapacity), handover_(memory_) {
    for (std::uint8_t c = 0; c < channelCount(); ++c) {
        engines_.push_back(engines(c));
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
        handover_.acknowledge(header.value);
        return;
    }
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
            stop(c);
            calibration_[c] = header.schemeOrCommand;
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
    while (end < engines_.size() && !(masterMask_ & (0x80 >> end)) &&
           channel(end).mode == kModeIdle) {
        leader_[end++] = c;
    }
    engines_[c]->start(program, static_cast<int>(end - c), now_);
}

void Device::stop(std::size_t c) {
    calibration_[c].reset();
    if (leader_[c] != c) {
        leader_[c] = c;
        return;
    }
    engines_[c]->stop(now_);
    for (std::size_t s = c + 1; s < engines_.size() && leader_[s] == c; ++s) leader_[s] = s;
}

ChannelReading Device::channel(std::size_t index) const {
    ChannelReading r = engines_[calibration_[index] ? index : leader_[index]]->reading();
    if (calibration_[index]) r.mode = *calibration_[index];
    if (terminal_[index]) {
        // Every channel measures a little differently: what calibration is for.
        const double gain = 1 + 4e-4 * (static_cast<double>(index % 3) - 1);
        const double offset = 0.4e-3 * (static_cast<double>(index) - 3.5);
        r.voltage = *terminal_[index] * gain + offset;
    }
    return r;
}

void Device::store(const MeasuredPoint& point) {
    memory_.store(encodeRecord(point));
    if (truth_) truth_->store(point);
}

void Device::stepEnded(const StepTotals& totals) {
    if (truth_) truth_->stepEnded(totals);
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
    s.linkQualityA = static_cast<std::uint16_t>(packetsTaken_);
    s.linkQualityB = static_cast<std::uint16_t>(foreignBytes_);
    s.recordsWaiting = static_cast<std::uint32_t>(memory_.size());
    s.operatingTicks = now_;
    return buildStatusFrame(s);
}

}  // namespace vez::sim
