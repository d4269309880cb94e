// vezctl serve attacked as a page on the web or a client on the network would: each request
// answered as it should, the server alive and answering others afterwards, and no request making
// it hold more than a bounded amount of memory or keep an ordinary client waiting.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dashboard_fixture.h"
#include "raw_http.h"
#include "vezctl_run.h"

namespace vez::testing {
namespace {

constexpr long kMemoryBoundKb = 50 * 1024;

class DashboardAttack : public DashboardTest {
protected:
    // What the attack made the server hold beyond what it held before, and that it still answers.
    void expectBoundedAndAlive(long peakBeforeKb, const std::string& attack) {
        EXPECT_TRUE(server->running()) << attack << ": the server died\n" << server->output();
        if (!server->running()) return;
        EXPECT_LT(server->peakKb() - peakBeforeKb, kMemoryBoundKb) << attack;
        const auto r = server->client()->Get("/api/overview");
        ASSERT_TRUE(r) << attack;
        EXPECT_EQ(r->status, 200) << attack;
    }
    std::string request(const std::string& head, const std::string& body = "",
                        const char* from = "127.0.0.1") {
        RawConnection c(server->port(), from);
        c.send(head + "\r\n" + body);
        return c.receive();
    }
};

// Each parameter that once reached a JSON text or a number conversion unchecked, with bytes
// that are not UTF-8, and the values the database would have refused.
TEST_F(DashboardAttack, NoParameterKillsTheServerOrPassesForADatabaseOutage) {
    const long long id = recordTest();
    serve();
    const std::string test = "/api/tests/" + std::to_string(id);
    std::vector<std::string> targets;
    for (const char* bad : {"%FF", "%C3%28"}) {
        for (const char* p :
             {"/api/tests?channel=", "/api/tests?limit=", "/api/tests?offset=", "/api/tests?from=",
              "/api/tests?to=", "/api/tests?object=", "/api/tests?analyzer=", "/api/events?limit=",
              "/api/events?before="}) {
            targets.push_back(std::string(p) + bad);
        }
        for (const char* p : {"/points?width=", "/points?from=", "/points?to=", "/dqdv?cycle="}) {
            targets.push_back(test + p + bad);
        }
    }
    for (const char* t : {"/api/tests?from=2024-02-30", "/api/tests?to=0000-01-01",
                          "/api/tests?object=%00", "/api/tests?analyzer=a%00%25"}) {
        targets.push_back(t);
    }
    targets.push_back(test + "/dqdv?cycle=2147483648");
    for (const std::string& t : targets) {
        const auto r = http->Get(t.c_str());
        ASSERT_TRUE(r) << t << ": no answer\n" << server->output();
        EXPECT_EQ(r->status, 400) << t << ": " << r->body;
        EXPECT_TRUE(json::parse(r->body, nullptr, false)["error"].is_string())
            << t << ": " << r->body;
    }
    EXPECT_EQ(server->output().find("database"), std::string::npos) << server->output();
    EXPECT_EQ(get("/api/tests")["total"], 1);
}

TEST_F(DashboardAttack, BodiesHeadersAndRangesWithoutEndHoldNoMemory) {
    recordTest();
    serve();
    long before = server->peakKb();

    // A login form whose chunked body never ends.
    {
        RawConnection c(server->port());
        c.send(
            "POST /login HTTP/1.1\r\nHost: 127.0.0.1\r\nTransfer-Encoding: chunked\r\n"
            "Content-Type: application/x-www-form-urlencoded\r\n\r\n");
        const std::string chunk = "10000\r\n" + std::string(0x10000, 'a') + "\r\n";
        long long sent = 0;
        while (sent < (300LL << 20) && c.send(chunk)) sent += static_cast<long long>(chunk.size());
        EXPECT_LT(sent, 64LL << 20) << "the server took a body without end";
    }
    expectBoundedAndAlive(before, "chunked body");

    // Header lines without end.
    before = server->peakKb();
    {
        RawConnection c(server->port());
        c.send("GET /api/overview HTTP/1.1\r\nHost: 127.0.0.1\r\n");
        const std::string line = "X-Pad: " + std::string(1000, 'b') + "\r\n";
        int lines = 0;
        while (lines < 300000 && c.send(line)) ++lines;
        EXPECT_LT(lines, 60000) << "the server took headers without end";
        const std::string answer = c.receive();
        EXPECT_TRUE(answer.empty() || statusOf(answer) == 431) << answer.substr(0, 200);
    }
    expectBoundedAndAlive(before, "endless headers");

    // A compressed body is taken as the bytes it is, never inflated.
    before = server->peakKb();
    std::string gzip = {'\x1f', '\x8b', '\x08', '\x00'};
    gzip.resize(4000, '\0');
    const std::string login = request(
        "POST /login HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Encoding: gzip\r\n"
        "Content-Type: application/x-www-form-urlencoded\r\nContent-Length: 4000\r\n"
        "Connection: close\r\n",
        gzip);
    EXPECT_EQ(statusOf(login), 303) << login.substr(0, 200);
    EXPECT_NE(login.find("/login?failed=1"), std::string::npos) << login.substr(0, 400);
    expectBoundedAndAlive(before, "gzip body");

    // A body announced too long is refused before it is sent.
    const std::string announced = request(
        "POST /login HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: 1000000000\r\n"
        "Content-Type: application/x-www-form-urlencoded\r\n");
    EXPECT_EQ(statusOf(announced), 413) << announced.substr(0, 200);

    // Thousands of ranges of one file: the file once.
    before = server->peakKb();
    std::string ranges = "bytes=0-";
    for (int k = 0; k < 2700; ++k) ranges += ",0-";
    const std::string css =
        request("GET /static/style.css HTTP/1.1\r\nHost: 127.0.0.1\r\nRange: " + ranges +
                "\r\nConnection: close\r\n");
    EXPECT_EQ(statusOf(css), 200) << css.substr(0, 200);
    EXPECT_LT(css.size(), std::filesystem::file_size(VEZ_SOURCE_DIR "/web/style.css") + 4096);
    expectBoundedAndAlive(before, "ranges");
}

// Slow clients hold a connection each, never a thread: an ordinary client is answered at once
// (it gives up after a second), and one address cannot take every connection.
TEST_F(DashboardAttack, SlowClientsKeepNoOneWaiting) {
    recordTest();
    serve();
    std::vector<std::unique_ptr<RawConnection>> slow;
    for (int k = 0; k < 100; ++k) {
        slow.push_back(std::make_unique<RawConnection>(server->port(), "127.0.0.2"));
        ASSERT_TRUE(slow.back()->send("GET /api/overview HTTP/1.1\r\nHost: 127.0.0.1\r\n"));
    }
    auto ordinary = server->client();
    ordinary->set_connection_timeout(1);
    ordinary->set_read_timeout(1);
    for (int round = 0; round < 3; ++round) {
        for (auto& c : slow) EXPECT_TRUE(c->send("X-Slow: 1\r\n"));
        const auto r = ordinary->Get("/api/overview");
        ASSERT_TRUE(r) << "round " << round << ": the ordinary client waited over a second";
        EXPECT_EQ(r->status, 200);
    }
    // More connections from one address than it may hold: those beyond are closed at once.
    std::vector<std::unique_ptr<RawConnection>> many;
    for (int k = 0; k < 300; ++k)
        many.push_back(std::make_unique<RawConnection>(server->port(), "127.0.0.3"));
    std::vector<bool> closed(many.size());
    int refused = 0;
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (refused < 300 - 256 && std::chrono::steady_clock::now() < until) {
        for (std::size_t k = 0; k < many.size(); ++k) {
            if (!closed[k] && many[k]->closedByServer(std::chrono::milliseconds(1))) {
                closed[k] = true;
                ++refused;
            }
        }
    }
    EXPECT_EQ(refused, 300 - 256);
    many.clear();

    // A client that sends a header line now and then is closed once its headers are overdue
    // (10 s), however busy it keeps the connection.
    RawConnection trickle(server->port(), "127.0.0.4");
    const auto opened = std::chrono::steady_clock::now();
    bool open = trickle.send("GET /api/overview HTTP/1.1\r\nHost: 127.0.0.1\r\n");
    while (open && std::chrono::steady_clock::now() - opened < std::chrono::seconds(40)) {
        open = !trickle.closedByServer(std::chrono::milliseconds(500)) &&
               trickle.send("X-Slow: 1\r\n");
    }
    EXPECT_FALSE(open) << "headers sent slowly held the connection for 40 s";
    const auto r = ordinary->Get("/api/overview");
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 200);
}

// A page on another site that points its own name at the loopback (DNS rebinding) reaches the
// server with that name: it is not answered.
TEST_F(DashboardAttack, OnlyItsOwnHostNamesAreAnswered) {
    recordTest();
    serve({"--host-name", "lab.example"});
    const std::string port = std::to_string(server->port());
    for (const auto& [host, status] :
         std::vector<std::pair<std::string, int>>{{"evil.example:" + port, 421},
                                                  {"localhost.evil.example", 421},
                                                  {"localhost:" + port, 200},
                                                  {"127.0.0.1:" + port, 200},
                                                  {"lab.example", 200}}) {
        const std::string answer =
            request("GET /api/overview HTTP/1.1\r\nHost: " + host + "\r\nConnection: close\r\n");
        EXPECT_EQ(statusOf(answer), status) << host << ": " << answer.substr(0, 300);
    }
}

TEST_F(DashboardAttack, LoginsAreThrottledAndSessionsAreRandomAndEnd) {
    recordTest();
    const std::string token = "lab-Token-0123456789abcdef";
    const std::string file = tokenFile(token);
    serve({"--token-file", file, "--behind-tls"});
    const auto login = [&](const std::string& offered) {
        return http->Post("/login", "token=" + offered, "application/x-www-form-urlencoded");
    };
    int failedAnswers = 0;
    for (int k = 0; k < 20; ++k) {
        const auto r = login("wrong-" + std::to_string(k));
        ASSERT_TRUE(r);
        if (r->status == 303)
            ++failedAnswers;
        else
            EXPECT_EQ(r->status, 429);
    }
    EXPECT_LE(failedAnswers, 6) << "failed logins were not throttled";
    const auto held = login(token);
    ASSERT_TRUE(held);
    EXPECT_EQ(held->status, 429) << "a throttled address is not heard, even with the token";
    EXPECT_FALSE(held->get_header_value("Retry-After").empty());

    // Another address is heard, and gets a session, not the token.
    const std::string in = request(
        "POST /login HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: "
        "application/x-www-form-urlencoded\r\nContent-Length: " +
            std::to_string(6 + token.size()) + "\r\nConnection: close\r\n",
        "token=" + token, "127.0.0.2");
    ASSERT_EQ(statusOf(in), 303) << in;
    const std::size_t at = in.find("Set-Cookie: vez_session=");
    ASSERT_NE(at, std::string::npos) << in;
    const std::string cookie = in.substr(at + 12, in.find(';', at) - at - 12);
    EXPECT_EQ(cookie.size(), std::string("vez_session=").size() + 64) << cookie;
    EXPECT_EQ(in.find(token), std::string::npos) << "the token went into the cookie";
    const std::string attributes = in.substr(at, in.find("\r\n", at) - at);
    for (const char* a : {"HttpOnly", "SameSite=Strict", "Max-Age=", "Secure"}) {
        EXPECT_NE(attributes.find(a), std::string::npos) << a << " in " << attributes;
    }
    EXPECT_EQ(http->Get("/tests", {{"Cookie", cookie}})->status, 200);
    EXPECT_EQ(http->Get("/tests", {{"Cookie", "vez_session=" + std::string(64, 'a')}})->status,
              303);

    // A restart ends every session.
    server.reset();
    serve({"--token-file", file});
    EXPECT_EQ(http->Get("/tests", {{"Cookie", cookie}})->status, 303);
}

// A password on the command line is in every process list for the server's whole life.
TEST_F(DashboardAttack, APasswordInDbIsRefusedAndNotRepeated) {
    const std::string url =
        "postgresql://vez_reader:Secret-pw-41@127.0.0.1:" + std::to_string(pg->port()) + "/lab";
    for (const std::string& db :
         {url, std::string("'host=127.0.0.1 dbname=lab password=Secret-pw-41'")}) {
        const CommandRun r = vezctl("serve --listen 127.0.0.1:0 --db " + db);
        EXPECT_EQ(r.status, 2) << r.out;
        EXPECT_NE(r.out.find("holds a password"), std::string::npos) << r.out;
        EXPECT_EQ(r.out.find("Secret-pw-41"), std::string::npos) << r.out;
    }
}

}  // namespace
}  // namespace vez::testing
