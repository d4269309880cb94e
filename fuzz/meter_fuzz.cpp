// The DM3068's replies are outside bytes: whatever the port holds when a reply is due,
// the serial tick must take it or set the reading to 0, and never read past it.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "fuzz_targets.h"
#include "service/instruments.h"

namespace {

// The meter's port as the tick sees it: the fuzzer's bytes are what has arrived.
class ReplyPort : public vez::SerialChannel {
public:
    explicit ReplyPort(std::vector<std::uint8_t> bytes) : bytes_(std::move(bytes)) {}
    bool open(int) override { return true; }
    void close() override {}
    std::size_t read(std::uint8_t* buffer, std::size_t maxBytes) override {
        const std::size_t n = std::min(maxBytes, bytes_.size());
        std::copy_n(bytes_.begin(), n, buffer);
        bytes_.erase(bytes_.begin(), bytes_.begin() + static_cast<long>(n));
        return n;
    }
    std::size_t waiting() const override { return bytes_.size(); }
    void write(const std::uint8_t*, std::size_t) override {}
    bool lost() const override { return false; }

private:
    std::vector<std::uint8_t> bytes_;
};

}  // namespace

int vez::fuzz::meterFuzz(const std::uint8_t* data, std::size_t size) {
    vez::Station station;
    station.serviceRun.serviceUnlocked = true;
    station.service.useMeter = true;
    ReplyPort quiet({});
    vez::serialTick(station, quiet, quiet);  // opens and asks for the 1000 V range
    vez::serialTick(station, quiet, quiet);  // the first query
    ReplyPort reply({data, data + size});
    vez::serialTick(station, reply, quiet);
    if (!std::isfinite(station.meter.reading)) std::abort();
    return 0;
}
