#pragma once
// A BatchHost for tests: records every message, dialog and progress command, and answers
// from queues (then with a default answer).
#include <deque>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "convert/batch/batch_host.h"

namespace tram::test {

class ScriptedProgress : public ProgressDialog {
public:
    explicit ScriptedProgress(ProgressBars b) : bars_(b) {}
    ProgressBars bars() const override { return bars_; }
    void command(int id, int value) override { commands.push_back({id, value}); }
    void setText(int control, const std::string& t) override { texts[control] = t; }
    std::string text(int control) const override {
        auto it = texts.find(control);
        return it == texts.end() ? std::string() : it->second;
    }
    void setFileBarRange(int maximum) override { fileBarRange = maximum; }
    void repaint() override { ++repaints; }

    // The values sent with one command id, in order.
    std::vector<int> values(int id) const {
        std::vector<int> out;
        for (auto& c : commands)
            if (c.first == id) out.push_back(c.second);
        return out;
    }

    std::vector<std::pair<int, int>> commands;
    std::map<int, std::string> texts;
    int fileBarRange = 100;
    int repaints = 0;

private:
    ProgressBars bars_;
};

class ScriptedHost : public BatchHost {
public:
    struct Message {
        std::string text;
        BoxIcon icon;
        BoxButtons buttons;
        BoxOwner owner;
    };

    BoxAnswer message(const std::string& text, BoxIcon icon, BoxButtons buttons, BoxOwner owner) override {
        messages.push_back({text, icon, buttons, owner});
        if (!answers.empty()) {
            BoxAnswer a = answers.front();
            answers.pop_front();
            return a;
        }
        return buttons == BoxButtons::YesNo ? BoxAnswer::Yes : BoxAnswer::Ok;
    }
    ExistsChoice askIfExists(const std::string& target) override {
        existsAsked.push_back(target);
        if (exists.empty()) return {};
        ExistsChoice c = exists.front();
        exists.pop_front();
        return c;
    }
    std::optional<std::string> askSingleTargetName() override { return singleName; }
    std::optional<WmfSize> askWmfSize(const WmfSize& natural) override {
        askedNatural.push_back(natural);
        return wmfSize;
    }

    ProgressDialog& createProgress(ProgressBars bars, int count) override {
        created.push_back({bars, count});
        dialog = std::make_unique<ScriptedProgress>(bars);
        return *dialog;
    }
    ProgressDialog* progress() override { return dialog.get(); }
    void closeProgress() override {
        if (dialog) ++closed;
        dialog.reset();
    }
    KeyPress pollKey() override {
        ++polls;
        if (keys.empty()) return KeyPress::None;
        KeyPress k = keys.front();
        keys.pop_front();
        return k;
    }
    TargetListState targetList() const override { return list; }
    void selectionCleared() override { ++cleared; }
    void fileDone(const FileOutcome& o) override { done.push_back(o); }
    void summary(const std::vector<FileOutcome>& files) override { summaries.push_back(files); }

    std::vector<std::string> texts() const {
        std::vector<std::string> out;
        for (auto& m : messages) out.push_back(m.text);
        return out;
    }

    // Script.
    std::deque<BoxAnswer> answers;
    std::deque<ExistsChoice> exists;
    std::deque<KeyPress> keys;
    std::optional<std::string> singleName;
    std::optional<WmfSize> wmfSize;
    std::vector<WmfSize> askedNatural;  // the size each WMF prompt started from
    TargetListState list;

    // Record.
    std::vector<Message> messages;
    std::vector<std::string> existsAsked;
    std::vector<std::pair<ProgressBars, int>> created;
    std::unique_ptr<ScriptedProgress> dialog;
    int closed = 0;
    int polls = 0;
    int cleared = 0;
    std::vector<FileOutcome> done;
    std::vector<std::vector<FileOutcome>> summaries;
};

}  // namespace tram::test
