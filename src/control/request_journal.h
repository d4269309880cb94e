#pragma once
// The workstation's record of the requests it handled, beside Settings.bin: one line per step,
// appended and synced before the step is acknowledged anywhere. A start is "accepted" before
// anything of it reaches the analyzer and "done" or "refused" once the analyzer shows whether
// it took the program; a refusal or a stop has its outcome line alone. A request whose id is in
// the journal is never executed again, whichever process was killed when; the lab's ingester
// carries the outcomes back from here. UTF-8, LF, tab-separated: id, step, the reason or detail.

#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace vez::control {

inline constexpr const char* kJournalFileName = "Requests.txt";

enum class JournalStep { Accepted, Done, Refused };

struct JournalLine {
    long long id = 0;
    JournalStep step = JournalStep::Accepted;
    std::string detail;  // why a request was refused; what a done one did
};

std::string journalLine(const JournalLine& line);  // with its line end
std::optional<JournalLine> parseJournalLine(std::string_view line);

struct RequestRecord {
    std::optional<int> channel;          // of an accepted start
    std::optional<JournalLine> outcome;  // done or refused; none while a start is in the air
};

// Every request the journal names with its latest state; a line a killed write left unfinished
// does not count. Empty when there is no journal.
std::map<long long, RequestRecord> readJournal(const std::string& settingsDir);

// Appends one line, synced to the disk when `sync` (the file and, when it is new, the
// directory). False when it could not be written: then the step must not happen.
bool appendJournal(const std::string& settingsDir, const JournalLine& line, bool sync);

}  // namespace vez::control
