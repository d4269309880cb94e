#include "settings_command.h"

#include <cstdio>
#include <filesystem>

#include "access_prompt.h"
#include "core/access_code.h"
#include "core/settings_file.h"
#include "host_address.h"
#include "options.h"
#include "platform/file_lock.h"
#include "program/editor.h"
#include "program_file_check.h"
#include "wall_clock_loop.h"

namespace vez::ctl {

int settingsCommand(const std::vector<std::string>& args) {
    const Options opt(args, {"--dir", "--host", "--prg", "--channel"},
                      {"--manual", "--access-code"});
    const std::string dir = opt.required("--dir");
    const int channel = static_cast<int>(opt.number("--channel", 1, 1, kChannels)) - 1;
    const std::string host = opt.has("--host") ? hostAddress(opt.text("--host"), "--host") : "";
    std::error_code error;
    if (!std::filesystem::is_directory(dir, error)) {
        std::fprintf(stderr, "vezctl settings: %s is not a directory%s\n", dir.c_str(),
                     std::filesystem::exists(dir, error) ? "" : " (it does not exist)");
        return 1;
    }
    // A recorder or window working there would save its own settings over these.
    const FileLock lock(workingDirectoryLockPath(dir));
    if (!lock.held()) {
        std::fprintf(stderr, "vezctl settings: the working directory %s is in use: %s\n",
                     dir.c_str(), lock.refusal().c_str());
        return 1;
    }
    Station station;
    applyDesignDefaults(station);
    // An existing file is changed, not replaced; a new one starts from the defaults.
    if (std::filesystem::exists(std::filesystem::path(dir) / kSettingsFileName)) {
        loadSettings(station, dir);
        if (!station.messages.empty()) {
            printMessages(station);
            return 1;
        }
    }
    station.app.settingsDir = dir;
    if (!host.empty()) station.analyzer.address = host;
    station.analyzer.autoConnect = !opt.has("--manual");
    if (opt.has("--prg")) {
        if (auto problem = loadProgramChecked(station, channel, opt.text("--prg"))) {
            std::fprintf(stderr, "vezctl settings: %s\n", problem->c_str());
            return 1;
        }
        // A channel prepared from the command line runs its own program, in no group.
        station.programSet.programs[static_cast<std::size_t>(channel)].master = true;
        station.programSet.selected = channel;
    }
    if (opt.has("--access-code")) {
        // Read like the service's own code: from VEZ_ACCESS_CODE or the terminal, never the
        // command line; only its salted hash is kept.
        const auto code = readAccessCode();
        const std::string hash = code && !code->empty() ? hashAccessCode(*code) : "";
        if (hash.empty()) {
            std::fprintf(stderr, "vezctl settings: no new access code given (%s or the terminal)\n",
                         kAccessCodeVariable);
            return 1;
        }
        station.service.accessCodeHash = hash;
    }
    showProgram(station, station.programSet.selected);
    station.app.ready = true;
    saveSettings(station);
    if (!station.messages.empty()) {
        printMessages(station);
        return 1;
    }
    std::printf("%s/%s\n", dir.c_str(), kSettingsFileName);
    return 0;
}

}  // namespace vez::ctl
