// vezctl notify as a process against a PostgreSQL, an SMTP server and a webhook receiver of the
// test's own, with the lab's events and live state as rows: each alert arrives once at each
// receiver with its content; kills and a restart of the database lose none and copy only the one
// in flight, with its identity; a short flap sends nothing; a refusing server gets it late, once.

#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <map>
#include <set>
#include <thread>

#include "alert_receivers.h"
#include "core/settings_file.h"
#include "e2e/recorder_process.h"
#include "e2e/sim_process.h"
#include "file_text.h"
#include "lab/alert_list.h"
#include "lab/migrations.h"
#include "lab/pg.h"
#include "pg_server.h"
#include "program/prg_file.h"
#include "program/program_prepare.h"
#include "recording/live_state_file.h"
#include "scratch_dir.h"

namespace vez::testing {
namespace {

using Clock = std::chrono::steady_clock;
using nlohmann::json;

// Runs the notifier as a child process on a throwaway database and reads back what its receivers
// recorded. A case writes the rules file first, starts the process, inserts rows with plain SQL as
// events, live state or cycles, and polls until the webhook items and the deliveries table show
// the outcome. Whole sets are then compared, so a missing alert fails as well as an extra one. The
// kill case starts the process again and again on the same rows, and the last case has the
// simulator, recorder and ingester make the rows.
constexpr const char* kWs1 = "lab-a:/srv/ws1";
constexpr const char* kWs2 = "lab-b:/srv/ws2";
constexpr const char* kAnalyzer = "DUR-08 127.0.0.2";

// How long the SMTP server refuses in the refusing case: VEZ_NOTIFY_REFUSE_SECONDS; else two
// minutes, as a lab's mail server might be away, in a long run (scripts/test --long sets
// VEZ_SOAK_SECONDS); else 10 s.
int refuseSeconds() {
    // atoi gives 0 for text that is no number, so "abc", "0" and "-5" all fall through to the
    // defaults below.
    if (const char* v = std::getenv("VEZ_NOTIFY_REFUSE_SECONDS"); v && std::atoi(v) > 0) {
        return std::atoi(v);
    }
    // Only the variable's presence counts, not its value: even "0" in it gives the 120 s.
    return std::getenv("VEZ_SOAK_SECONDS") ? 120 : 10;
}

// googletest builds a new fixture object for each case, so each has its own database, receivers,
// rules file and log, and no case sees another's rows.
class NotifyE2e : public ::testing::Test {
protected:
    void SetUp() override {
        // The server comes first: its constructor sets PGPASSFILE in this process. The connection
        // below and the programs started later find the password there, as url() carries none.
        pg = std::make_unique<PgServer>(scratch.path() / "db");
        lab::Pg db(pg->url());
        // The tables have to exist before a case inserts its first row and before the notifier
        // looks for them.
        lab::applyMigrations(db);
        receivers = std::make_unique<AlertReceivers>(scratch.path() / "receivers");
    }
    void TearDown() override {
        // TearDown runs before the members are destroyed, so the log is still in the scratch
        // directory. It is printed only for a failed case.
        if (HasFailure()) std::printf("notify said:\n%s", slurp(log).c_str());
    }

