#pragma once
// A fixture with a fresh folder under TMPDIR for each test, named after the test and
// removed after it.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tests/support/files.h"

namespace tram::test {

class TempFolder : public ::testing::Test {
protected:
    explicit TempFolder(std::string prefix = "test") : prefix_(std::move(prefix)) {}
    void SetUp() override {
        root = fresh_folder(prefix_ + "-" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
    }
    void TearDown() override { std::filesystem::remove_all(root); }
    std::string at(const std::string& name) const { return (root / name).string(); }

    std::filesystem::path root;

private:
    std::string prefix_;
};

}  // namespace tram::test
