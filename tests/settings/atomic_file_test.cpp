/*
 * Checks that writing a file replaces it as a whole or leaves it as it was. Each test works in its
 * own scratch directory, where the temporary file's name is the target's with ".tmp" added.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "core/atomic_file.h"
#include "file_text.h"
#include "scratch_dir.h"

namespace vez {
namespace {

namespace fs = std::filesystem;

using testing::slurp;

TEST(AtomicFile, ReplacesTheWholeFileAndLeavesNoTemporary) {
    const testing::ScratchDir scratch;
    const fs::path& dir = scratch.path();
    const std::string path = (dir / "Settings.bin").string();
    ASSERT_TRUE(writeFileAtomically(path, std::string(10000, 'a')));
    // Much shorter than the first text, so a tail left by overwriting in place would show; the
    // line ending must survive unchanged too.
    ASSERT_TRUE(writeFileAtomically(path, "short\r\n"));
    EXPECT_EQ(slurp(path), "short\r\n");
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1);
}

TEST(AtomicFile, AFailedWriteKeepsTheOldFile) {
    const testing::ScratchDir scratch;
    const fs::path& dir = scratch.path();
    const std::string path = (dir / "Settings.bin").string();
    ASSERT_TRUE(writeFileAtomically(path, "old"));
    // A directory in the way of the temporary file makes the write fail.
    fs::create_directory(path + ".tmp");
    EXPECT_FALSE(writeFileAtomically(path, "new"));
    EXPECT_EQ(slurp(path), "old");
}

}  // namespace
}  // namespace vez
