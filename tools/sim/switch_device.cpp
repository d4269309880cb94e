/*
 * Serves one peer without blocking: each poll adopts the newest connection, drains its bytes into
 * an inbox, applies the commands found there and sends a report if one is due. Commands come
 * before the report, so it already carries the relays they set. The relay word and counter survive
 * a reconnect.
 */
#include "sim/switch_device.h"

#include <array>
#include <span>

#include "sim/wire.h"

namespace vez::sim {
namespace {

constexpr std::uint8_t kReportType = 100;
constexpr std::uint8_t kCommandType = 0x37;
constexpr std::size_t kFrame = 8;

bool isCommand(const std::uint8_t* b) {
    // The check is 1 plus the first three bytes, cut to 8 bits, then counted up over five bytes:
    // 37 01 00 must be followed by 39 3A 3B 3C 3D.
    const auto s = static_cast<std::uint8_t>(1 + b[0] + b[1] + b[2]);
    if (b[0] != kCommandType) return false;
    for (int k = 0; k < 5; ++k) {
        if (b[3 + k] != static_cast<std::uint8_t>(s + k)) return false;
    }
    return true;
}

std::array<std::uint8_t, kFrame> report(std::uint16_t counter, std::uint16_t relays) {
    std::array<std::uint8_t, kFrame> f{kReportType};
    put16(f.data() + 1, counter);
    put16(f.data() + 3, relays);
    const auto s = static_cast<std::uint8_t>(1 + f[0] + f[1] + f[2] + f[3] + f[4]);
    for (int k = 0; k < 3; ++k) f[5 + k] = static_cast<std::uint8_t>(s + k);
    return f;
}

}  // namespace

void SwitchDevice::poll(Time now) {
    if (auto fresh = listener_.acceptNewest()) {
        connection_ = std::move(*fresh);
        // Half a command from the old connection must not join the new one's bytes.
        inbox_.clear();
        nextReport_ = now;
    }
    std::array<std::uint8_t, 256> buffer;
    while (const std::size_t n = connection_.read(buffer)) {
        inbox_.insert(inbox_.end(), buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(n));
    }
    takeCommands();
    if (connection_.open() && now >= nextReport_) {
        const auto frame = report(++counter_, relays_);
        connection_.write(frame);
        // Counted from now, so a late poll causes no burst of overdue reports.
        nextReport_ = now + period_;
    }
}

// Commands may arrive cut or glued together; foreign bytes are skipped one at a time.
void SwitchDevice::takeCommands() {
    std::size_t at = 0;
    while (inbox_.size() - at >= kFrame) {
        if (isCommand(inbox_.data() + at)) {
            relays_ = static_cast<std::uint16_t>(get16(inbox_.data() + at + 1) & kRelayMask);
            at += kFrame;
        } else {
            ++at;
        }
    }
    inbox_.erase(inbox_.begin(), inbox_.begin() + static_cast<std::ptrdiff_t>(at));
}

}  // namespace vez::sim
