// The service timers against a meter on a real pseudo-terminal that needs all the time it is
// allowed (kMeterReplyMs) to answer a query: at any speed, and however late the workstation
// was to its ticks, each serial tick must find the answer to the query of the tick before.
// A tick too soon finds nothing and queries again; the tick after reads both answers run
// together, which reads as 0: a reference of 0 in the report.

#include "service/service_timers.h"

#include <gtest/gtest.h>

#include <deque>
#include <vector>

#include "platform/posix_serial_channel.h"
#include "platform/posix_tcp_channel.h"
#include "pty_instrument.h"
#include "scratch_dir.h"
#include "service/instruments.h"
#include "sim/bench_instruments.h"

namespace vez::testing {
namespace {

// Answers query k with the number k, `replyMs` after the query came; every fifth answer
// `lateMs` after it, when that is set.
class SlowMeter {
public:
    SlowMeter(const std::filesystem::path& comDir, int portNumber, std::int64_t replyMs,
              std::int64_t lateMs = 0)
        : port_(comDir, portNumber), replyMs_(replyMs), lateMs_(lateMs) {}

    // Writes the answers due by `nowMs`.
    void answer(std::int64_t nowMs) {
        while (!due_.empty() && due_.front().first <= nowMs) {
            port_.write(sim::meterReply(due_.front().second));
            due_.pop_front();
        }
    }
    // Takes what the workstation sent by `nowMs`; the number of queries among it.
    int takeQueries(std::int64_t nowMs) {
        int count = 0;
        while (const auto line = port_.nextLine()) {
            if (line->back() != '?') continue;  // a range command
            ++queries_;
            const bool late = lateMs_ > 0 && queries_ % 5 == 0;
            due_.emplace_back(nowMs + (late ? lateMs_ : replyMs_), queries_);
            ++count;
        }
        return count;
    }
    int queries() const { return queries_; }

private:
    test::PtyInstrument port_;
    std::int64_t replyMs_, lateMs_;
    std::deque<std::pair<std::int64_t, int>> due_;
    int queries_ = 0;
};

// The workstation's end of the meter's port. A loaded machine can hold the process up
// anywhere, here right before a write: the tick that writes then ends later than it began.
class HeldUpPort : public SerialChannel {
public:
    explicit HeldUpPort(std::int64_t& clock) : clock_(clock) {}
    bool open(int portNumber) override { return port_.open(portNumber); }
    void close() override { port_.close(); }
    std::size_t read(std::uint8_t* buffer, std::size_t maxBytes) override {
        return port_.read(buffer, maxBytes);
    }
    std::size_t waiting() const override { return port_.waiting(); }
    void write(const std::uint8_t* data, std::size_t size) override {
        clock_ += holdUpMs;
        holdUpMs = 0;
        port_.write(data, size);
    }
    bool lost() const override { return port_.lost(); }

