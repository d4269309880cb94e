/*
 * Brings the live station state up to date from one status frame. The device type is taken over
 * first, from any frame; the clock then decides whether the rest is used. The clock feeds a ring
 * of recent periods and their mean, the device figures and the channels follow, and the
 * idle-channel hook runs last, so it sees the new values.
 */
#include "core/device_model.h"
#include "link/decoders.h"
#include "link/frames.h"
#include "link/units.h"

namespace vez {
namespace {

void updateClock(DeviceState& device, std::uint64_t clock) {
    device.clockTicks = clock;
    // Without a reference (start-up, link loss) the period keeps its last value.
    if (device.previousClockTicks != 0) {
        // The caller lets through only clocks above the previous one, so this unsigned difference
        // cannot wrap. Clocks 1526 ticks apart give about 10.0008 s.
        device.lastPeriod = static_cast<double>(clock - device.previousClockTicks) * kTickSeconds;
    }
    device.previousClockTicks = clock;
    // Stepping before storing leaves periodIndex on the newest entry.
    device.periodIndex = static_cast<std::uint8_t>((device.periodIndex + 1) % 32);
    device.periodRing[device.periodIndex] = device.lastPeriod;
    double sum = 0.0;
    for (double p : device.periodRing) sum += p;
    // The factor is 1/32, so a new period moves the mean by a 32nd of its difference from the
    // entry it replaces.
    device.meanPeriod = sum * 0.03125;
}

void updateDevice(DeviceState& device, const StatusFrameView& f) {
    const std::uint8_t flags = f.deviceFlags();
    device.memoryHalfFull = flags & 0x80;
    device.memoryOverflow = flags & 0x40;
    device.memoryBufferOverflow = flags & 0x20;
    device.memoryFault = flags & 0x10;
    device.optionFlag = flags & 0x01;
    device.masterMask = f.masterMask();
    device.linkQualityA = f.linkQualityA();
    device.linkQualityB = f.linkQualityB();
    device.recordsWaiting = f.recordsWaiting();
    // An empty backlog restarts the peak: 50, 80 and 30 records waiting leave it at 80, and 0 then
    // clears it.
    if (device.recordsWaiting == 0) device.recordsWaitingPeak = 0;
    if (device.recordsWaiting > device.recordsWaitingPeak) {
        device.recordsWaitingPeak = device.recordsWaiting;
    }
    device.operatingHours = f.operatingTimeUnits() * kOperatingHoursPerUnit;
}

void updateChannel(ChannelState& ch, const StatusFrameView& f, int c) {
    ch.mode = f.mode(c);
    ch.cycle = f.cycle(c);
    ch.stepIndex = f.stepIndex(c);
    ch.voltage = voltageFromCounts(f.voltageCounts(c));
    // Must be stored before the next line, which picks the current scale by it.
    ch.rangeCode = f.currentRange(c);
    ch.current = currentFromRange(f.currentMantissa(c), ch.rangeCode);
    ch.esr = resistanceFromWord(f.resistanceWord(c));
}

}  // namespace

void decodeStatusFrame(Station& station, const std::uint8_t* frame) {
    const StatusFrameView f(frame);
    DeviceState& device = station.device;
    device.deviceType = f.deviceTypeCode();
    // Unknown models keep the last known count.
    if (const auto channels = knownModelChannels(device.deviceType)) {
        device.channelCount = static_cast<std::uint8_t>(*channels);
    }
    const std::uint64_t clock = f.clock();
    // A repeated frame, or a device clock that went back, is not decoded.
    if (clock <= device.previousClockTicks) return;
    updateClock(device, clock);
    updateDevice(device, f);
    for (int c = 0; c < kChannels; ++c) updateChannel(station.channels[c], f, c);
    if (station.hooks.finishIdleChannels) station.hooks.finishIdleChannels(station);
}

}  // namespace vez
