// What a delivery carries: the e-mail's headers and identity, the webhook bodies of each style,
// the retry schedule, and the login file that only its owner may read.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <nlohmann/json.hpp>

#include "alerts/login_file.h"
#include "alerts/mail_message.h"
#include "alerts/outbox.h"
#include "alerts/webhook_body.h"
#include "scratch_dir.h"

namespace vez::alerts {
namespace {

// Builds what a delivery is made of and compares it with expected text and times. One sample alert
// feeds both the e-mail and the webhook test, so its two items differ where the output must: in
// event, in channel and in having a test id or none. The retry and login tests make their own
// input.
Alert sample() {
    Alert a;
    a.id = 42;
    a.rule = "ends";
    a.kind = AlertKind::TestEnd;
    AlertItem fault;
    fault.at = "2024-02-01T10:00:00Z";
    fault.event = "fault";
    fault.workstation = "lab-a:/srv/ws1";
    fault.analyzer = "DUR-08 10.0.0.7";
    fault.channel = 3;
    fault.test = "/srv/ws1/cell-7.txt";
    fault.detail = "ЛМТ U МАКС., код 221";
    fault.testId = 17;
    AlertItem stopped = fault;
    stopped.event = "stopped";
    stopped.channel = 4;
    stopped.testId.reset();
    a.items = {fault, stopped};
    return a;
}

TEST(Messages, TheEmailCarriesTheAlertsIdentityAndReadableHeaders) {
    const std::string m =
        mailMessage(sample(), "vez@lab.example", {"a@lab.example"}, "http://dash", 1706781600);
    // The leading \r\n ties the match to the start of a header line; the domain after the @ is
    // that of the sender's address.
    EXPECT_NE(m.find("\r\nMessage-ID: <vez-alert-42@lab.example>\r\n"), std::string::npos) << m;
    EXPECT_NE(m.find("Date: Thu, 01 Feb 2024 10:00:00 +0000\r\n"), std::string::npos) << m;
    EXPECT_NE(m.find("Subject: =?UTF-8?B?"), std::string::npos) << "the Cyrillic subject encoded";
    EXPECT_NE(m.find("канал 3: испытание остановлено анализатором"), std::string::npos) << m;
    EXPECT_NE(m.find("http://dash/tests/17\r\n"), std::string::npos) << "the test's page";
    EXPECT_NE(m.find("http://dash/\r\n"), std::string::npos) << "the overview without a test id";
    for (std::size_t k = 0; k < m.size(); ++k) {
        if (m[k] == '\n') {
            ASSERT_TRUE(k > 0 && m[k - 1] == '\r') << "a bare LF at " << k;
        }
    }
    // Every header line within the 78 characters mail wants.
    for (std::size_t from = 0, end; (end = m.find("\r\n", from)) != from; from = end + 2) {
        // The loop stops at the empty line that ends the headers, where find returns from itself,
        // so body lines are not measured. The length is in bytes, without the \r\n.
        EXPECT_LE(end - from, 78u) << m.substr(from, end - from);
    }
    EXPECT_EQ(messageId(42, "vez@lab.example"), "<vez-alert-42@lab.example>");
}

TEST(Messages, WebhookBodiesAreATableOfStyles) {
    const Alert a = sample();
    const auto generic =
        nlohmann::json::parse(webhookBody(a, *findBodyStyle("json"), "http://dash"));
    EXPECT_EQ(generic["id"], "vez-alert-42");
    EXPECT_EQ(generic["kind"], "test_end");
    ASSERT_EQ(generic["events"].size(), 2u);
    EXPECT_EQ(generic["events"][0]["event"], "fault");
    EXPECT_EQ(generic["events"][0]["workstation"], "lab-a:/srv/ws1");
    EXPECT_EQ(generic["events"][0]["analyzer"], "DUR-08 10.0.0.7");
    EXPECT_EQ(generic["events"][0]["channel"], 3);
    EXPECT_EQ(generic["events"][0]["test"], "/srv/ws1/cell-7.txt");
    EXPECT_EQ(generic["events"][0]["link"], "http://dash/tests/17");
    for (const char* field : {"text", "content"}) {
        const auto body = nlohmann::json::parse(webhookBody(a, *findBodyStyle(field), ""));
        ASSERT_EQ(body.size(), 1u) << field;
        // These words come from the second item, so the single string must go on past the first.
        EXPECT_NE(body[field].get<std::string>().find("испытание остановлено оператором"),
                  std::string::npos);
    }
    EXPECT_FALSE(findBodyStyle("slack").has_value());
}

TEST(Messages, RetriesDoubleUpToTheLongestWaitAndEndWithTheSpan) {
    const RetrySettings r{Seconds(30), Seconds(600), Seconds(3600), Seconds(30)};
    const double t0 = 1000;
    struct Case {
        int attempts;
        double now;
        std::optional<double> next;
    };
    // The wait after n attempts is 30 * 2^(n-1) s: 30, 60, 120. After 6 it would be 960 and is cut
    // to 600; after 9, at t0 + 3300, it would reach t0 + 3900 and is cut to the span's end, where
    // no retry follows.
    for (const Case& c : {Case{1, t0, t0 + 30}, Case{2, t0 + 30, t0 + 90},
                          Case{3, t0 + 90, t0 + 210}, Case{6, t0 + 1000, t0 + 1600},
                          Case{9, t0 + 3300, t0 + 3600}, Case{10, t0 + 3600, std::nullopt}}) {
        EXPECT_EQ(retryAt(r, t0, c.attempts, c.now), c.next) << c.attempts;
    }
    // The whole schedule fits in the span, and is more than a handful of attempts.
    int attempts = 1;
    double now = t0;
    while (const auto next = retryAt(r, t0, attempts, now)) {
        ASSERT_LE(*next, t0 + 3600);
        now = *next;
        ++attempts;
    }
    EXPECT_GT(attempts, 8);
}

TEST(Messages, TheLoginFileIsReadOnlyWhenOnlyItsOwnerMayRead) {
    testing::ScratchDir dir;
    const std::string path = dir.file("smtp.login");
    // The temporary stream closes at the end of this statement, so the text is written out before
    // the file is read. The \r must not end up in the user name, while the space inside the
    // password must stay.
    std::ofstream(path) << "alerts@lab.example\r\nS3cret pw\n";
    ::chmod(path.c_str(), 0640);
    try {
        readLoginFile(path);
        ADD_FAILURE() << "a file its group may read was taken";
    } catch (const std::runtime_error& e) {
        EXPECT_NE(std::string(e.what()).find(path), std::string::npos) << "it names the file";
        EXPECT_EQ(std::string(e.what()).find("S3cret"), std::string::npos) << "never the password";
    }
    ::chmod(path.c_str(), 0600);
    const Login login = readLoginFile(path);
    EXPECT_EQ(login.user, "alerts@lab.example");
    EXPECT_EQ(login.password, "S3cret pw");
}

}  // namespace
}  // namespace vez::alerts
