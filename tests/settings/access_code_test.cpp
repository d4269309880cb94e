/*
 * Checks that an access code is recognised only through its salted hash, and how a missing or
 * damaged hash is treated. Each match hashes the entered text against the stored string, so two
 * different hashes accept the same code.
 */
#include <gtest/gtest.h>

#include "core/access_code.h"

namespace vez {
namespace {

TEST(AccessCode, OnlyTheHashedCodeMatchesAndHashesAreSalted) {
    const std::string h1 = hashAccessCode("8203");
    const std::string h2 = hashAccessCode("8203");
    ASSERT_FALSE(h1.empty());
    EXPECT_NE(h1, h2);
    EXPECT_EQ(h1.find("8203"), std::string::npos);
    EXPECT_TRUE(accessCodeMatches("8203", h1));
    EXPECT_TRUE(accessCodeMatches("8203", h2));
    // The comparison is exact: neither a prefix nor surrounding space is forgiven.
    for (const char* wrong : {"", "8204", "82030", " 8203"}) {
        EXPECT_FALSE(accessCodeMatches(wrong, h1)) << wrong;
    }
    EXPECT_TRUE(accessCodeMatches("8203", "")) << "no stored hash means the default code";
    EXPECT_FALSE(accessCodeMatches("0000", ""));
    EXPECT_FALSE(accessCodeMatches("8203", "garbage")) << "a damaged hash matches nothing";
}

}  // namespace
}  // namespace vez
