#pragma once
// The channel's RAW and CLK files: headers create them, lines are appended to files kept
// open and reach the disk at the end of each record frame, before it is acknowledged. A file
// that keeps failing is reported once, and again only after it has worked in between.

#include <string_view>

#include "core/station.h"

namespace vez {

// Clears RAW view c, closes the RAW file and, when the running cycle is saved,
// creates the file named by rawFileName; the header goes to the view and the file.
void writeRawHeader(Station& station, int channel);
// When the running cycle is saved: opens the RAW file if needed and appends text; true
// when the line went to the file.
bool appendRawLine(Station& station, int channel, std::string_view text);

// Creates the file named by clkFileName and writes the header to it and to CLK
// view c (which the caller has cleared).
void writeClkHeader(Station& station, int channel, std::string_view startedAt);
enum class ClkLine { Step, Other };  // which failure message a write failure gives
// Opens the CLK file if needed and appends text (already in the view).
void appendClkLine(Station& station, int channel, std::string_view text, ClkLine kind);

// Appends lines whatever happens, for the end of a test: the file is opened when it
// has a name (the RAW file only while its cycle is saved); failures are ignored.
void appendEndLine(Station& station, int channel, std::string_view text);

// After the last point of a record frame: every open result file hands over its lines and,
// when it got any, syncs them to the disk and is checked to be still the file its name leads
// to. A file that fails is closed and reported as a failed line would be.
void flushResultFiles(Station& station);

// A result file's size in bytes; -1 when there is none. An open file is measured through
// its handle, which reaches it even when its directory cannot be reached by name.
std::intmax_t resultFileSize(const OpenFile& file, const std::string& path);
// A RAW part that ends within a frame: its last lines go first, failures reported.
void closeRawFile(Station& station, int channel);

void closeResultFiles(Station& station, int channel);
// TimerSv and the window close: every channel's files.
void closeAllResultFiles(Station& station);

// Every 60 s: closes the open result files (the writers reopen them on their next
// line) and saves the settings.
void periodicFlushTick(Station& station);

}  // namespace vez
