// The rules file: what it takes, and a file that cannot be used refused with the line to look at
// and the reason.

#include "alerts/rules.h"

#include <gtest/gtest.h>

namespace vez::alerts {
namespace {

// Parses rules texts held in memory and checks both outcomes: a result with the given and the
// defaulted values, or an empty result with the line and reason left in the problem passed in. The
// refused texts form a table that runs through one parameterized test. The duration and loopback
// helpers are then tested directly, on forms the rules texts do not reach.
constexpr const char* kGood = R"({
  "smtp": {"url": "smtp://127.0.0.1:2525", "from": "vez@lab.example"},
  "retry": {"first": "5s", "most": "1m", "span": "1h"},
  "dashboard": "http://lab.example:8080/",
  "rules": [
    {"name": "ends", "kinds": ["test_end"], "channels": [1, 2], "email": "lab@lab.example",
     "group": 0},
    {"name": "lab", "kinds": ["link_lost", "workstation_silent"], "workstations": "ws*",
     "webhooks": [{"url": "http://127.0.0.1:9000/hook", "style": "text"}], "after": "30s",
     "remind": "2h"}
  ]
})";

TEST(Rules, AGoodFileReadsWithItsDefaults) {
    RulesProblem problem;
    const auto rules = parseRules(kGood, problem);
    ASSERT_TRUE(rules.has_value()) << problem.line << ": " << problem.reason;
    EXPECT_EQ(rules->smtp.startTls, StartTls::IfOffered) << "a server on this machine";
    EXPECT_EQ(rules->retry.first, Seconds(5));
    EXPECT_EQ(rules->retry.most, Seconds(60));
    // The final slash is dropped, so that adding "/tests/17" to the dashboard gives a link with
    // one slash.
    EXPECT_EQ(rules->dashboard, "http://lab.example:8080");
    ASSERT_EQ(rules->rules.size(), 2u);
    const Rule& ends = rules->rules[0];
    EXPECT_EQ(ends.channels, (std::vector<int>{1, 2}));
    // A lone string is read as a list of one; the next test gives the same key as an array.
    EXPECT_EQ(ends.email, std::vector<std::string>{"lab@lab.example"});
    // A zero that is written out must stay apart from a key left out, which gives 60 s in the
    // second rule.
    EXPECT_EQ(ends.group, Seconds(0));
    EXPECT_EQ(ends.remind, Seconds(0)) << "reminders are off unless asked for";
    EXPECT_EQ(ends.workstations, std::vector<std::string>{"*"});
    const Rule& lab = rules->rules[1];
    // One "after" sets the wait for both kinds; left out, each kind has its own default, 120 s and
    // 300 s below.
    EXPECT_EQ(lab.afterFor(AlertKind::LinkLost), Seconds(30));
    EXPECT_EQ(lab.afterFor(AlertKind::Silent), Seconds(30));
    EXPECT_EQ(lab.remind, Seconds(7200));
    EXPECT_EQ(lab.group, Seconds(60));
    EXPECT_EQ(lab.webhooks.at(0).style, "text");
    EXPECT_EQ(Rule{}.afterFor(AlertKind::LinkLost), Seconds(120)) << "2 minutes by default";
    EXPECT_EQ(Rule{}.afterFor(AlertKind::Silent), Seconds(300)) << "5 minutes by default";
}

TEST(Rules, StartTlsIsRequiredOfAServerBeyondThisMachine) {
    RulesProblem problem;
    const auto rules = parseRules(
        R"({"smtp": {"url": "smtp://mail.lab.example:587", "from": "vez@lab.example"},
            "rules": [{"name": "a", "kinds": ["test_end"], "email": ["x@lab.example"]}]})",
        problem);
    ASSERT_TRUE(rules.has_value()) << problem.reason;
    EXPECT_EQ(rules->smtp.startTls, StartTls::Required);
}

// One refused text. The line counts from 1, and what also becomes the test's name, so it must stay
// unique once its punctuation is replaced.
struct BadFile {
    const char* what;
    const char* text;
    int line;
    const char* reason;  // a part of it
};

class RulesRefused : public ::testing::TestWithParam<BadFile> {};

TEST_P(RulesRefused, WithTheLineAndTheReason) {
    RulesProblem problem;
    EXPECT_FALSE(parseRules(GetParam().text, problem).has_value());
    EXPECT_EQ(problem.line, GetParam().line) << problem.reason;
    EXPECT_NE(problem.reason.find(GetParam().reason), std::string::npos) << problem.reason;
}

