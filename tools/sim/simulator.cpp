/*
 * Drives the device and its one connection from poll. Each poll takes a new connection if there is
 * one, feeds the received packets to the device, advances the device clock and then sends status
 * and record frames through the outbox. Link faults are applied on the way out, and framesSent_,
 * counted per connection, decides when they strike. Two clocks are in play: frames are paced by
 * `now`, the device by deviceTicks.
 */
#include "sim/simulator.h"

#include <algorithm>
#include <array>

namespace vez::sim {

namespace {

constexpr std::size_t kReadSize = 8192;
// Beyond this the workstation is not reading; new frames would only be stale.
constexpr std::size_t kOutboxLimit = 64 * 1024;
// Long enough for the second half to land in a later poll tick of the workstation.
constexpr Simulator::Time kSplitDelay = std::chrono::milliseconds(25);

}  // namespace

// The members are initialized in declaration order, so config_ is filled before device_ and
// random_ read from it; the parameter has been moved from by then.
Simulator::Simulator(SimulatorConfig config, EngineFactory engines)
    : config_(std::move(config)),
      device_(config_.device, std::move(engines), config_.faults.seed),
      random_(config_.faults.seed) {}

void Simulator::listen() { listener_.listen(config_.address, config_.port); }

Ticks Simulator::deviceTicks(Time now) const {
    // Only the time after the warm-up is multiplied: with a warm-up of 10 s and a speed of 10,
    // `now` at 12 s gives 10 + 2 * 10 = 30 device seconds.
    const auto warm = std::min(now, config_.warmUp);
    const long double ticks =
        (static_cast<long double>(warm.count()) +
         static_cast<long double>((now - warm).count()) * config_.speed) /
        static_cast<long double>(kTickNanoseconds);
    return static_cast<Ticks>(ticks);
}

void Simulator::poll(Time now) {
    // A new connection replaces the current one. Half-read packets and unsent bytes belong to the
    // old stream and would corrupt the new one, so both buffers are emptied.
    if (auto fresh = listener_.acceptNewest()) {
        connection_ = std::move(*fresh);
        reader_.clear();
        outbox_.clear();
        framesSent_ = 0;
        silentCounted_ = false;
        ++counts_.connections;
        nextStatus_ = now;
        nextRecord_ = now;
    }
    std::array<std::uint8_t, kReadSize> buffer;
    while (const std::size_t n = connection_.read(buffer)) {
        const std::size_t skipped = reader_.feed(
            std::span(buffer.data(), n),
            [this](const PacketHeader& h, const std::uint8_t* p) { device_.receive(h, p); });
        device_.countForeignBytes(skipped);
    }
    const Ticks ticks = deviceTicks(now);
    device_.advanceTo(ticks);
    const auto& restartAt = config_.faults.restartClockAt;
    // The flag makes this happen once, since the condition stays true on later polls.
    if (restartAt && !clockRestarted_ && ticks * kTickSeconds >= *restartAt) {
        device_.restartClock();
        clockRestarted_ = true;
        ++counts_.clockRestarts;
    }
    if (connection_.open()) serveConnection(now);
}

const Faults& Simulator::linkFaults(Time now) const {
    // Static, because the function returns a reference that must outlive the call.
    static const Faults kClean;
    const auto& until = config_.faults.linkFaultsFor;
    return until && std::chrono::duration<double>(now).count() >= *until ? kClean : config_.faults;
}

void Simulator::serveConnection(Time now) {
    const Faults& f = linkFaults(now);
    // With both faults the connections take turns: the first is dropped, the next falls silent.
    const bool both = f.dropAfterFrames > 0 && f.silentAfterFrames > 0;
    const bool dropTurn = !both || counts_.connections % 2 == 1;
    const bool silentTurn = !both || counts_.connections % 2 == 0;
    const bool silent =
        silentTurn && f.silentAfterFrames > 0 && framesSent_ >= f.silentAfterFrames;
    if (silent && !silentCounted_) {
        silentCounted_ = true;
        ++counts_.silent;
    }
    if (!silent && outbox_.queued() < kOutboxLimit) {
        if (now >= nextStatus_) {
            send(device_.statusFrame(), now);
            nextStatus_ += config_.statusPeriod;
            // After a long gap between polls the missed frames are dropped, not sent in a burst:
            // with a period of 100 ms and a frame due at 100, a poll at 350 sends one and sets the
            // next for 450.
            if (nextStatus_ <= now) nextStatus_ = now + config_.statusPeriod;
        }
        // A new frame goes out as soon as the last one was acknowledged; only its copies keep
        // to the repeat period.
        if (now >= nextRecord_ || !device_.frameInFlight()) {
            if (const RecordFrame* frame = device_.nextRecordTransmission()) {
                send(*frame, now);
                nextRecord_ = now + config_.recordRepeat;
            }
        }
    }
    // Runs in silence too, so frames queued before it still leave.
    outbox_.flush(connection_, now);
    // Waiting for an empty outbox lets the last counted frame leave whole, including a half that
    // is held back.
    if (dropTurn && f.dropAfterFrames > 0 && framesSent_ >= f.dropAfterFrames &&
        outbox_.queued() == 0) {
        connection_.close();
        ++counts_.dropped;
    }
}

void Simulator::send(std::span<const std::uint8_t> frame, Time now) {
    const Faults& f = linkFaults(now);
    if (f.foreignBytes > 0) {
        // Mostly frame type bytes, so that the workstation's scan has candidates to reject.
        static constexpr std::array<std::uint8_t, 4> kBait = {kStatusType, kRecordType, kPacketType,
                                                              0};
        std::vector<std::uint8_t> noise(f.foreignBytes);
        for (auto& b : noise) {
            const auto r = random_();
            // Bits 8 and 9 choose the source: they are both zero for about one byte in four, which
            // is then random, and the others come from kBait.
            b = (r & 0x300) ? kBait[r & 3] : static_cast<std::uint8_t>(r);
        }
        outbox_.push(noise, now);
        counts_.foreignBytes += static_cast<long long>(noise.size());
    }
    ++framesSent_;
    // With splitEvery at 3, frames 3, 6 and 9 of the connection are split, status and record
    // frames counted together.
    if (f.splitEvery > 0 && framesSent_ % f.splitEvery == 0) {
        const std::size_t half = frame.size() / 2;
        outbox_.push(frame.first(half), now);
        // The outbox keeps its order, so later frames wait behind this half and cannot land inside
        // the split frame.
        outbox_.push(frame.subspan(half), now + kSplitDelay);
        ++counts_.splitFrames;
    } else {
        outbox_.push(frame, now);
    }
}

}  // namespace vez::sim