    std::int64_t holdUpMs = 0;  // before the next write

private:
    std::int64_t& clock_;
    PosixSerialChannel port_;
};

enum class HeldUp { Never, BetweenTicks, WithinATick };

struct TimingCase {
    const char* name;
    int speed;
    // The workstation is held up for `holdUpMs` every `everyMs`.
    HeldUp where;
    std::int64_t everyMs, holdUpMs;
    // The meter needs this long for every fifth answer (0: it always answers in time).
    std::int64_t meterLateMs = 0;
};

void PrintTo(const TimingCase& c, std::ostream* os) { *os << c.name; }

class LostMeterReply : public ::testing::TestWithParam<TimingCase> {};

TEST_P(LostMeterReply, EachSerialTickReadsTheAnswerToTheQueryBefore) {
    const TimingCase& c = GetParam();
    const ScratchDir dir;
    SlowMeter meter(dir.path(), 1, kMeterReplyMs, c.meterLateMs);
    Station s;
    s.serviceRun.serviceUnlocked = true;
    s.service.useMeter = true;
    s.service.meterPort = 0;  // "COM 1"
    std::int64_t now = 0;
    PosixTcpChannel switchChannel;
    HeldUpPort meterPort(now);
    PosixSerialChannel supplyPort;
    ServiceTimers timers(0, c.speed, [&] { return now; });

    int checked = 0;
    while (now < 12'000) {
        ++now;
        if (c.where != HeldUp::Never && now % c.everyMs == 0) {
            if (c.where == HeldUp::BetweenTicks) {
                now += c.holdUpMs;
            } else {
                meterPort.holdUpMs = c.holdUpMs;
            }
        }
        meter.answer(now);
        const int before = meter.queries();
        s.serviceRun.stepSeconds = 0;
        timers.runUntil(now, s, {switchChannel, meterPort, supplyPort});
        // Like a window timer, a late service tick comes once: twice at once would sample
        // one reading twice.
        ASSERT_LE(s.serviceRun.stepSeconds, 1) << "at " << now << " ms";
        if (meter.takeQueries(now) == 0 || before == 0) continue;
        // The tick read before it queried.
        ASSERT_EQ(s.meter.reading, before) << "at " << now << " ms";
        ++checked;
    }
    EXPECT_GE(checked, 5) << "the meter was read throughout";
}

INSTANTIATE_TEST_SUITE_P(
    Speeds, LostMeterReply,
    ::testing::Values(
        TimingCase{"RealTime", 1, HeldUp::Never, 0, 0},
        TimingCase{"RealTimeHeldUpForSeveralPeriods", 1, HeldUp::BetweenTicks, 3001, 2600},
        TimingCase{"TwentyTimes", 20, HeldUp::Never, 0, 0},
        TimingCase{"TwentyTimesHeldUpForSeveralPeriods", 20, HeldUp::BetweenTicks, 997, 300},
        TimingCase{"TwentyTimesHeldUpForLessThanAPeriod", 20, HeldUp::BetweenTicks, 997, 70},
        TimingCase{"TwentyTimesHeldUpWithinATick", 20, HeldUp::WithinATick, 997, 330},
        TimingCase{"TwentyTimesMeterLateNowAndThen", 20, HeldUp::Never, 0, 0, 400}),
    [](const auto& info) { return std::string(info.param.name); });

// A meter that never answers is not awaited for ever: it is queried again once a real-time
// serial period has passed.
TEST(ServiceTimers, ASilentMeterIsQueriedAgainAfterARealTimePeriod) {
    const ScratchDir dir;
    test::PtyInstrument meter(dir.path(), 1);
    Station s;
    s.serviceRun.serviceUnlocked = true;
    s.service.useMeter = true;
    s.service.meterPort = 0;
    PosixTcpChannel switchChannel;
    PosixSerialChannel meterPort, supplyPort;
    ServiceTimers timers(0, 20);
    std::vector<std::int64_t> queries;
    for (std::int64_t now = 1; now <= 5000; ++now) {
        timers.runUntil(now, s, {switchChannel, meterPort, supplyPort});
        while (const auto line = meter.nextLine()) {
            if (line->back() == '?') queries.push_back(now);
        }
    }
    ASSERT_GE(queries.size(), 5u);
    for (std::size_t k = 1; k < queries.size(); ++k) {
        EXPECT_GE(queries[k] - queries[k - 1], 750) << "awaited its answer";
        EXPECT_LE(queries[k] - queries[k - 1], 750 + 100) << "and then asked again";
    }
}

// A step that waits for a reading in a new range waits as many serial ticks at any speed.
TEST(ServiceTimers, TheServiceTickKeepsItsShareOfSerialTicksAtAnySpeed) {
    const ServiceTimers realTime(0, 1);
    EXPECT_EQ(realTime.serialPeriod(), 750);
    EXPECT_EQ(realTime.servicePeriod(), 1000);
    for (const int speed : {2, 5, 7, 8, 20}) {
        const ServiceTimers timers(0, speed);
        // As fast as asked while the meter can keep up, and no faster.
        EXPECT_EQ(timers.serialPeriod(), std::max<std::int64_t>(750 / speed, kMeterReplyMs))
            << speed;
        EXPECT_NEAR(timers.servicePeriod(), timers.serialPeriod() * 4.0 / 3.0, 1.0) << speed;
    }
}

}  // namespace
}  // namespace vez::testing
