#pragma once
// A progress window that keeps every command it receives.
#include <utility>
#include <vector>

#include "common/progress.h"

namespace tram::test {

struct RecordingProgress : tram::ProgressWindow {
    std::vector<std::pair<int, int>> commands;
    void command(int id, int value) override { commands.emplace_back(id, value); }
};

}  // namespace tram::test
