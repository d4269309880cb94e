// The switch's reports are outside bytes: whatever arrives, in pieces of any size, the
// switch half of the poll tick must take or drop it without fault.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "fuzz_targets.h"
#include "link/switch_link.h"

namespace {

// The switch connection: the fuzzer's bytes arrive in pieces whose sizes they choose.
class ReportChannel : public vez::ByteChannel {
public:
    ReportChannel(const std::uint8_t* data, std::size_t size) : bytes_(data, data + size) {}
    void open(const std::string&, std::uint16_t) override {}
    void close() override {}
    std::size_t read(std::uint8_t* buffer, std::size_t maxBytes) override {
        if (next_ >= bytes_.size()) return 0;
        // The first byte of each piece says how long it is.
        const std::size_t piece = std::min<std::size_t>(
            {maxBytes, bytes_.size() - next_ - 1, static_cast<std::size_t>(bytes_[next_] % 20)});
        ++next_;
        std::copy_n(bytes_.begin() + static_cast<long>(next_), piece, buffer);
        next_ += piece;
        return piece;
    }
    void write(const std::uint8_t*, std::size_t) override {}
    bool drained() const { return next_ >= bytes_.size(); }

private:
    std::vector<std::uint8_t> bytes_;
    std::size_t next_ = 0;
};

}  // namespace

int vez::fuzz::switchFuzz(const std::uint8_t* data, std::size_t size) {
    vez::Station station;
    station.switchSelection = {3, 1, 1};
    ReportChannel channel(data, size);
    while (!channel.drained()) {
        vez::serviceSwitch(station, channel);
        vez::switchTestTick(station);
    }
    return 0;
}
