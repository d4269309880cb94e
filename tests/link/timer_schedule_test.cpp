#include "link/timer_schedule.h"

#include <gtest/gtest.h>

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

}  // namespace
}  // namespace vez
