/*
 * Checks `vezctl settings` through what it leaves on disk. Each test runs the program against a
 * scratch directory, then reads the result back with loadSettings into a new Station, so nothing
 * carries over in memory. Later runs in the same directory show that an option changes its own
 * setting and leaves the others, and that a refused change leaves the stored value.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "core/access_code.h"
#include "core/settings_file.h"
#include "run_vezctl.h"
#include "scratch_dir.h"

namespace vez {
namespace {

namespace fs = std::filesystem;

TEST(VezctlSettings, PreparesAWorkingDirectoryAndChangesItLater) {
    const testing::ScratchDir scratch;
    const fs::path& dir = scratch.path();
    const std::string err = (dir / "err").string();
    const std::string prg = std::string(VEZ_SOURCE_DIR) + "/examples/li-ion-cc-cv-cycle.prg";
    ASSERT_EQ(vezctl("settings --dir " + dir.string() + " --host 10.1.2.3 --prg " + prg +
                         " --channel 3",
                     err)
                  .status,
              0)
        << slurp(err);

    Station s;
    loadSettings(s, dir.string());
    EXPECT_TRUE(s.messages.empty());
    EXPECT_EQ(s.analyzer.address, "10.1.2.3");
    EXPECT_TRUE(s.analyzer.autoConnect);
    // Channel 3 on the command line is index 2 here.
    EXPECT_EQ(s.programSet.selected, 2);
    EXPECT_NE(s.programSet.programs[2].steps[0].typeIndex, 0);
    // The program went only to the chosen channel; the first one still has no step type.
    EXPECT_EQ(s.programSet.programs[0].steps[0].typeIndex, 0);

    // Only --manual is given, so autoConnect must turn false while the address and the program
    // from the first run survive.
    ASSERT_EQ(vezctl("settings --dir " + dir.string() + " --manual", err).status, 0) << slurp(err);
    Station again;
    loadSettings(again, dir.string());
    EXPECT_EQ(again.analyzer.address, "10.1.2.3");
    EXPECT_FALSE(again.analyzer.autoConnect);
    EXPECT_EQ(again.programSet.programs[2].steps[0].typeIndex,
              s.programSet.programs[2].steps[0].typeIndex);
    EXPECT_EQ(again.programSet.programs[2].steps[0].value1Text,
              s.programSet.programs[2].steps[0].value1Text);

    EXPECT_NE(vezctl("settings --dir " + dir.string() + " --prg /nonexistent.prg", err).status, 0);
    fs::remove_all(dir);
}

// The README said the service access code was "the default" and no more: nothing could set
// another. --access-code takes it from VEZ_ACCESS_CODE (or the terminal), never from the
// command line, and keeps only its hash.
TEST(VezctlSettings, TheServiceAccessCodeCouldNotBeSet) {
    const testing::ScratchDir scratch;
    const fs::path& dir = scratch.path();
    const std::string err = (dir / "err").string();
    // The assignment stands before the program's path on the shell line, so it reaches this one
    // child process and not the test's own environment.
    ASSERT_EQ(vezctl("settings --dir " + dir.string() + " --access-code", err,
                     "VEZ_ACCESS_CODE=4711 ")
                  .status,
              0)
        << slurp(err);
    Station s;
    loadSettings(s, dir.string());
    EXPECT_TRUE(accessCodeMatches("4711", s.service.accessCodeHash));
    EXPECT_FALSE(accessCodeMatches(kDefaultAccessCode, s.service.accessCodeHash));
    // Searches the raw bytes of the settings file, which would show the code if it were stored as
    // plain text.
    EXPECT_EQ(slurp((dir / kSettingsFileName).string()).find("4711"), std::string::npos);

    EXPECT_NE(vezctl("settings --dir " + dir.string() + " --access-code", err,
                     "VEZ_ACCESS_CODE= ")
                  .status,
              0);
    // The shell truncates the error file on each run, so this text comes from the refused run
    // alone.
    EXPECT_NE(slurp(err).find("no new access code"), std::string::npos) << slurp(err);
    Station kept;
    loadSettings(kept, dir.string());
    EXPECT_TRUE(accessCodeMatches("4711", kept.service.accessCodeHash));
}

}  // namespace
}  // namespace vez
