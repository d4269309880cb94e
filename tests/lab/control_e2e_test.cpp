// Remote control through the lab as processes: a request row in PostgreSQL, `vezctl ingest`
// carrying it into the workstation's inbox and the outcome back, `vezctl record --allow-remote`
// deciding at its tick, vez-sim running the program. The ingester, the recorder or both are
// SIGKILLed at ten moments around a request; each request ends done or refused, once, and a
// start is done exactly when the analyzer ran it, never twice.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <thread>
#include <tuple>

#include "control/request_file.h"
#include "control/request_journal.h"
#include "core/text_file.h"
#include "lab/file_lines.h"
#include "lab_processes.h"
#include "program/prg_file.h"

namespace vez::testing {
namespace {

namespace fs = std::filesystem;
using control::JournalStep;

constexpr int kDataPeriod1s = 4;  // "1с"

enum class Kill { Ingester, Recorder, Both };

struct Moment {
    const char* name;
    int channel;
    const char* action;
    Kill kill;
    // When to kill, looked at every few milliseconds after the request is queued.
    std::function<bool(long long id)> when;
};

class RemoteControlE2e : public LabProcessTest {
protected:
    void SetUp() override {
        LabProcessTest::SetUp();
        addWorkstations(1);
        ASSERT_FALSE(HasFatalFailure());
        truth = scratch.file("truth.txt");
        // At the wall clock's pace the cells take hours to charge: every start runs to the end.
        stations[0].sim = std::make_unique<test::SimProcess>(std::vector<std::string>{
            "--address", lab_processes::address(0), "--truth", truth, "--seed", "1"});
        startRecorder();
        startIngester();
        waitForFirstPass();
        ASSERT_FALSE(HasFatalFailure());
        TestProgram program = *parseProgramFile(
            *readTextFile(std::string(VEZ_SOURCE_DIR) + "/examples/li-ion-cc-cv-cycle.prg"),
            TestProgram{});
        program.dataPeriod = kDataPeriod1s;
        const std::string bytes = encodeTextLines(programFileLines(program));
        programId = std::stoll(pg->exec(
            "lab", "INSERT INTO vez.programs (name, content, added_by) VALUES ('li-ion.prg', '" +
                       lab::hexBytes(bytes) + "'::bytea, 'tester') RETURNING program_id"));
    }

    const fs::path& dir() const { return stations[0].dir; }
    void startRecorder() {
        auto args = stations[0].recorderArgs();
        args.push_back("--allow-remote");
        stations[0].recorder = std::make_unique<test::RecorderProcess>(args, stations[0].log);
    }
    void restartIngester() {
        ingester = std::make_unique<test::RecorderProcess>(
            std::vector<std::string>{"--db", pg->url(), "--dir", dir().string()}, ingestLog,
            "ingest");
    }

    long long request(int channel, const std::string& action) {
        const std::string ws = workstationName(dir().string());
        const std::string start = action == "start" ? "'ch" + std::to_string(channel) + "-r" +
                                                          std::to_string(++requests) + ".txt'"
                                                    : "NULL";
        return std::stoll(
            pg->exec("lab",
                     "INSERT INTO vez_control.requests (workstation, channel, action, program_id, "
                     "object_name, result_file, requested_by, requested_from) VALUES ('" +
                         ws + "', " + std::to_string(channel) + ", '" + action + "', " +
                         (action == "start" ? std::to_string(programId) : "NULL") + ", " +
                         (action == "start" ? "'cell " + std::to_string(channel) + "'" : "NULL") +
                         ", " + start + ", 'ivanova', '127.0.0.1') RETURNING request_id"));
    }
    std::string state(long long id) const {
        std::string text =
            pg->exec("lab", "SELECT state FROM vez_control.requests WHERE request_id = " +
                                std::to_string(id));
        if (!text.empty()) text.pop_back();  // the row's line end
        return text;
    }
    bool inInbox(long long id) const {
        return fs::exists(control::requestPath(dir().string(), id));
    }
    control::RequestRecord journaled(long long id) const {
        return control::readJournal(dir().string())[id];
    }

