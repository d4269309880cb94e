#include "link/timer_schedule.h"

#include <gtest/gtest.h>

#include "core/byte_channel.h"
#include "link/link_timers.h"

namespace vez {
namespace {

// A tick that fired on time keeps its rhythm; one that fell behind, by less than a period or by
// many, fires once and is next due a whole period later, never again at once.
TEST(TimerSchedule, ATickThatFellBehindFiresOnceAndKeepsItsPeriodFromThen) {
    struct Case {
        std::int64_t due, now, next;
    };
    for (const Case c : {Case{1000, 1000, 1010}, Case{1000, 1004, 1010}, Case{1000, 1010, 1020},
                         Case{1000, 1015, 1025}, Case{1000, 5003, 5013}}) {
        std::int64_t next = c.due;
        rescheduleTick(next, 10, c.now);
        EXPECT_EQ(next, c.next) << "due " << c.due << ", fired at " << c.now;
        EXPECT_GT(next, c.now);
    }
}

// Every poll tick reads the analyzer once; nothing arrives.
class SilentAnalyzer : public ByteChannel {
public:
    void open(const std::string&, std::uint16_t) override {}
    void close() override {}
    std::size_t read(std::uint8_t*, std::size_t) override {
        ++reads;
        return 0;
    }
    void write(const std::uint8_t*, std::size_t) override {}
    int reads = 0;
};

// The analyzer's 10 ms poll keeps the rule of every other timer: held up past its moment, it
// polls once, not once more at once for the period it missed, and is next due a period later.
TEST(LinkTimers, APollThatFellBehindPollsOnceNotTwice) {
    struct Case {
        std::int64_t heldUntil, nextPoll;
    };
    for (const Case c : {Case{14, 20}, Case{20, 30}, Case{35, 45}, Case{5003, 5013}}) {
        Station station;
        SilentAnalyzer analyzer;
        LinkTimers timers(0);
        timers.runUntil(0, station, analyzer);
        ASSERT_EQ(analyzer.reads, 1);
        timers.runUntil(c.heldUntil, station, analyzer);
        EXPECT_EQ(analyzer.reads, 2) << "held up until " << c.heldUntil << " ms";
        timers.runUntil(c.nextPoll - 1, station, analyzer);
        EXPECT_EQ(analyzer.reads, 2) << "held up until " << c.heldUntil << " ms";
        timers.runUntil(c.nextPoll, station, analyzer);
        EXPECT_EQ(analyzer.reads, 3) << "held up until " << c.heldUntil << " ms";
    }
}

}  // namespace
}  // namespace vez
