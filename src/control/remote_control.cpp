/*
 * Decides the requests waiting in the inbox and follows accepted starts until the analyzer shows
 * their outcome. Each tick builds a Tick that reads the journal if that is not done yet, checks
 * the pending starts, then takes the inbox ids one by one; what must last between ticks lives in
 * the caller's RemoteControl. A decision is journaled first and only then is the request's file
 * removed, so an id found in the journal is not acted on again. A request that must wait keeps its
 * file and is looked at again at the next tick.
 */
#include "control/remote_control.h"

#include <filesystem>
#include <fstream>
#include <iterator>

#include "control/remote_start.h"
#include "control/request_file.h"
#include "core/device_model.h"
#include "recording/result_headers.h"
#include "recording/test_commands.h"

namespace vez::control {
namespace {

std::optional<RemoteRequest> readRequest(const std::string& dir, long long id) {
    std::ifstream in(requestPath(dir, id), std::ios::binary);
    if (!in) return std::nullopt;
    const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    auto request = parseRequest(text);
    // The id inside must agree with the one in the file's name, which is the one journaled.
    if (request && request->id != id) return std::nullopt;
    return request;
}

class Tick {
public:
    Tick(Station& station, RemoteControl& control)
        : station_(station), control_(control), dir_(station.app.settingsDir) {}

    // False when the line could not be written: the step it records must not happen (yet).
    bool journal(long long id, JournalStep step, std::string detail) {
        JournalLine line{id, step, std::move(detail)};
        // The file comes before the copy in memory: after a failed append neither the record nor
        // the outcome list has changed, and the caller can try again later.
        if (!appendJournal(dir_, line, station_.app.syncWrites)) return false;
        RequestRecord& r = control_.journal[id];
        if (step == JournalStep::Accepted) {
            r.channel = std::stoi(line.detail);
        } else {
            r.outcome = line;
            outcomes_.push_back({id, step, line.detail});
        }
        return true;
    }

    bool analyzerKnown() const { return station_.device.linkUp && station_.device.deviceType != 0; }

    void watchPending() {
        const bool known = analyzerKnown();
        for (auto p = control_.pending.begin(); p != control_.pending.end();) {
            const ChannelState& ch = station_.channels[static_cast<std::size_t>(p->channel - 1)];
            bool decided = false;
            if (known && ch.mode != kModeIdle) {
                decided = journal(p->id, JournalStep::Done,
                                  "started on channel " + std::to_string(p->channel));
            } else if (known && station_.requests.programRepeats <= 0 &&
                       ++p->quietTicks >= kStartConfirmTicks) {
                // Quiet ticks are counted only while the state is known, the channel idle and no
                // program packet left; the third one refuses the start. If the journal cannot be
                // written, the entry stays and the next quiet tick tries again.
                decided = journal(p->id, JournalStep::Refused,
                                  "the analyzer did not start the program on channel " +
                                      std::to_string(p->channel));
            }
            p = decided ? control_.pending.erase(p) : p + 1;
        }
    }

    // True when the request is decided (journaled), so its file may go.
    bool handle(const RemoteRequest& r) {
        if (r.action == RequestAction::Stop) return stop(r);
        // The analyzer's state decides; an unknown one waits, and so does a second start while
        // the first is in the air, the operator's included.
        if (!analyzerKnown() || !control_.pending.empty() || station_.requests.programRepeats > 0) {
            return false;
        }
        // The count goes up after the comparison: 0 to 9 make ten waits, and the eleventh look
        // goes on to the rules below even if records still wait.
        if (station_.device.recordsWaiting > 0 && control_.waited[r.id]++ < kRecordsWaitTicks) {
            return false;
        }
        control_.waited.erase(r.id);
        if (auto refusal = prepareRemoteStart(station_, r, control_.allowed)) {
            return journal(r.id, JournalStep::Refused, *refusal);
        }
        if (!journal(r.id, JournalStep::Accepted, std::to_string(r.channel))) return false;
        startRemoteTest(station_, r);
        // Later ids of this same tick already see this entry, so a second start among them waits.
        control_.pending.push_back({r.id, r.channel, 0});
        return true;
    }

    bool stop(const RemoteRequest& r) {
        if (!control_.allowed) {
            return journal(r.id, JournalStep::Refused,
                           "remote control is not allowed on this workstation");
        }
        // Whether the channel runs is the analyzer's to say: an unknown state waits.
        if (!analyzerKnown()) return false;
        if (r.channel < 1 || r.channel > modelChannels(station_.device.deviceType)) {
            return journal(r.id, JournalStep::Refused,
                           "the analyzer has no channel " + std::to_string(r.channel));
        }
        const int c = r.channel - 1;
        // Either sign is enough to call stopTest: a mode that is not idle, or a result file name
        // still set on an idle channel.
        const bool running =
            station_.channels[static_cast<std::size_t>(c)].mode != kModeIdle ||
            !station_.programSet.programs[static_cast<std::size_t>(c)].rawFileName.empty();
        // Done again after a kill before its line, a stop changes nothing more.
        if (running) stopTest(station_, c, currentDateTimeText());
        const std::string channel = "channel " + std::to_string(r.channel);
        return journal(r.id, JournalStep::Done,
                       running ? "stopped " + channel : channel + " was idle");
    }

    std::vector<RemoteOutcome> run() {
        if (!control_.loaded) load();
        watchPending();
        for (const long long id : inboxIds(dir_)) {
            // An id already journaled was decided before and its file was left behind, by a kill
            // or a failed removal; only the removal is done again.
            bool decided = control_.journal.count(id) > 0;
            if (!decided) {
                const auto request = readRequest(dir_, id);
                decided = request ? handle(*request)
                                  : journal(id, JournalStep::Refused, "the request does not read");
            }
            if (decided) {
                std::error_code ec;
                std::filesystem::remove(requestPath(dir_, id), ec);
            }
        }
        return std::move(outcomes_);
    }

private:
    void load() {
        control_.journal = readJournal(dir_);
        for (const auto& [id, record] : control_.journal) {
            const int c = record.channel.value_or(0);
            // A record without a channel gives 0 and fails the range check, so only accepted
            // starts get here. One without an outcome is watched again from zero quiet ticks.
            if (c >= 1 && c <= kChannels && !record.outcome) control_.pending.push_back({id, c, 0});
        }
        control_.loaded = true;
    }

    Station& station_;
    RemoteControl& control_;
    const std::string dir_;
    std::vector<RemoteOutcome> outcomes_;
};

}  // namespace

std::vector<RemoteOutcome> remoteControlTick(Station& station, RemoteControl& control) {
    if (station.app.settingsDir.empty()) return {};
    return Tick(station, control).run();
}

}  // namespace vez::control