    // Waits for `done`, looking every 5 ms; false when `seconds` pass first.
    static bool within(int seconds, const std::function<bool()>& done) {
        const auto until = Clock::now() + std::chrono::seconds(seconds);
        while (!done()) {
            if (Clock::now() >= until) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return true;
    }

    // How often each channel's program began, as the analyzer measured it (channels from 1): a
    // channel's first point, or one not after the point before it in cycle, step and time.
    std::map<int, int> startsSeen() {
        std::map<int, int> starts;
        std::map<int, std::tuple<std::uint32_t, int, std::uint64_t>> last;
        for (const sim::MeasuredPoint& p : test::readTruthFile(truth).points) {
            const std::tuple<std::uint32_t, int, std::uint64_t> at{p.cycle, p.stepIndex,
                                                                   p.stepTicks};
            const auto before = last.find(p.channel + 1);
            if (before == last.end() || !(before->second < at)) ++starts[p.channel + 1];
            last[p.channel + 1] = at;
        }
        return starts;
    }
    // The outcome lines the journal holds of each request.
    std::map<long long, int> outcomeLines() const {
        std::map<long long, int> lines;
        for (const std::string& line : splitTextLines(slurp(dir() / control::kJournalFileName))) {
            const auto l = control::parseJournalLine(line);
            if (l && l->step != JournalStep::Accepted) ++lines[l->id];
        }
        return lines;
    }

    std::string truth;
    long long programId = 0;
    int requests = 0;
};

TEST_F(RemoteControlE2e, EachRequestRunsOnceOrIsRefusedWhateverIsKilledWhen) {
    const auto inbox = [this](long long id) { return inInbox(id); };
    const auto delivered = [this](long long id) { return state(id) == "delivered"; };
    const auto accepted = [this](long long id) { return journaled(id).channel.has_value(); };
    const auto decided = [this](long long id) { return journaled(id).outcome.has_value(); };
    const auto noted = [this](long long id) {
        return state(id) == "done" || state(id) == "refused";
    };
    const Moment moments[] = {
        {"ingester, the file just written", 1, "start", Kill::Ingester, inbox},
        {"ingester, the delivery just noted", 2, "start", Kill::Ingester, delivered},
        {"recorder, the request not yet read", 3, "start", Kill::Recorder, inbox},
        {"recorder, the start just accepted", 4, "start", Kill::Recorder, accepted},
        {"recorder, the outcome just journaled", 5, "start", Kill::Recorder, decided},
        {"ingester, the outcome not yet carried", 6, "start", Kill::Ingester, decided},
        {"both, the start just accepted", 7, "start", Kill::Both, accepted},
        {"recorder, the outcome just noted", 8, "start", Kill::Recorder, noted},
        {"recorder, a stop just journaled", 1, "stop", Kill::Recorder, decided},
        {"ingester, a start on a busy channel", 2, "start", Kill::Ingester, inbox},
    };
    // A request for a channel of another workstation: this one's ingester never hands it over.
    const long long elsewhere = std::stoll(
        pg->exec("lab",
                 "INSERT INTO vez_control.requests (workstation, channel, action, requested_by, "
                 "requested_from) VALUES ('other-pc:/srv/vez', 1, 'stop', 'ivanova', '127.0.0.1') "
                 "RETURNING request_id"));
    std::vector<long long> ids;
    for (const Moment& m : moments) {
        SCOPED_TRACE(m.name);
        const long long id = request(m.channel, m.action);
        ids.push_back(id);
        ASSERT_TRUE(within(30, [&] { return m.when(id); })) << slurp(stations[0].log);
        if (m.kill != Kill::Recorder) ingester->kill();
        if (m.kill != Kill::Ingester) stations[0].recorder->kill();
        if (m.kill != Kill::Recorder) restartIngester();
        if (m.kill != Kill::Ingester) startRecorder();
        ASSERT_TRUE(within(30, [&] { return noted(id); }))
            << state(id) << "\n"
            << slurp(stations[0].log) << slurp(ingestLog);
    }
    // The last request was delivered again by an ingester killed before its note: the
    // workstation drops it unread.
    control::RemoteRequest again;
    again.id = ids.back();
    again.channel = 2;
    again.resultFile = "replayed.txt";
    again.objectName = "cell 2";
    ASSERT_TRUE(control::writeRequest(dir().string(), again));
    ASSERT_TRUE(within(10, [&] { return !inInbox(again.id); }));

    EXPECT_EQ(state(elsewhere), "queued");
    EXPECT_FALSE(inInbox(elsewhere));

    // A point of every started program's first seconds in the analyzer's record.
    std::this_thread::sleep_for(std::chrono::seconds(2));
    stations[0].recorder->stop();
    ingester->stop();
    stations[0].sim->stop();
    const auto starts = startsSeen();
    std::map<int, int> doneStarts;
    const auto outcomes = outcomeLines();
    for (std::size_t k = 0; k < ids.size(); ++k) {
        const Moment& m = moments[k];
        SCOPED_TRACE(m.name);
        const std::string id = std::to_string(ids[k]);
        const std::string final = state(ids[k]);
        if (std::string(m.action) == "start" && final == "done") ++doneStarts[m.channel];
        EXPECT_EQ(pg->count("SELECT count(*) FROM vez.audit WHERE actor = 'workstation' AND "
                            "action = 'request_" +
                            final + "' AND detail LIKE 'request " + id + ":%'"),
                  1);
        EXPECT_EQ(outcomes.count(ids[k]) ? outcomes.at(ids[k]) : 0, 1);
        if (final == "refused") {
            EXPECT_GT(pg->exec("lab",
                               "SELECT reason FROM vez_control.requests WHERE "
                               "request_id = " +
                                   id)
                          .size(),
                      1u);
        }
    }
    EXPECT_EQ(pg->count("SELECT count(*) FROM vez.audit"), static_cast<long long>(ids.size()));
    // Every channel a master of its own, as the live state said.
    EXPECT_EQ(pg->count("SELECT count(*) FROM vez.channel_state WHERE scheme = 'single'"),
              kChannels);
    for (int c = 1; c <= kChannels; ++c) {
        EXPECT_EQ(starts.count(c) ? starts.at(c) : 0, doneStarts[c]) << "channel " << c;
    }
    // Most starts find their channel free: the moments test something.
    int done = 0;
    for (const auto& [c, n] : doneStarts) done += n;
    EXPECT_GE(done, 5) << slurp(dir() / control::kJournalFileName);
}

}  // namespace
}  // namespace vez::testing