INSTANTIATE_TEST_SUITE_P(
    Table, RulesRefused,
    ::testing::Values(
        BadFile{"syntax", "{\n  \"rules\": [\n    {\"name\": \"a\",,}\n  ]\n}", 3, "syntax error"},
        BadFile{
            "unknown kind",
            "{\"rules\": [\n {\"name\": \"a\",\n  \"kinds\": [\"test_end\",\n   \"tset_end\"],\n"
            "  \"webhooks\": [{\"url\": \"http://x\"}]}]}",
            4, "unknown kind \"tset_end\""},
        BadFile{"unknown key",
                "{\n\"rules\": [{\"name\": \"a\", \"kinds\": \"test_end\",\n"
                "\"emial\": \"x@y\"}]}",
                3, "unknown key \"emial\""},
        BadFile{"bad duration",
                "{\"rules\": [{\"name\": \"a\", \"kinds\": \"link_lost\",\n"
                "\"webhooks\": [{\"url\": \"http://x\"}],\n\"after\": \"two minutes\"}]}",
                3, "\"after\""},
        BadFile{"nobody", "{\"rules\": [\n{\"name\": \"a\", \"kinds\": \"test_end\"}]}", 2,
                "sends to nobody"},
        BadFile{"e-mail without smtp",
                "{\"rules\": [{\"name\": \"a\", \"kinds\": \"test_end\",\n\"email\": \"x@y\"}]}", 2,
                "\"smtp\""},
        BadFile{"channel 9",
                "{\"rules\": [{\"name\": \"a\", \"kinds\": \"test_end\", \"channels\": [1,\n9],"
                "\"webhooks\": [{\"url\": \"http://x\"}]}]}",
                2, "1..8"},
        BadFile{"webhook style",
                "{\"rules\": [{\"name\": \"a\", \"kinds\": \"test_end\",\n"
                "\"webhooks\": [{\"url\": \"http://x\",\n\"style\": \"slack\"}]}]}",
                3, "unknown style \"slack\""},
        BadFile{"two rules of one name",
                "{\"rules\": [{\"name\": \"a\", \"kinds\": \"test_end\", \"webhooks\": "
                "[{\"url\": \"http://x\"}]},\n{\"name\": \"a\", \"kinds\": \"test_end\", "
                "\"webhooks\": [{\"url\": \"http://x\"}]}]}",
                2, "a second rule"},
        BadFile{"starttls",
                "{\"smtp\": {\"url\": \"smtp://h\", \"from\": \"a@b\",\n"
                "\"starttls\": \"maybe\"}, \"rules\": []}",
                2, "required, if-offered or never"},
        BadFile{"cycle figure without a threshold",
                "{\"rules\": [{\"name\": \"a\", \"kinds\": \"cycle_figure\",\n"
                "\"webhooks\": [{\"url\": \"http://x\"}]},\n{\"name\": \"b\", \"kinds\": "
                "\"cycle_figure\", \"retention_below\": 120, \"webhooks\": [{\"url\": "
                "\"http://x\"}]}]}",
                1, "needs \"retention_below\" or \"esr_above\""},
        BadFile{"retention above 100",
                "{\"rules\": [{\"name\": \"b\", \"kinds\": \"cycle_figure\",\n"
                "\"retention_below\": 120, \"webhooks\": [{\"url\": \"http://x\"}]}]}",
                2, "between 0 and 100"},
        BadFile{"no rules", "{\"smtp\": {\"url\": \"smtp://h\", \"from\": \"a@b\"}}", 1,
                "at least one rule"}),
    [](const auto& info) {
        std::string name = info.param.what;
        // GoogleTest takes only letters, digits and underscores in these names, so "e-mail without
        // smtp" becomes e_mail_without_smtp. The cast is needed because isalnum is undefined for a
        // negative char.
        for (char& c : name) c = std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
        return name;
    });

TEST(Rules, DurationsTakeSecondsMinutesHoursAndNothingElse) {
    EXPECT_EQ(parseDuration("120s"), Seconds(120));
    EXPECT_EQ(parseDuration("2m"), Seconds(120));
    EXPECT_EQ(parseDuration("1h"), Seconds(3600));
    EXPECT_EQ(parseDuration("45"), Seconds(45));
    // The last one is well formed and refused for its size: it would be 359999996400 s. The others
    // fail on their form: no digits, a sign, a fraction, a space or an unknown unit.
    for (const char* bad : {"", "-5s", "1.5m", "5 s", "s", "2d", "99999999h"}) {
        EXPECT_FALSE(parseDuration(bad).has_value()) << bad;
    }
}

TEST(Rules, LoopbackUrls) {
    for (const char* url :
         {"smtp://127.0.0.1:25", "smtp://localhost", "smtp://[::1]:25", "smtp://u@127.0.0.2"}) {
        EXPECT_TRUE(isLoopbackUrl(url)) << url;
    }
    // The whole host must match, not its beginning: 127.0.0.1.example.com and localhost.evil only
    // start like this machine's names. Taking them for loopback would go against requiring
    // STARTTLS of a server elsewhere.
    for (const char* url : {"smtp://mail.example:25", "smtp://127.0.0.1.example.com",
                            "smtp://10.0.0.1", "smtp://localhost.evil"}) {
        EXPECT_FALSE(isLoopbackUrl(url)) << url;
    }
}

}  // namespace
}  // namespace vez::alerts
