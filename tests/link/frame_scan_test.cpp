/*
 * Checks the frame scanner against a slow reference that verifies the sums wherever a type byte
 * stands. Both give a list of frame kinds and start positions, so a missed frame, an extra one or
 * a different order fails the comparison. One test does this over seeded random buffers, and the
 * other pins down the last position at which a frame may start.
 */
#include <gtest/gtest.h>

#include <random>
#include <utility>
#include <vector>

#include "frame_builder.h"
#include "link/frame_scan.h"
#include "link/frames.h"

namespace vez {
namespace {

using Found = std::vector<std::pair<char, std::size_t>>;

// The scan as the analyzer's protocol defines it: at every position a full sum check.
Found referenceScan(const std::vector<std::uint8_t>& buf, std::size_t n) {
    // n limits where a frame may start, not where it ends: a frame that begins before n and runs
    // past it is still found, because the check reads on in the full buffer.
    Found found;
    if (n < 128) return found;
    // The last start looked at is 7678, from where even a 512-byte frame ends at 8190, within the
    // 8192-byte buffers used here.
    for (std::size_t p = 0; p < n && p < 7679; ++p) {
        if (buf[p] == 1 && verifyReceiveSums(buf.data() + p, 128)) {
            found.emplace_back('S', p);
            p += 127;
        }
        // After a status frame p stands on that frame's last byte, and this check looks at that
        // byte before the loop moves on.
        if (p + 512 <= buf.size() && buf[p] == 5 && buf[p + 1] <= 33 &&
            verifyReceiveSums(buf.data() + p, 512)) {
            found.emplace_back('R', p);
            p += 511;
        }
    }
    return found;
}

Found scanned(FrameScanner& scanner, const std::vector<std::uint8_t>& buf, std::size_t n) {
    Found found;
    // Both callbacks append to one list, so the order of the calls across the two kinds is
    // compared as well.
    scanner.scan(
        buf.data(), n, [&](std::size_t p) { found.emplace_back('S', p); },
        [&](std::size_t p) { found.emplace_back('R', p); });
    return found;
}

// Random reads with frames planted at random places, some cut by the end of the read,
// some directly after each other, over filler that is mostly frame type bytes.
TEST(FrameScan, FindsExactlyTheFramesOfTheFullCheckAtEveryPosition) {
    std::mt19937 rng(20261215);
    // One scanner serves all rounds, so anything it wrongly carried over from one read to the next
    // would show up as a difference.
    FrameScanner scanner;
    int framesSeen = 0;
    for (int round = 0; round < 400; ++round) {
        std::vector<std::uint8_t> buf(8192);
        const int filler = round % 4;
        for (auto& b : buf) {
            b = filler == 0 ? 1 : filler == 1 ? 5 : static_cast<std::uint8_t>(rng() % 7);
        }
        std::size_t at = rng() % 300;
        while (at + 512 < buf.size()) {
            const bool status = rng() % 2;
            // rng() % 34 gives 0 to 33 records, the whole range a record frame can hold.
            const auto frame = status ? test::StatusFrameBuilder().clock(rng()).build()
                                      : test::recordFrame(std::vector<test::Record>(rng() % 34),
                                                          static_cast<std::uint16_t>(rng()));
            std::copy(frame.begin(), frame.end(), buf.begin() + static_cast<std::ptrdiff_t>(at));
            at += frame.size() + (rng() % 3 == 0 ? 0 : rng() % 400);
        }
        // Every fifth round reads the full buffer; the others read 128 to 8191 bytes, which may
        // end inside a planted frame.
        const std::size_t n = round % 5 == 0 ? 8192 : 128 + rng() % 8064;
        const Found expected = referenceScan(buf, n);
        framesSeen += static_cast<int>(expected.size());
        ASSERT_EQ(scanned(scanner, buf, n), expected) << "round " << round << ", read " << n;
    }
    // Without this the comparison could pass on empty lists alone.
    EXPECT_GT(framesSeen, 2000) << "the rounds must actually hold frames";
}

// At 7679 the frame would still fit in the buffer, ending at 7807, so it is the limit on starts
// that rejects it and not a lack of bytes.
TEST(FrameScan, AStatusFrameAtTheLastStartAndNoneBeyondIt) {
    FrameScanner scanner;
    std::vector<std::uint8_t> buf(8192, 0);
    const auto f = test::StatusFrameBuilder().clock(9).build();
    std::copy(f.begin(), f.end(), buf.begin() + 7678);
    EXPECT_EQ(scanned(scanner, buf, 8192), (Found{{'S', 7678}}));
    std::fill(buf.begin(), buf.end(), 0);
    std::copy(f.begin(), f.end(), buf.begin() + 7679);
    EXPECT_TRUE(scanned(scanner, buf, 8192).empty());
}

}  // namespace
}  // namespace vez
