#pragma once
// A scripted BatchHost for the route tests: records every message and progress command,
// answers messages from a queue.
#include <deque>
#include <string>
#include <utility>
#include <vector>

#include "convert/batch_host.h"

namespace imgtest {

class FakeProgress : public tram::ProgressDialog {
public:
    std::vector<std::pair<int, int>> commands;
    void command(int id, int value) override { commands.emplace_back(id, value); }
    tram::ProgressBars bars() const override { return tram::ProgressBars::One; }
    void setText(int, const std::string&) override {}
    std::string text(int) const override { return {}; }
    void setFileBarRange(int) override {}
    void repaint() override {}
    std::vector<int> fileValues() const {
        std::vector<int> v;
        for (auto& [id, value] : commands)
            if (id == tram::kCmdFileProgress) v.push_back(value);
        return v;
    }
};

struct Message {
    std::string text;
    tram::BoxIcon icon;
    tram::BoxButtons buttons;
    tram::BoxOwner owner;
};

class FakeHost : public tram::BatchHost {
public:
    FakeProgress progressDialog;
    bool hasProgress = true;
    std::vector<Message> messages;
    std::deque<tram::BoxAnswer> answers;

    tram::BoxAnswer message(const std::string& text, tram::BoxIcon icon, tram::BoxButtons buttons,
                            tram::BoxOwner owner) override {
        messages.push_back({text, icon, buttons, owner});
        if (answers.empty()) return tram::BoxAnswer::Ok;
        tram::BoxAnswer a = answers.front();
        answers.pop_front();
        return a;
    }
    tram::ExistsChoice askIfExists(const std::string&) override { return {}; }
    std::optional<std::string> askSingleTargetName() override { return std::nullopt; }
    std::optional<tram::WmfSize> askWmfSize() override { return std::nullopt; }
    tram::ProgressDialog& createProgress(tram::ProgressBars, int) override { return progressDialog; }
    tram::ProgressDialog* progress() override { return hasProgress ? &progressDialog : nullptr; }
    void closeProgress() override {}
    tram::KeyPress pollKey() override { return tram::KeyPress::None; }
    tram::TargetListState targetList() const override { return {}; }
    void summary(const std::vector<tram::FileOutcome>&) override {}
};

}  // namespace imgtest
