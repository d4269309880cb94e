#include "program_verdict.h"

#include <sys/mman.h>
#include <unistd.h>

#include <stdexcept>

#include "program/program_prepare.h"
#include "program/step_text.h"
#include "program_file_check.h"

namespace vez::ctl {
namespace {

// The bytes as a file of no name, for the loader that reads files: nothing is left on disk.
class MemoryFile {
public:
    explicit MemoryFile(const std::string& bytes) : fd_(::memfd_create("program", MFD_CLOEXEC)) {
        if (fd_ < 0) throw std::runtime_error("no memory file for a program");
        for (std::size_t done = 0; done < bytes.size();) {
            const ssize_t n = ::write(fd_, bytes.data() + done, bytes.size() - done);
            if (n <= 0) {
                ::close(fd_);
                throw std::runtime_error("cannot write a program to a memory file");
            }
            done += static_cast<std::size_t>(n);
        }
    }
    ~MemoryFile() { ::close(fd_); }
    MemoryFile(const MemoryFile&) = delete;
    MemoryFile& operator=(const MemoryFile&) = delete;
    std::string path() const { return "/proc/self/fd/" + std::to_string(fd_); }

private:
    int fd_;
};

}  // namespace

dashboard::ProgramVerdict judgeProgram(const std::string& bytes) {
    dashboard::ProgramVerdict verdict;
    const MemoryFile file(bytes);
    // Channel 1, a master alone in its group, as the program packet is built for any channel.
    Station station;
    for (TestProgram& p : station.programSet.programs) p.master = true;
    station.device.linkUp = true;
    station.device.optionFlag = true;
    station.programSet.selected = 0;
    if (auto problem = loadProgramChecked(station, 0, file.path())) {
        // The loader names the file; here it has none but the program's.
        const std::string named = "the program file " + file.path();
        if (problem->rfind(named, 0) == 0) problem->replace(0, named.size(), "the file");
        verdict.problem = *problem;
        return verdict;
    }
    // The object's name and the result file are the start's to give, as for vezctl packet.
    const ProgramCheck check = prepareProgram(station, 0);
    if (!check.firstInvalid.empty()) {
        verdict.problem = "the program cannot be started: " + check.firstInvalid + " is invalid";
        return verdict;
    }
    const TestProgram& program = station.programSet.programs[0];
    for (int s = 0; s < static_cast<int>(program.steps.size()); ++s) {
        // Numbered as the result files' headers list them.
        std::string text = describeStep(program, s);
        if (!text.empty()) verdict.steps.push_back(std::move(text));
    }
    return verdict;
}

}  // namespace vez::ctl