    // A rules file: the receivers in `smtp`, the retries fast, and `rules` as given.
    void writeRules(const json& rules, const json& retry = {{"first", "1s"}, {"most", "2s"}}) {
        // The smtp part is written for each rule set, also for rules that send no e-mail, so a
        // case gives only what it varies.
        const json file = {{"smtp", {{"url", receivers->smtpUrl()}, {"from", "vez@lab.example"}}},
                           {"retry", retry},
                           {"dashboard", "http://dash.example"},
                           {"rules", rules}};
        // The temporary stream is closed at the end of the statement, so the whole file is on disk
        // before startNotify() hands its path on.
        std::ofstream(rulesFile) << file.dump(2);
    }
    json sendsToAll(json rule) const {
        // A braced list of one string becomes a JSON array of one. In the webhooks the inner pairs
        // become objects, giving a list of two receivers that differ by path and style.
        rule["email"] = {"ops@lab.example"};
        rule["webhooks"] = {{{"url", receivers->hookUrl("/json")}},
                            {{"url", receivers->hookUrl("/text")}, {"style", "text"}}};
        return rule;
    }
    void startNotify() {
        // The new process is started before the old handle is let go, so a case that starts twice
        // must have ended the first: the kill case kills it, the refusal case waits for its exit.
        notify = std::make_unique<test::RecorderProcess>(
            std::vector<std::string>{"--db", pg->url(), "--rules", rulesFile, "--look-ms", "100"},
            log, "notify");
    }
    // Each statement runs on a connection of its own and is committed when this returns, so the
    // notifier can see the row from then on.
    void sql(const std::string& statement) const { pg->exec("lab", statement); }
    void event(const std::string& ws, int channel, const std::string& kind,
               const std::string& detail, const std::string& at = "now()") const {
        // `at` goes in as an SQL expression, unquoted, so "now() - interval '60 s'" works. Channel
        // 0 stands for an event of the whole workstation and is stored as NULL. The other texts
        // are put between quotes as they are and must hold no single quote.
        sql("INSERT INTO vez.events (at, workstation, analyzer, channel, kind, detail) VALUES (" +
            at + ", '" + ws + "', '" + kAnalyzer + "', " +
            (channel ? std::to_string(channel) : "NULL") + ", '" + kind + "', '" + detail + "')");
    }
    // A channel's live state, published `published` (SQL) by the ingester.
    void state(const std::string& ws, int channel, int mode, const std::string& test,
               const std::string& published = "now() + interval '1 hour'") const {
        // One row per workstation and channel: a second call for the same pair changes only mode
        // code, test and published_at, and the rest stays as first inserted. The default
        // publishing time lies an hour ahead, so a workstation does not turn silent in the middle
        // of a case.
        sql("INSERT INTO vez.channel_state (workstation, analyzer, channel, mode, mode_code, "
            "cycle, "
            "step, voltage_v, current_a, esr_ohm, link_up, records_waiting, writing_blocked, test, "
            "seen_at, published_at) VALUES ('" +
            ws + "', '" + kAnalyzer + "', " + std::to_string(channel) + ", 'M', " +
            std::to_string(mode) + ", 1, 1, 3.7, 0.5, 0.03, true, 0, false, '" + test +
            "', now(), " + published +
            ") ON CONFLICT (workstation, channel) DO UPDATE SET mode_code = "
            "EXCLUDED.mode_code, test = EXCLUDED.test, published_at = EXCLUDED.published_at");
    }
    // Until `done` holds, or fails the test after `limit`.
    template <class F>
    void waitUntil(F&& done, int limit, const std::string& what) {
        // The asserts below end only this function, not the case that called it, which is why
        // callers look at HasFatalFailure() after a wait and return themselves.
        const auto until = Clock::now() + std::chrono::seconds(limit);
        while (!done()) {
            ASSERT_LT(Clock::now(), until) << "waited in vain for " << what;
            // A notifier that has ended fails the wait at once rather than after the whole limit.
            // This makes the helper unfit for cases that expect the process to exit; those use
            // waitWithin().
            ASSERT_TRUE(notify && notify->running()) << "notify ended";
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
    }
    long long undelivered() const {
        // Zero is also the answer before any alert has been made, so callers join it with a count
        // of what arrived. A delivery that ended as 'failed' counts here for good, so a case with
        // one must wait on something else.
        return pg->count("SELECT count(*) FROM vez_notify.deliveries WHERE state <> 'sent'");
    }
    // Each item of the generic webhook bodies at `path` as "event channel workstation test".
    std::multiset<std::string> hookItems(const std::string& path) const {
        // A multiset keeps an item that came twice as two entries, so comparing it with the
        // expected one shows copies as well as losses.
        std::multiset<std::string> items;
        for (const auto& h : receivers->hooks()) {
            if (h.path != path) continue;
            for (const json& e : h.body["events"]) {
                // A null channel reads as 0 and a null test is left out: a lost link gives "lost 0
                // lab-a:/srv/ws1", an end on channel 1 gives "completed 1 lab-a:/srv/ws1
                // /srv/ws1/a.txt". The items are const here, so each must carry all four keys,
                // with null where there is no value.
                items.insert(
                    e["event"].get<std::string>() + " " +
                    (e["channel"].is_null() ? "0" : std::to_string(e["channel"].get<int>())) + " " +
                    e["workstation"].get<std::string>() +
                    (e["test"].is_null() ? "" : " " + e["test"].get<std::string>()));
            }
        }
        return items;
    }

    // Declared first, so it is destroyed last, after the notifier, the receivers and the database
    // that work in it. The two paths below are also built from it and need it before them.
    ScratchDir scratch;
    std::unique_ptr<PgServer> pg;
    std::unique_ptr<AlertReceivers> receivers;
    std::unique_ptr<test::RecorderProcess> notify;
    std::string rulesFile = scratch.file("rules.json");
    std::string log = scratch.file("notify.log");
};

TEST_F(NotifyE2e, EachKindArrivesOnceAtEachReceiverWithItsContent) {
    // Two rules, so that the limits differ: 2 s for the link, 60 s for silence. With a group time
    // of 0 no alert is held back to share a message with later ones.
    writeRules(
        {sendsToAll({{"name", "lab"},
                     {"kinds", {"test_end", "link_lost", "writing_blocked", "memory_half"}},
                     {"group", 0},
                     {"after", "2s"}}),
         sendsToAll({{"name", "silent"}, {"kinds", {"workstation_silent"}}, {"after", "60s"}})});
    state(kWs1, 1, 11, "/srv/ws1/a.txt");
    state(kWs1, 2, 11, "/srv/ws1/b.txt");
    state(kWs1, 3, 11, "/srv/ws1/c.txt");
    // Published ten minutes ago against a limit of 60 s, so this workstation is silent from the
    // start; the rows of the other one are dated an hour ahead and are not.
    state(kWs2, 1, 11, "/srv/ws2/d.txt", "now() - interval '10 minutes'");
    sql("INSERT INTO vez.tests (test_key, workstation, analyzer, channel, channels, object_name, "
        "result_file, program) VALUES ('k', '" +
        std::string(kWs1) + "', '" + kAnalyzer + "', 2, '{2}', 'cell b', '/srv/ws1/b.txt', 'p')");
    // The table holds a single row, so the query's one number is that row's id; the link in the
    // fault alert must end in it.
    const long long testB = pg->count("SELECT test_id FROM vez.tests");
    startNotify();
    // Two rows for one end: the operator's stop and the end of the test that follows. Only
    // "stopped 1" is expected of them, with no "completed 1" beside it.
    event(kWs1, 1, "test_stopped", "Завершено пользователем: 01.02.2024 10:00:00");
    event(kWs1, 1, "test_ended", "/srv/ws1/a.txt");
    event(kWs1, 0, "writing_blocked", "since 2024-02-01T10:00:00.000Z");
    event(kWs1, 0, "memory_above_half", "records waiting 40000");
    event(kWs1, 0, "link_lost", "127.0.0.2");
    // These two ends have no event row and show only in the live state: mode code 11 turning to
    // 221 is told as a fault, 11 turning to 2 as a completed test.
    state(kWs1, 2, 221, "/srv/ws1/b.txt");
    state(kWs1, 3, 2, "/srv/ws1/c.txt");
    // The recovery is inserted only after the loss has been told. A loss that is over before the
    // rule's limit sends nothing, as the flap case shows, and both items would then be missing.
    waitUntil([&] { return hookItems("/json").count(std::string("lost 0 ") + kWs1) > 0; }, 30,
              "the link's loss");
    if (HasFatalFailure()) return;
    event(kWs1, 0, "link_restored", "127.0.0.2");
    event(kWs1, 0, "writing_resumed", "since 2024-02-01T10:00:00.000Z");
    const std::multiset<std::string> expected = {
        std::string("stopped 1 ") + kWs1 + " /srv/ws1/a.txt",
        std::string("fault 2 ") + kWs1 + " /srv/ws1/b.txt",
        std::string("completed 3 ") + kWs1 + " /srv/ws1/c.txt",
        std::string("blocked 0 ") + kWs1,
        std::string("resumed 0 ") + kWs1,
        std::string("above_half 0 ") + kWs1,
        std::string("lost 0 ") + kWs1,
        std::string("restored 0 ") + kWs1,
        std::string("silent 0 ") + kWs2};
    // At least as many, not exactly as many: a surplus item ends the wait too and then fails the
    // comparison below with both sets printed. The deliveries must also be done, since mails and
    // text webhooks are not counted in hookItems("/json").
    waitUntil([&] { return hookItems("/json").size() >= expected.size() && undelivered() == 0; },
              30, "every alert delivered");
    if (HasFatalFailure()) return;
    EXPECT_EQ(hookItems("/json"), expected);

    // The same alerts, each once, by each way, under the same identities.
    std::set<std::string> keys, textKeys, mailIds;
    std::string texts, mailTexts;
    for (const auto& h : receivers->hooks()) {
        EXPECT_EQ(h.contentType, "application/json; charset=utf-8");
        if (h.path == "/json") {
            // The identities are collected per receiver, because the same alert rightly carries
            // the same key at both paths; only a second one at the same path is a copy.
            EXPECT_TRUE(keys.insert(h.key).second) << "twice: " << h.key;
            EXPECT_EQ(h.body["id"], h.key);
            for (const json& e : h.body["events"]) {
                EXPECT_EQ(e["analyzer"], kAnalyzer);
                if (e["event"] == "fault") {
                    EXPECT_EQ(e["link"], "http://dash.example/tests/" + std::to_string(testB));
                    EXPECT_NE(e["detail"].get<std::string>().find("221"), std::string::npos);
                }
            }
        } else {
            EXPECT_TRUE(textKeys.insert(h.key).second) << "twice: " << h.key;
            texts += h.body["text"].get<std::string>();
        }
    }
    for (const auto& m : receivers->mails()) {
        EXPECT_EQ(m.to, "ops@lab.example");
        // rfind with position 0 tests for a prefix.
        ASSERT_EQ(m.messageId.rfind("<vez-alert-", 0), 0u) << m.messageId;
        // Takes the part between '<' and '@': in "<vez-alert-12@host>" the '@' is at 13, so 12
        // characters from position 1 give "vez-alert-12", the form in which webhooks carry the
        // key.
        const std::string id = m.messageId.substr(1, m.messageId.find('@') - 1);
        EXPECT_TRUE(mailIds.insert(id).second) << "twice: " << m.messageId;
        mailTexts += m.text;
    }
    // Each set was free of copies, so equal sets mean that each alert reached all three receivers
    // exactly once.
    EXPECT_EQ(textKeys, keys);
    EXPECT_EQ(mailIds, keys);
    // Nine phrases for the nine expected items, counted over all texts joined together: each must
    // occur once by mail and once by text webhook.
    for (const char* said :
         {"испытание остановлено оператором", "испытание остановлено анализатором",
          "испытание завершено программой", "запись результатов заблокирована",
          "запись результатов возобновлена", "связь с анализатором потеряна",
          "связь с анализатором восстановлена", "больше чем наполовину", "рабочее место молчит"}) {
        EXPECT_EQ(occurrences(mailTexts, said), 1) << said;
        EXPECT_EQ(occurrences(texts, said), 1) << said;
    }
    EXPECT_EQ(notify->stop(SIGTERM), 0);
}

TEST_F(NotifyE2e, AFlapOfTenSecondsSendsNothing) {
    // No "after" is given, so the notifier's own default decides; the case expects it to lie above
    // the 10 s flap and below the 200 s loss.
    writeRules({{{"name", "links"},
                 {"kinds", {"link_lost"}},
                 {"webhooks", {{{"url", receivers->hookUrl("/json")}}}}}});
    event(kWs1, 0, "link_lost", "a", "now() - interval '60 s'");
    event(kWs1, 0, "link_restored", "a", "now() - interval '50 s'");
    // A loss of 200 s, read after it ended, is told with its recovery: the test sees it arrive.
    event(kWs2, 0, "link_lost", "b", "now() - interval '300 s'");
    event(kWs2, 0, "link_restored", "b", "now() - interval '100 s'");
    // Started only now, so that both losses are already over when the rows are first read.
    startNotify();
    waitUntil([&] { return hookItems("/json").size() >= 2 && undelivered() == 0; }, 30,
              "the long loss told");
    if (HasFatalFailure()) return;
    EXPECT_EQ(hookItems("/json"), (std::multiset<std::string>{std::string("lost 0 ") + kWs2,
                                                              std::string("restored 0 ") + kWs2}));
    // Neither loss may leave an open condition behind, not even the one that was never told.
    EXPECT_EQ(pg->count("SELECT count(*) FROM vez_notify.conditions"), 0);
}

TEST_F(NotifyE2e, ACycleFigureBeyondTheRulesThresholdIsToldOnce) {
    // json::array makes the single rule a list outright. Both thresholds are percentages of the
    // first cycle's figure: capacity below 80 %, ESR above 150 %.
    writeRules(json::array({{{"name", "fade"},
                             {"kinds", {"cycle_figure"}},
                             {"retention_below", 80},
                             {"esr_above", 150},
                             {"group", 0},
                             {"webhooks", {{{"url", receivers->hookUrl("/json")}}}}}}));
    sql("INSERT INTO vez.tests (test_key, workstation, analyzer, channel, channels, object_name, "
        "result_file, program) VALUES ('k', '" +
        std::string(kWs1) + "', '" + kAnalyzer + "', 5, '{5}', 'cell f', '/srv/ws1/f.txt', 'p')");
    // Cycle lines as the ingester makes them of a CLK file: what the cycle gave back (negative
    // charge), its coulombic efficiency and ESR.
    const auto cycle = [&](int n, double ah, double ohm) {
        sql("INSERT INTO vez.cycles (test_id, cycle, duration_s, end_voltage_v, end_current_a, "
            "esr_ohm, charge_ah, energy_wh, capacitance_f, esr_charge_ohm, esr_discharge_ohm, "
            "coulombic_efficiency, energy_efficiency) SELECT test_id, " +
            std::to_string(n) + ", 7200, 3.0, 0, " + std::to_string(ohm) + ", " +
            std::to_string(-ah) +
            ", -3.5, 0, 0, 0, 0.99, 0.95 FROM vez.tests WHERE test_key = 'k'");
    };
    // The first cycle is the measure for the later ones. The second stays within both limits with
    // 90 % of its charge and 133 % of its ESR, so nothing may be sent for it.
    cycle(1, 1.0, 0.030);
    cycle(2, 0.9, 0.040);
    startNotify();
    cycle(3, 0.7, 0.050);  // 70 % of the first, its ESR 167 %
    waitUntil([&] { return hookItems("/json").size() >= 2 && undelivered() == 0; }, 30,
              "the fade told");
    if (HasFatalFailure()) return;
    EXPECT_EQ(hookItems("/json"), (std::multiset<std::string>{
                                      std::string("retention_low 5 ") + kWs1 + " /srv/ws1/f.txt",
                                      std::string("esr_high 5 ") + kWs1 + " /srv/ws1/f.txt"}));
    // A later cycle of the same test tells nothing more; another test's fade, told after it,
    // shows that the figures were read again.
    cycle(4, 0.6, 0.060);
    sql("INSERT INTO vez.tests (test_key, workstation, analyzer, channel, channels, object_name, "
        "result_file, program) VALUES ('g', '" +
        std::string(kWs1) + "', '" + kAnalyzer + "', 6, '{6}', 'cell g', '/srv/ws1/g.txt', 'p')");
    // 0.5 of 1.0 Ah is 50 %, while the ESR stays at 0.03 ohm in both cycles, so this test adds one
    // item and not two.
    for (const auto& [n, ah] : {std::pair{1, 1.0}, std::pair{2, 0.5}}) {
        sql("INSERT INTO vez.cycles (test_id, cycle, duration_s, end_voltage_v, end_current_a, "
            "esr_ohm, charge_ah, energy_wh, capacitance_f, esr_charge_ohm, esr_discharge_ohm, "
            "coulombic_efficiency, energy_efficiency) SELECT test_id, " +
            std::to_string(n) + ", 7200, 3.0, 0, 0.03, " + std::to_string(-ah) +
            ", -3.5, 0, 0, 0, 0.99, 0.95 FROM vez.tests WHERE test_key = 'g'");
    }
    waitUntil([&] { return hookItems("/json").size() >= 3 && undelivered() == 0; }, 30,
              "the second test's fade");
    if (HasFatalFailure()) return;
    // Three in all: the first test's two and this one. An item for its fourth cycle would make it
    // four or more.
    EXPECT_EQ(hookItems("/json").size(), 3u);
    EXPECT_EQ(hookItems("/json").count(std::string("retention_low 6 ") + kWs1 + " /srv/ws1/g.txt"),
              1u);
}

TEST_F(NotifyE2e, EventsOfAKindWithinTheGroupTimeShareOneMessage) {
    writeRules(json::array({{{"name", "ends"},
                             {"kinds", {"test_end"}},
                             {"group", "3s"},
                             {"webhooks", {{{"url", receivers->hookUrl("/json")}}}}}}));
    startNotify();
    event(kWs1, 1, "test_ended", "/srv/ws1/first.txt");
    // The later ends are inserted only once the first message is out; put in earlier, they could
    // share it and nothing would be held back.
    waitUntil([&] { return receivers->hooks().size() == 1; }, 30, "the first end, at once");
    if (HasFatalFailure()) return;
    // Taken when the poll noticed the first message, a little after it was sent. The check below
    // therefore asks for 2 s of the group's 3 s and not for all of them.
    const auto first = Clock::now();
    event(kWs1, 2, "test_ended", "/srv/ws1/second.txt");
    event(kWs1, 3, "test_ended", "/srv/ws1/third.txt");
    waitUntil([&] { return hookItems("/json").size() == 3 && undelivered() == 0; }, 30,
              "the two later ends");
    if (HasFatalFailure()) return;
    const auto hooks = receivers->hooks();
    // Fatal, because hooks[1] is read next.
    ASSERT_EQ(hooks.size(), 2u) << "the two later ends in one message";
    EXPECT_EQ(hooks[1].body["events"].size(), 2u);
    // Held back until the group's time after the first message had passed.
    EXPECT_GE(Clock::now() - first, std::chrono::milliseconds(2000));
    // The same seen from the database: only the second alert was set to be released well after it
    // was made, the first went out at once.
    EXPECT_EQ(pg->count("SELECT count(*) FROM vez_notify.alerts WHERE release_at - made_at >= "
                        "interval '2 s'"),
              1);
}

TEST_F(NotifyE2e, ABadRulesFileOrALoginFileOthersMayReadIsRefusedAtStart) {
    // Written by hand rather than dumped from JSON, because the line matters: the misspelt kind
    // stands on the third line, and the message must name it.
    std::ofstream(rulesFile)
        << "{\n  \"rules\": [\n    {\"name\": \"a\", \"kinds\": [\"tset_end\"],\n"
           "     \"webhooks\": [{\"url\": \"http://127.0.0.1:9/\"}]}]}\n";
    startNotify();
    // Here the process is meant to end by itself, which waitUntil() would report as a failure.
    const auto status = notify->waitWithin(std::chrono::seconds(30));
    ASSERT_TRUE(status.has_value()) << "notify ran on with a bad rules file";
    EXPECT_EQ(*status, 1);
    EXPECT_NE(slurp(log).find(rulesFile + ":3: unknown kind \"tset_end\""), std::string::npos)
        << slurp(log);

    const std::string login = scratch.file("smtp.login");
    std::ofstream(login) << "alerts\nPw-Not-Printed-91\n";
    // Replaces the mode whatever the umask gave: the owner may read and write, and the group may
    // read, which is the one thing wrong with the file.
    std::filesystem::permissions(login, std::filesystem::perms::owner_read |
                                            std::filesystem::perms::owner_write |
                                            std::filesystem::perms::group_read);
    std::ofstream(rulesFile) << json{
        {"smtp",
         {{"url", receivers->smtpUrl()}, {"from", "vez@lab.example"}, {"login_file", login}}},
        {"rules",
         {{{"name", "a"},
           {"kinds", {"test_end"}},
           {"email",
            {"ops@lab.example"}}}}}}.dump();
    startNotify();
    const auto again = notify->waitWithin(std::chrono::seconds(30));
    ASSERT_TRUE(again.has_value()) << "notify ran on with a login file its group may read";
    EXPECT_EQ(*again, 1);
    EXPECT_NE(slurp(log).find(login + ": the SMTP login file may be readable by its owner only"),
              std::string::npos)
        << slurp(log);
    // The refusal may name the file but must not print what is in it.
    EXPECT_EQ(slurp(log).find("Pw-Not-Printed-91"), std::string::npos);
    EXPECT_EQ(pg->count("SELECT count(*) FROM vez_notify.alerts"), 0);
}

TEST_F(NotifyE2e, SmtpRefusingForAWhileGetsTheAlertOnceLateAndAWebhookThatAlwaysRefusesFails) {
    const int refusing = refuseSeconds();
    // The span has to outlast the refusal by more than one retry pause. With 10 s of refusal it is
    // 16 s: the mail server takes mail again at about 10 s and the next try comes at most 4 s
    // later, within the span. The webhook refuses throughout, so its delivery runs out of time and
    // fails.
    writeRules({{{"name", "ends"},
                 {"kinds", {"test_end"}},
                 {"email", {"ops@lab.example"}},
                 {"webhooks", {{{"url", receivers->hookUrl("/refuse")}}}}}},
               {{"first", "1s"}, {"most", "4s"}, {"span", std::to_string(refusing + 6) + "s"}});
    // Set before the start, so that the very first attempt already meets the refusal.
    receivers->refuseMail(true);
    startNotify();
    const auto refusedFrom = Clock::now();
    event(kWs1, 4, "test_ended", "/srv/ws1/e.txt");
    waitUntil(
        [&] {
            // Only the mail server's 451 replies are counted; the webhook's failures have another
            // reply and cannot satisfy this.
            return pg->count(
                       "SELECT count(*) FROM vez_notify.attempts WHERE outcome = "
                       "'failed' AND reply LIKE '451%'") >= 2;
        },
        30, "two refusals");
    if (HasFatalFailure()) return;
    lab::Pg db(pg->url());
    // What the dashboard's page shows meanwhile: the e-mail retrying with the server's reply.
    const json retrying = lab::alertList(db, 50);
    ASSERT_EQ(retrying["deliveries"].size(), 2u) << retrying.dump(1);
    for (const json& d : retrying["deliveries"]) {
        EXPECT_EQ(d["state"], "retrying") << d.dump();
        EXPECT_GE(d["attempts"].get<int>(), 1);
        EXPECT_FALSE(d["last_reply"].get<std::string>().empty());
    }
    // A sleep to the end of the refusal that still notices if the notifier ends meanwhile. The
    // time runs from refusedFrom, so what the two refusals took is not added.
    waitUntil([&] { return Clock::now() - refusedFrom >= std::chrono::seconds(refusing); },
              refusing + 5, "the end of the refusal");
    receivers->refuseMail(false);
    waitUntil(
        [&] {
            // undelivered() cannot serve here, since the webhook's delivery ends as 'failed' and
            // would keep it at 1.
            return pg->count(
                       "SELECT count(*) FROM vez_notify.deliveries WHERE state IN "
                       "('sent', 'failed')") == 2;
        },
        refusing + 30, "both deliveries settled");
    if (HasFatalFailure()) return;
    ASSERT_EQ(receivers->mails().size(), 1u);
    EXPECT_NE(receivers->mails()[0].text.find("/srv/ws1/e.txt"), std::string::npos);
    const json settled = lab::alertList(db, 50);
    std::map<std::string, json> byWay;
    // There is one delivery for each way, so the way is enough as a key.
    for (const json& d : settled["deliveries"]) byWay[d["via"].get<std::string>()] = d;
    EXPECT_EQ(byWay["email"]["state"], "sent");
    // Two refusals were waited for above, and the one taken makes at least three.
    EXPECT_GE(byWay["email"]["attempts"].get<int>(), 3) << "refused, then taken";
    EXPECT_EQ(byWay["webhook"]["state"], "failed");
    EXPECT_NE(byWay["webhook"]["last_reply"].get<std::string>().find("HTTP 503"), std::string::npos)
        << byWay["webhook"].dump();
    // Once both deliveries have settled, no attempt may be left without its outcome.
    EXPECT_EQ(pg->count("SELECT count(*) FROM vez_notify.attempts WHERE outcome = 'attempted'"), 0);
}

TEST_F(NotifyE2e, KilledAtTenMomentsAndTheDatabaseRestartedLosesNoAlertAndCopiesKeepTheirIdentity) {
    writeRules({{{"name", "ends"},
                 {"kinds", {"test_end"}},
                 {"group", 0},
                 {"email", {"ops@lab.example"}},
                 {"webhooks", {{{"url", receivers->hookUrl("/json")}}}}}});
    int made = 0;
    const auto batch = [&](int n) {
        // `made` runs on over all batches, so each end has its own file name, t0, t1 and so on, by
        // which it is recognised at the receivers. The channels go round from 1 to 8.
        for (int k = 0; k < n; ++k, ++made) {
            event(kWs1, 1 + made % 8, "test_ended", "/srv/ws1/t" + std::to_string(made) + ".txt");
        }
    };
    // Six ends are there before the first start, and each of the ten rounds adds six more: 66 in
    // all.
    batch(6);
    for (int kill = 0; kill < 10; ++kill) {
        startNotify();
        // Killed once it has delivered a few more, which is mostly right after a receiver took
        // one and before its commit: the copy that may come.
        const std::size_t had = receivers->hooks().size() + receivers->mails().size();
        // One, two or three deliveries in turn, so that the kills do not all fall at the same
        // point of the work.
        const std::size_t more = static_cast<std::size_t>(1 + kill % 3);
        batch(6);
        waitUntil(
            [&] { return receivers->hooks().size() + receivers->mails().size() >= had + more; }, 30,
            "deliveries before kill " + std::to_string(kill));
        if (HasFatalFailure()) return;
        // The database goes down under a running notifier, which is then killed as well. It comes
        // back on the same port, so the address given to the next process still holds.
        if (kill == 5) pg->restart();
        notify->kill();
    }
    startNotify();
    waitUntil(
        [&] {
            // Both halves are needed: nothing is undelivered either while the last ends have not
            // yet been read into alerts.
            return pg->count("SELECT count(DISTINCT test) FROM vez_notify.alert_items") == made &&
                   undelivered() == 0;
        },
        60, "every alert delivered");
    if (HasFatalFailure()) return;
    // The wait above showed `made` different tests; the same number of items in all means that
    // none has two.
    EXPECT_EQ(pg->count("SELECT count(*) FROM vez_notify.alert_items"), made) << "none made twice";
    // Every test's end at each receiver; one that came twice came with the same identity.
    std::map<std::string, std::set<std::string>> keysOf;  // test -> identities
    std::map<std::string, std::string> bodyOf;            // identity -> body
    int copies = 0;
    for (const auto& h : receivers->hooks()) {
        const std::string body = h.body.dump();
        // A key seen before is a copy. It is allowed, but its body must be the same to the last
        // character, so that a receiver can drop it by its key.
        if (const auto it = bodyOf.find(h.key); it != bodyOf.end()) {
            ++copies;
            EXPECT_EQ(it->second, body) << "a copy that differs: " << h.key;
        }
        bodyOf[h.key] = body;
        for (const json& e : h.body["events"]) keysOf[e["test"].get<std::string>()].insert(h.key);
    }
    std::map<std::string, int> mailsOf;
    for (const auto& m : receivers->mails()) ++mailsOf[m.messageId];
    for (int k = 0; k < made; ++k) {
        const std::string test = "/srv/ws1/t" + std::to_string(k) + ".txt";
        // Looking up a test that never arrived creates an empty set, so 0 here means a lost end
        // and 2 means one told under two identities.
        EXPECT_EQ(keysOf[test].size(), 1u)
            << test << " under " << keysOf[test].size() << " identities";
    }
    for (const auto& [id, n] : mailsOf) {
        EXPECT_TRUE(bodyOf.count(id.substr(1, id.find('@') - 1))) << "a mail of no alert: " << id;
        copies += n - 1;
    }
    // Each mail's identity was found among the webhook's, so equal numbers make the two sets the
    // same: no alert reached only one of the receivers.
    EXPECT_EQ(mailsOf.size(), bodyOf.size());
    // Copies at both receivers are added together. Ten kills allow ten, and the restart adds none
    // of its own, as it falls in the round of a kill.
    EXPECT_LE(copies, 10) << "copies beyond the one in flight at each kill";
    std::printf("%d test ends in %zu alerts; %d copies after 10 kills and a restart\n", made,
                bodyOf.size(), copies);
}

// The lab as processes makes the events: vez-sim, `vezctl record` and `vezctl ingest`. Channel 1
// runs a supercapacitor program of one cycle to its end, channel 2 one whose Umax the cell
// crosses, channel 3 a long Li-ion test while the result directory is taken away and given back,
// the analyzer stops answering for longer than the link's time, and the recorder is killed.
TEST_F(NotifyE2e, TheLabsOwnEventsArriveOnceEachAtEachReceiver) {
    const std::filesystem::path ws = scratch.path() / "ws", results = ws / "results";
    std::filesystem::create_directories(results);
    test::SimProcess sim({"--speed", "300", "--cells", "supercap,supercap,li-ion", "--seed", "3"});
    {
        // The settings are saved into the directory that the recorder and the ingester get as
        // --dir, so this must be done before either starts.
        Station s;
        applyDesignDefaults(s);
        s.app.settingsDir = ws.string();
        s.analyzer.address = "127.0.0.2";
        s.analyzer.autoConnect = true;
        const char* programs[] = {"supercap-esr-cycle.prg", "supercap-esr-cycle.prg",
                                  "li-ion-cc-cv-cycle.prg"};
        for (int c = 0; c < 3; ++c) {
            ASSERT_TRUE(
                loadProgramInto(s, c, std::string(VEZ_SOURCE_DIR "/examples/") + programs[c]));
            TestProgram& p = s.programSet.programs[static_cast<std::size_t>(c)];
            p.master = true;
            // Only channel 1 can come to its end by its cycles; the other two have far more than
            // the case can run, so channel 2 ends by its voltage limit and channel 3 goes on
            // recording.
            p.cyclesText = c == 0 ? "1" : "9999998";
            if (c == 1) p.uMaxText = "1.2";
            p.dataPeriod = 6;
            ASSERT_TRUE(prepareProgram(s, c).firstInvalid.empty()) << programs[c];
        }
        s.app.ready = true;
        saveSettings(s);
    }
    // Worked out from the same directory as the ingester is given, because the expected items
    // contain the name and must match it exactly.
    const std::string station = workstationName(ws.string());
    writeRules(json::array(
        {sendsToAll({{"name", "lab"},
                     {"kinds", {"test_end", "link_lost", "writing_blocked", "workstation_silent"}},
                     {"group", 0},
                     {"after", "3s"}})}));
    std::string starts;
    for (int c = 1; c <= 3; ++c) {
        // Builds one argument such as
        // "1=<results>/ch1.txt,2=<results>/ch2.txt,3=<results>/ch3.txt".
        starts += (c > 1 ? "," : "") + std::to_string(c) + "=" +
                  (results / ("ch" + std::to_string(c) + ".txt")).string();
    }
    const std::string recordLog = scratch.file("record.log"),
                      ingestLog = scratch.file("ingest.log");
    // The recorder and ingester are locals declared after the simulator, so they are destroyed
    // before it, and before the fixture's database.
    test::RecorderProcess recorder(
        {"--dir", ws.string(), "--port", std::to_string(sim.port()), "--start", starts}, recordLog);
    test::RecorderProcess ingester({"--db", pg->url(), "--dir", ws.string()}, ingestLog, "ingest");
    startNotify();
    const auto told = [&](const std::string& item) { return hookItems("/json").count(item) > 0; };
    const std::string ch1 = (results / "ch1.txt").string(), ch2 = (results / "ch2.txt").string();
    waitUntil(
        [&] {
            // Both ends come first, while the result directory is still in place. From here on
            // channel 3 is the one still recording.
            return told("completed 1 " + station + " " + ch1) &&
                   told("fault 2 " + station + " " + ch2);
        },
        60, "the program's end and the limit");
    if (HasFatalFailure()) return;

    // The result directory away while channel 3 records, and back.
    std::filesystem::rename(results, scratch.path() / "away");
    waitUntil([&] { return told("blocked 0 " + station); }, 30, "writing blocked");
    if (HasFatalFailure()) return;
    std::filesystem::rename(scratch.path() / "away", results);
    waitUntil([&] { return told("resumed 0 " + station); }, 30, "writing resumed");
    if (HasFatalFailure()) return;

    // The analyzer silent for longer than the link's time, and back.
    sim.pause();
    waitUntil([&] { return told("lost 0 " + station); }, 30, "the link's loss");
    // Resumed before the check for a failure, so that a wait in vain does not leave the simulator
    // paused while the case is being taken down.
    sim.resume();
    if (HasFatalFailure()) return;
    waitUntil([&] { return told("restored 0 " + station); }, 30, "the link restored");
    if (HasFatalFailure()) return;

    // The workstation's recorder killed: only notify can tell.
    recorder.kill();
    waitUntil([&] { return told("silent 0 " + station) && undelivered() == 0; }, 30,
              "the workstation silent");
    if (HasFatalFailure()) return;
    // Seven items and no more: channel 3 adds none, and nothing that happened along the way was
    // told twice.
    EXPECT_EQ(hookItems("/json"),
              (std::multiset<std::string>{"completed 1 " + station + " " + ch1,
                                          "fault 2 " + station + " " + ch2, "blocked 0 " + station,
                                          "resumed 0 " + station, "lost 0 " + station,
                                          "restored 0 " + station, "silent 0 " + station}))
        << slurp(recordLog);
    std::set<std::string> keys, mailIds;
    for (const auto& h : receivers->hooks()) {
        if (h.path == "/json") {
            EXPECT_TRUE(keys.insert(h.key).second) << "twice: " << h.key;
        }
    }
    for (const auto& m : receivers->mails()) {
        EXPECT_TRUE(mailIds.insert(m.messageId.substr(1, m.messageId.find('@') - 1)).second)
            << "twice: " << m.messageId;
        if (m.text.find("ch2.txt") != std::string::npos) {
            // The reason is given in words beside the code, so the reader of the mail need not
            // know what 221 means.
            EXPECT_NE(m.text.find("ЛМТ U МАКС., код 221"), std::string::npos) << m.text;
        }
    }
    EXPECT_EQ(mailIds, keys);
    // The ingester has to end cleanly on SIGTERM even though its recorder was killed.
    EXPECT_EQ(ingester.stop(SIGTERM), 0);
}

}  // namespace
}  // namespace vez::testing
