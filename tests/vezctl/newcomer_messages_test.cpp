// What a newcomer meets first: help, a host that is not there, a folder that is not there.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "core/settings_file.h"
#include "core/text_file.h"
#include "run_vezctl.h"
#include "scratch_dir.h"

namespace vez {
namespace {

namespace fs = std::filesystem;

// `vezctl run --help` answered "unknown option --help": every command prints its own usage.
TEST(VezctlHelp, EveryCommandAnswersHelpWithItsOwnUsage) {
    const testing::ScratchDir scratch;
    const std::string err = scratch.file("err.txt");
    for (const std::string& command :
         std::vector<std::string>{"monitor", "packet", "run", "stop", "record", "settings",
                                  "export", "analyze", "service", "ingest", "serve"}) {
        for (const std::string& ask : std::vector<std::string>{"--help", "-h"}) {
            SCOPED_TRACE(command + " " + ask);
            const Result r = vezctlWithin(10, command + " " + ask, err);
            EXPECT_EQ(r.status, 0) << slurp(err);
            EXPECT_EQ(r.out.rfind("usage:\n  " + command + " ", 0), 0u) << r.out;
            EXPECT_EQ(r.out.find("\n  " + std::string(command == "run" ? "stop" : "run") + " "),
                      std::string::npos)
                << "only the command's own usage";
        }
    }
    const Result all = vezctlWithin(10, "-h", err);
    EXPECT_EQ(all.status, 0);
    EXPECT_NE(all.out.find("commands:\n  monitor "), std::string::npos) << all.out;
}

// A host name that does not resolve was taken for an analyzer that does not answer (after 10 s),
// or kept in Settings.bin for a recorder that then said "link down" for good: it is refused at
// once, saying so. A name that resolves is stored as its address, which the link can use.
TEST(VezctlHost, AHostNameThatDoesNotResolveIsRefusedAtOnceSayingSo) {
    const testing::ScratchDir scratch;
    const std::string d = scratch.path().string();
    const std::string err = scratch.file("err.txt");
    const std::string prg = std::string(VEZ_SOURCE_DIR) + "/examples/supercap-esr-cycle.prg";
    const std::string bad = "no-such-analyzer.invalid";
    for (const std::string& args : std::vector<std::string>{
             "run --host " + bad + " --channel 1 --prg " + prg + " --out " + d + "/a.txt",
             "monitor --host " + bad + " --seconds 1", "stop --host " + bad + " --channel 1",
             "settings --dir " + d + " --host " + bad,
             "service --verify --channels 1 --report " + d + "/r.txt --switch 127.0.0.2 --host " +
                 bad}) {
        SCOPED_TRACE(args);
        const Result r = vezctlWithin(8, args, err);
        EXPECT_EQ(r.status, 2);
        EXPECT_NE(slurp(err).find("--host " + bad + ": no IPv4 address (the name does not resolve"),
                  std::string::npos)
            << slurp(err);
    }
    EXPECT_FALSE(fs::exists(scratch.path() / kSettingsFileName));

    ASSERT_EQ(vezctlWithin(8, "settings --dir " + d + " --host localhost", err).status, 0)
        << slurp(err);
    Station s;
    loadSettings(s, d);
    EXPECT_EQ(s.analyzer.address, "127.0.0.1");
}

// `settings --dir` into a missing directory did not say which: it names the path.
TEST(VezctlSettings, AMissingDirectoryIsNamed) {
    const testing::ScratchDir scratch;
    const std::string missing = scratch.file("no/such/dir");
    const std::string err = scratch.file("err.txt");
    EXPECT_EQ(vezctlWithin(8, "settings --dir " + missing + " --host 127.0.0.1", err).status, 1);
    EXPECT_EQ(slurp(err),
              "vezctl settings: " + missing + " is not a directory (it does not exist)\n");
}

// `monitor --json --seconds 1` printed nothing: a monitor of S seconds reports S times, the
// link's state with it.
TEST(VezctlMonitor, AMonitorOfOneSecondPrintsOneReport) {
    const testing::ScratchDir scratch;
    const std::string err = scratch.file("err.txt");
    // Nothing listens on port 9 (discard) of the loopback here: the link stays down.
    for (const std::string& json : std::vector<std::string>{" --json", ""}) {
        const Result r =
            vezctlWithin(8, "monitor --host 127.0.0.1 --port 9 --seconds 1" + json, err);
        EXPECT_EQ(r.status, 0) << slurp(err);
        if (json.empty()) {
            EXPECT_NE(r.out.find("records waiting"), std::string::npos) << r.out;
        } else {
            EXPECT_EQ(r.out.rfind("{\"link\":false,", 0), 0u) << r.out;
            EXPECT_EQ(testing::occurrences(r.out, "\n"), 1) << r.out;
        }
    }
}

// A .prg with a typo or a decimal comma was only "cannot be used", and a file that could not
// be opened did not say why: the line and the field are named, and the reason.
TEST(VezctlProgramFile, AFileThatCannotBeUsedIsToldByLineAndFieldOrWhy) {
    const testing::ScratchDir scratch;
    const std::string err = scratch.file("err.txt");
    const auto example =
        readTextFile(std::string(VEZ_SOURCE_DIR) + "/examples/supercap-esr-cycle.prg");
    ASSERT_TRUE(example && example->size() >= 4);
    // Line 3 is step 1's first unit, line 4 its second value ("2.7" in the example).
    const auto edited = [&](std::size_t line, const std::string& text) {
        std::vector<std::string> lines = *example;
        lines[line - 1] = text;
        const std::string path = scratch.file("edited" + std::to_string(line) + ".prg");
        EXPECT_TRUE(writeTextFile(path, lines));
        return path;
    };
    struct Case {
        std::string path;
        std::string says;
    };
    const std::vector<Case> cases = {
        {edited(4, "2,7"),
         ": line 4 (step 1 value 2) \"2,7\" has a decimal comma; numbers are "
         "written with '.'"},
        {edited(3, "O"), ": line 3 (step 1 unit 1) \"O\" is not a whole number"},
        {scratch.file("missing.prg"), " cannot be opened: No such file or directory"},
        {scratch.path().string(), " cannot be opened: Is a directory"},
    };
    for (const Case& c : cases) {
        for (const std::string& command :
             std::vector<std::string>{"packet --channel 1 --prg ",
                                      "settings --dir " + scratch.path().string() + " --prg "}) {
            SCOPED_TRACE(command + c.path);
            EXPECT_EQ(vezctlWithin(8, command + c.path, err).status, 1);
            EXPECT_EQ(slurp(err), "vezctl " + command.substr(0, command.find(' ')) +
                                      ": the program file " + c.path + c.says + "\n");
        }
    }
}

}  // namespace
}  // namespace vez
