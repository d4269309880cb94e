/*
 * Creates an empty directory before a test body runs and deletes it afterwards, with path()
 * turning names into paths inside it.
 */
#pragma once
// A fresh temporary directory per test.

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>

namespace vez::test {

class TempDirTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id keeps test processes running in parallel apart.
        dir_ = std::filesystem::temp_directory_path() /
               ("vez_analysis_" + std::to_string(::getpid()) + "_" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // An interrupted run with a reused process id may leave files, which create_directories
        // would keep.
        std::filesystem::remove_all(dir_);
        std::filesystem::create_directories(dir_);
    }
    void TearDown() override { std::filesystem::remove_all(dir_); }
    std::string path(const std::string& name) const { return (dir_ / name).string(); }

    std::filesystem::path dir_;
};

}  // namespace vez::test
