// What the dashboard makes of a request before any query runs: the target decoded or refused,
// each route's parameters checked, the names it answers under, sessions and login throttling.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dashboard/api_request.h"
#include "dashboard/control_routes.h"
#include "dashboard/dashboard_access.h"
#include "dashboard/password_hash.h"
#include "dashboard/host_names.h"
#include "dashboard/request_target.h"
#include "dashboard/sessions.h"

namespace vez::dashboard {
namespace {

// A target as a client sends it: "path?name=value&...", escapes and all.
std::optional<Target> target(const std::string& sent) {
    const std::size_t q = sent.find('?');
    NameValues query;
    if (q != std::string::npos) {
        // Runs while from <= size, so a target ending in "?" or "&" still yields one last pair,
        // with an empty name and value. The loop ends because from then becomes size + 1.
        for (std::size_t from = q + 1; from <= sent.size();) {
            // Without a further "&" find returns npos, the largest size_t, and min turns it into
            // the end of the text.
            const std::size_t end = std::min(sent.find('&', from), sent.size());
            const std::string pair = sent.substr(from, end - from);
            const std::size_t eq = pair.find('=');
            // Splits at the first "=", so a value may hold more of them; a pair without one gets
            // an empty value.
            query.emplace_back(pair.substr(0, eq),
                               eq == std::string::npos ? "" : pair.substr(eq + 1));
            from = end + 1;
        }
    }
    // Path and pairs are handed over still escaped: had they been decoded before the split, an
    // escaped "&" or "=" would cut a value apart. Without a "?" q is npos and substr takes the
    // whole text.
    return decodeTarget(sent.substr(0, q), query);
}

TEST(RequestTarget, DecodesValidTextAndRefusesWhatIsNot) {
    const auto t = target("/api/tests?object=%D0%90%D0%91+1&analyzer=a%2Bb");
    ASSERT_TRUE(t);
    // %D0%90%D0%91 is the UTF-8 of the two letters and the bare plus becomes a space, while the
    // escaped plus below stays a plus.
    EXPECT_EQ(t->param("object"), "АБ 1");
    EXPECT_EQ(t->param("analyzer"), "a+b");
    // %FF never occurs in UTF-8, %C3 needs a continuation byte that %28 is not, and %C0%AE is an
    // overlong form of the dot. A zero byte is refused anywhere, in the path too, as is an escape
    // without two hex digits.
    for (const std::string bad :
         {"/api/tests?channel=%FF", "/api/tests?object=%C3%28", "/api/tests?object=%00",
          "/api/tests?object=a%00b", "/api/tests?object=%", "/api/tests?object=%4",
          "/api/tests?o%ZZ=1", "/api/tests/1%00/points", "/static/%C0%AE%C0%AE"}) {
        EXPECT_FALSE(target(bad)) << bad;
    }
}

// Every parameter of every route that once reached the database, a JSON text or a number
// conversion unchecked: each refused with a message, never thrown past the route.
TEST(ApiRequest, EveryParameterRefusesWhatItCannotTake) {
    const std::vector<std::string> refused = {
        "/api/tests?channel=0",
        "/api/tests?channel=9",
        "/api/tests?channel=1x",
        "/api/tests?limit=0",
        "/api/tests?limit=1001",
        "/api/tests?offset=-1",
        "/api/tests?from=2024-02-30",
        "/api/tests?from=2023-02-29",
        "/api/tests?from=0000-01-01",
        "/api/tests?to=2024-13-01",
        "/api/tests?to=2024-1-011",
        "/api/tests?from=+024-01-01",
        "/api/tests/1/points?width=0",
        "/api/tests/1/points?width=10001",
        "/api/tests/1/points?from=x",
        "/api/tests/1/points?to=1e999x",
        "/api/tests/1/points?from=5&to=1",
        "/api/tests/1/dqdv",
        "/api/tests/1/dqdv?cycle=-1",
        "/api/tests/1/dqdv?cycle=2147483648",
        "/api/events?limit=0",
        "/api/events?before=0x10",
        "/api/events?before=9223372036854775808",
    };
    // Each target must decode first, so that the refusal is shown to come from parseApiCall. Some
    // cases sit one past a type's range: 2147483648 for a 32-bit int, 9223372036854775808 for a
    // 64-bit one. In from=5&to=1 both numbers read, and only their order is wrong.
    for (const std::string& sent : refused) {
        const auto t = target(sent);
        ASSERT_TRUE(t) << sent;
        EXPECT_THROW(parseApiCall(*t), BadRequest) << sent;
    }
    // The accepted side of the same limits: 29 February exists in 2024 but not in 2023, channel 8
    // passes where 9 did not, and 2147483647 is still a cycle.
    const auto leap = parseApiCall(*target("/api/tests?from=2024-02-29&to=9999-12-31&channel=8"));
    ASSERT_TRUE(leap);
    EXPECT_EQ(std::get<TestsCall>(*leap).search.from, "2024-02-29");
    EXPECT_EQ(std::get<TestsCall>(*leap).search.channel, 8);
    const auto last = parseApiCall(*target("/api/tests/7/dqdv?cycle=2147483647"));
    ASSERT_TRUE(last);
    EXPECT_EQ(std::get<DqdvCall>(*last).cycle, 2147483647);
    EXPECT_EQ(std::get<DqdvCall>(*last).test, 7);
    // A path that matches no route gives an empty result, not BadRequest. The 19-digit test number
    // is treated so although it would fit in 64 bits.
    for (const std::string none : {"/api/tests/", "/api/tests/1x", "/api/tests/1/csv/x",
                                    "/api/tests/1234567890123456789", "/api/nothing"}) {
        EXPECT_FALSE(parseApiCall(*target(none))) << none;
    }
}

TEST(HostNames, OnlyTheDashboardsOwnNamesAndAddresses) {
    const HostNames names("127.0.0.1", {"lab.example"});
    for (const char* ok : {"127.0.0.1:8080", "localhost:8080", "LOCALHOST", "localhost.",
                           "[::1]:8080", "10.1.2.3", "lab.example:80", "Lab.Example"}) {
        EXPECT_TRUE(names.allows(std::string_view(ok))) << ok;
    }
    // Names are compared whole: an allowed name at the front of a longer one does not help. An
    // empty host is refused, while a missing one passes below.
    for (const char* bad : {"evil.example:8080", "evil.example", "localhost.evil.example",
                            "127.0.0.1.evil.example", "", "lab.example.evil"}) {
        EXPECT_FALSE(names.allows(std::string_view(bad))) << bad;
    }
    EXPECT_TRUE(names.allows(std::nullopt));
}

// Time is passed in by the caller, so expiry is tested without waiting. A session of 60 seconds is
// valid at 59 and no longer at 60.
TEST(Sessions, IdsAreRandomAndEndWhenTheyExpire) {
    Sessions sessions(std::chrono::seconds(60), 2);
    const Clock::time_point t0{};
    const std::string a = sessions.open(t0), b = sessions.open(t0 + std::chrono::seconds(1));
    EXPECT_EQ(a.size(), 64u);
    EXPECT_NE(a, b);
    EXPECT_TRUE(sessions.valid(a, t0 + std::chrono::seconds(59)));
    EXPECT_FALSE(sessions.valid(a, t0 + std::chrono::seconds(60)));
    EXPECT_FALSE(sessions.valid("", t0));
    // Full: the one nearest its end makes room.
    const std::string c = sessions.open(t0 + std::chrono::seconds(2));
    // a would end at 60 s and b at 61 s, and there is room for two, so opening c drops a, long
    // before its own time is up.
    EXPECT_FALSE(sessions.valid(a, t0 + std::chrono::seconds(2)));
    EXPECT_TRUE(sessions.valid(b, t0 + std::chrono::seconds(2)));
    EXPECT_TRUE(sessions.valid(c, t0 + std::chrono::seconds(2)));
}

TEST(LoginThrottle, FailuresCloseTheAddressForLongerEachTime) {
    LoginThrottle throttle;
    Clock::time_point now{};
    // wait() returns nothing while the address is open. The last free failure still leaves it
    // open; only the one after that closes it.
    for (int k = 0; k < LoginThrottle::kFreeFailures; ++k) {
        EXPECT_FALSE(throttle.wait("10.0.0.1", now));
        throttle.failed("10.0.0.1", now);
    }
    EXPECT_FALSE(throttle.wait("10.0.0.1", now));
    std::vector<long long> waits;
    for (int k = 0; k < 14; ++k) {
        throttle.failed("10.0.0.1", now);
        const auto wait = throttle.wait("10.0.0.1", now);
        ASSERT_TRUE(wait);
        waits.push_back(wait->count());
        // Moves to the very moment the wait ends, so the next failure comes as soon as the address
        // is open again. The waits begin 1 s, 2 s and have reached the longest allowed by the
        // fourteenth.
        now += *wait;
    }
    EXPECT_EQ(waits.front(), 1);
    EXPECT_EQ(waits[1], 2);
    EXPECT_EQ(waits.back(), LoginThrottle::kLongestWait.count());
    EXPECT_FALSE(throttle.wait("10.0.0.2", now)) << "another address is not held back";
    throttle.succeeded("10.0.0.1");
    // One failure after a success counts as the first again; had the earlier ones been kept, it
    // would close the address.
    throttle.failed("10.0.0.1", now);
    EXPECT_FALSE(throttle.wait("10.0.0.1", now)) << "a success forgets the failures";
}

// Two logins of the same account at the same moment still get separate ids and tokens, and the
// token differs from the session id. Closing one takes effect at once, though its 60 seconds are
// not over.
TEST(Sessions, EachCarriesItsOwnerAndACsrfTokenOfItsOwnUntilItEndsOrIsClosed) {
    Sessions sessions(std::chrono::seconds(60));
    const Clock::time_point t0{};
    const std::string a = sessions.open(t0, SessionOwner{"oleg", lab::Role::Operator});
    const std::string b = sessions.open(t0, SessionOwner{"oleg", lab::Role::Operator});
    const auto sa = sessions.find(a, t0), sb = sessions.find(b, t0);
    ASSERT_TRUE(sa && sb);
    EXPECT_EQ(sa->owner.account, "oleg");
    EXPECT_EQ(sa->owner.role, lab::Role::Operator);
    EXPECT_EQ(sa->csrf.size(), 64u);
    EXPECT_NE(sa->csrf, sb->csrf) << "one login's token is no good in another";
    EXPECT_NE(sa->csrf, a);
    EXPECT_FALSE(sessions.find(a, t0 + std::chrono::seconds(60))) << "expired";
    sessions.close(b);
    EXPECT_FALSE(sessions.find(b, t0)) << "logged out";
}

// The address and the account name are throttled alike; either closes the login, and the
// password is not even compared while it is closed.
TEST(DashboardAccess, AccountLoginsAreThrottledByAddressAndByName) {
    DashboardAccess access(std::nullopt, std::chrono::seconds(60), true);
    EXPECT_FALSE(access.open());
    EXPECT_FALSE(access.caller("", "", Clock::time_point{})) << "no session, no reading";
    Clock::time_point now{};
    // Counts how often a password check really runs, which shows whether a throttled login skipped
    // it.
    int checks = 0;
    const auto wrong = [&checks] {
        ++checks;
        return std::optional<lab::Role>();
    };
    const auto right = [&checks] {
        ++checks;
        return std::optional<lab::Role>(lab::Role::Admin);
    };
    // Each failure comes from another address, so no address fails twice and only the name "anna"
    // adds up. The loop makes one failure more than the free ones; the last is still Refused,
    // since the name closes only after it.
    for (int k = 0; k <= LoginThrottle::kFreeFailures; ++k) {
        const std::string from = "10.0.0." + std::to_string(k);
        EXPECT_EQ(access.loginAccount("anna", from, now, wrong).outcome,
                  LoginResult::Outcome::Refused);
    }
    // A fresh address and the right password do not help while the name is closed. The wait of 1
    // second is the first one the throttle gives.
    const LoginResult byName = access.loginAccount("anna", "10.0.1.1", now, right);
    EXPECT_EQ(byName.outcome, LoginResult::Outcome::Throttled);
    EXPECT_EQ(byName.wait.count(), 1);
    EXPECT_EQ(checks, LoginThrottle::kFreeFailures + 1) << "a closed login compares nothing";
    // Same address as the throttled attempt just before, which therefore did not close it for
    // other accounts.
    const LoginResult other = access.loginAccount("oleg", "10.0.1.1", now, right);
    ASSERT_EQ(other.outcome, LoginResult::Outcome::Opened);
    // The session is found through the text of a cookie, name=value, and the role is the one the
    // password check returned.
    const auto caller = access.caller("vez_session=" + other.session, "", now);
    ASSERT_TRUE(caller);
    EXPECT_EQ(caller->owner.account, "oleg");
    EXPECT_EQ(caller->owner.role, lab::Role::Admin);
    EXPECT_EQ(access.loginAccount("anna", "10.0.1.1", now + std::chrono::seconds(1), right).outcome,
              LoginResult::Outcome::Opened)
        << "once the wait is over";
}

TEST(PasswordHash, ArgonHashesAreSaltedAndOnlyTheRightPasswordMatches) {
    const std::string a = hashPassword("correct horse"), b = hashPassword("correct horse");
    // rfind from position 0 can only match at the very start, so this tests the prefix.
    EXPECT_EQ(a.rfind("$argon2id$", 0), 0u) << a;
    EXPECT_NE(a, b) << "each hash has its own salt";
    EXPECT_TRUE(passwordMatches(a, "correct horse"));
    // One character short, one space too many, nothing at all, and one capital letter: the
    // password is compared exactly.
    for (const char* wrong : {"correct hors", "correct horse ", "", "Correct horse"}) {
        EXPECT_FALSE(passwordMatches(a, wrong)) << wrong;
    }
    EXPECT_FALSE(passwordMatches("", "")) << "an empty hash matches nothing";
    // A stored text that is not a hash is never compared as a plain password, even when both are
    // equal.
    EXPECT_FALSE(passwordMatches("plain text", "plain text"));
}

TEST(ResultFileNames, OnlyPlainNamesEndingInTxt) {
    // The ending may be in capitals, and spaces and Cyrillic letters are allowed inside the name.
    for (const char* ok : {"cell.txt", "EDLC-7_2026-12-18.TXT", "ячейка 1.txt"}) {
        EXPECT_TRUE(wellFormedResultFile(ok)) << ok;
    }
    // Refused are names with no stem before the ending, path separators, a drive colon, a space at
    // either end, a leading dot, control characters and wildcards.
    for (const char* bad : {"", ".txt", "../cell.txt", "a/b.txt", "C:\\b.txt", "c:b.txt",
                            "cell.csv", "cell.txt ", " cell.txt", ".hidden.txt", "a\tb.txt",
                            "a*.txt", "a|b.txt"}) {
        EXPECT_FALSE(wellFormedResultFile(bad)) << bad;
    }
    // Every character here is allowed, so it is the length, 97 + 4 = 101, that refuses the name.
    EXPECT_FALSE(wellFormedResultFile(std::string(97, 'a') + ".txt"));
}

// Behind the proxy each client is throttled and audited by its own address, and only the proxy
// on this machine may say which it is.
TEST(ClientAddress, TheProxysRealIpOnlyBehindTlsFromTheLoopbackAndOnlyAnAddress) {
    struct Case {
        const char* peer;
        std::optional<std::string_view> realIp;
        bool behindTls;
        const char* client;
    };
    // The forwarded address counts only if the peer is loopback, TLS is on and the text is a
    // single address, with surrounding spaces trimmed. Each later case breaks one of these
    // conditions, and the peer's own address is then the result.
    const Case cases[] = {
        {"127.0.0.1", "10.1.2.3", true, "10.1.2.3"},
        {"::1", " 2001:db8::7 ", true, "2001:db8::7"},
        {"127.0.0.1", "10.1.2.3", false, "127.0.0.1"},
        {"10.9.9.9", "10.1.2.3", true, "10.9.9.9"},
        {"127.0.0.1", "evil, 10.1.2.3", true, "127.0.0.1"},
        {"127.0.0.1", std::nullopt, true, "127.0.0.1"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(clientAddress(c.peer, c.realIp, c.behindTls), c.client)
            << c.peer << " " << c.realIp.value_or("-");
    }
}

}  // namespace
}  // namespace vez::dashboard
