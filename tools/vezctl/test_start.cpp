#include "test_start.h"

#include <filesystem>
#include <system_error>

#include "core/atomic_file.h"
#include "program/editor.h"
#include "program/groups.h"
#include "program/program_prepare.h"
#include "recording/result_headers.h"
#include "recording/test_commands.h"

namespace vez::ctl {

bool resultFileName(const std::string& out) {
    return out.size() > 4 && out.compare(out.size() - 4, 4, ".txt") == 0;
}

std::optional<std::string> resultFilesProblem(const std::string& out) {
    const std::error_code why = atomicWriteProblem(out);
    if (!why) return std::nullopt;
    const std::filesystem::path folder = std::filesystem::path(out).parent_path();
    return "the result files " + out + " cannot be written in " +
           (folder.empty() ? std::string(".") : folder.string()) + ": " + why.message();
}

std::string resultLockPath(const std::string& out) {
    return out.substr(0, out.size() - 4) + ".lock";
}

std::optional<std::string> startTestOn(Station& station, int c, const std::string& out) {
    const std::string number = std::to_string(c + 1);
    station.programSet.selected = c;
    showProgram(station, c);
    chooseResultFile(station, out);
    if (station.programSet.programs[static_cast<std::size_t>(c)].rawFileName.empty()) {
        return "the result file " + out + " cannot be used";
    }
    computeGroups(station);
    if (!editingAllowed(station, c)) {
        return "channel " + number +
               " is not free: it must be an idle master with its group idle and no records "
               "waiting in the analyzer";
    }
    const ProgramCheck check = prepareProgram(station, c);
    if (!check.startable()) {
        return "the program of channel " + number + " cannot be started: " +
               (check.firstInvalid.empty() ? std::string("invalid steps or fields")
                                           : check.firstInvalid + " is invalid");
    }
    startTest(station, currentDateTimeText());
    return std::nullopt;
}

}  // namespace vez::ctl
