/*
 * Starts a test without the window's controls, refusing at the first check that fails. A refusal
 * travels back as text and nullopt means go on, so the start is reached only after every check. A
 * refusal after the channel is selected does not restore the earlier selection or file choice.
 */
#include "recording/test_start.h"

#include "program/editor.h"
#include "program/groups.h"
#include "program/program_prepare.h"
#include "recording/result_headers.h"
#include "recording/test_commands.h"

namespace vez {

std::optional<std::string> prepareStartOn(Station& station, int c, const std::string& out) {
    const std::string number = std::to_string(c + 1);
    computeGroups(station);
    // Before the file choice, which lets go of the channel's files: a running channel keeps them.
    if (!editingAllowed(station, c)) {
        return "channel " + number +
               " is not free: it must be an idle master with its group idle and no records "
               "waiting in the analyzer";
    }
    station.programSet.selected = c;
    // Choosing the file stores the editor's controls into channel c, so they must show its program
    // first.
    showProgram(station, c);
    chooseResultFile(station, out);
    // The choice returns nothing; an empty name is the sign of refusal, as when another channel
    // uses the file.
    if (station.programSet.programs[static_cast<std::size_t>(c)].rawFileName.empty()) {
        return "the result file " + out + " cannot be used";
    }
    const ProgramCheck check = prepareProgram(station, c);
    if (!check.startable()) {
        return "the program of channel " + number + " cannot be started: " +
               (check.firstInvalid.empty() ? std::string("invalid steps or fields")
                                           : check.firstInvalid + " is invalid");
    }
    return std::nullopt;
}

std::optional<std::string> startTestOn(Station& station, int c, const std::string& out) {
    if (auto refusal = prepareStartOn(station, c, out)) return refusal;
    startTest(station, currentDateTimeText());
    return std::nullopt;
}

}  // namespace vez
